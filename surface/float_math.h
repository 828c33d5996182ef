// Single-precision functions for the colour tables and coordinate maps that
// give the same bits in both builds, whatever the runtime's maths library
// does: each is evaluated in double precision from additions, multiplications,
// divisions and square roots only, then rounded once to float. That is the
// correctly rounded float result except where the exact value lies within
// about 1e-13 of the middle between two floats.
#pragma once

// a^b for a >= 0 (0^b = 0 for b > 0).
float powFloat(float a, float b);
// e^x.
float expFloat(float x);
// sin x, x in radians; meant for |x| below about 1e6.
float sinFloat(float x);
// cos x, likewise.
float cosFloat(float x);
// sin x in double precision from the same series (a few units in the last
// place), for work done in doubles.
double sinDouble(double x);
// The angle of (x, y) in -pi..pi, as atan2.
float atan2Float(float y, float x);
