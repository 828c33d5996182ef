#include "surface/stable_math.h"

#include <cmath>

namespace {

// pi/2 in three parts: k times the first two is exact for |k| < 2^20.
const double PIO2_1 = 1.57079632673412561417e+00;
const double PIO2_2 = 6.07710050630396597660e-11;
const double PIO2_2T = 2.02226624879595063154e-21;
const double INV_PIO2 = 6.36619772367581382433e-01;

// Taylor terms to x^17 and x^18: below 1e-19 on |x| <= pi/4.
double sinPoly(double x) {
    double z = x * x;
    double p = 1.0 / 355687428096000.0;          // 1/17!
    p = p * z - 1.0 / 1307674368000.0;           // 1/15!
    p = p * z + 1.0 / 6227020800.0;              // 1/13!
    p = p * z - 1.0 / 39916800.0;                // 1/11!
    p = p * z + 1.0 / 362880.0;                  // 1/9!
    p = p * z - 1.0 / 5040.0;                    // 1/7!
    p = p * z + 1.0 / 120.0;                     // 1/5!
    p = p * z - 1.0 / 6.0;                       // 1/3!
    return x + x * z * p;
}

double cosPoly(double x) {
    double z = x * x;
    double p = -1.0 / 6402373705728000.0;        // 1/18!
    p = p * z + 1.0 / 20922789888000.0;          // 1/16!
    p = p * z - 1.0 / 87178291200.0;             // 1/14!
    p = p * z + 1.0 / 479001600.0;               // 1/12!
    p = p * z - 1.0 / 3628800.0;                 // 1/10!
    p = p * z + 1.0 / 40320.0;                   // 1/8!
    p = p * z - 1.0 / 720.0;                     // 1/6!
    p = p * z + 1.0 / 24.0;                      // 1/4!
    return 1.0 - 0.5 * z + z * z * p;
}

// x reduced to |r| <= pi/4 (a hair more at the rounding edges) and the
// quadrant k mod 4. Beyond 2^20 quarter turns the reduction loses digits but
// stays the same on every build; the engine's angles stay far below that.
double reduce(double x, int* quadrant) {
    double k = std::nearbyint(x * INV_PIO2);
    double r = x - k * PIO2_1;
    r -= k * PIO2_2;
    r -= k * PIO2_2T;
    long long q = static_cast<long long>(k);
    *quadrant = static_cast<int>(q & 3);
    return r;
}

}  // namespace

double stableSin(double x) {
    if (!std::isfinite(x)) return 0.0;
    int q;
    double r = reduce(x, &q);
    switch (q) {
        case 0: return sinPoly(r);
        case 1: return cosPoly(r);
        case 2: return -sinPoly(r);
        default: return -cosPoly(r);
    }
}

double stableCos(double x) {
    if (!std::isfinite(x)) return 1.0;
    int q;
    double r = reduce(x, &q);
    switch (q) {
        case 0: return cosPoly(r);
        case 1: return -sinPoly(r);
        case 2: return -cosPoly(r);
        default: return sinPoly(r);
    }
}

float stableSinf(float x) { return static_cast<float>(stableSin(x)); }
float stableCosf(float x) { return static_cast<float>(stableCos(x)); }
