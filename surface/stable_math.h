// Sine and cosine from additions and multiplications only, so that lm32 and
// lm64 (both on SSE2 arithmetic) get the same bits whatever their C
// libraries do. Accurate to a few units in the last place of a double, so a
// float made from the result is the correctly rounded single-precision value
// but for the rarest ties.
#pragma once

double stableSin(double x);
double stableCos(double x);
// sinf and cosf of a float, from the functions above.
float stableSinf(float x);
float stableCosf(float x);
