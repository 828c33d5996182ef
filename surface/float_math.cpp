#include "surface/float_math.h"

#include <cmath>

namespace {

// ln 2 in two parts: k * LN2_HI is exact for any |k| below 2^20.
const double LN2_HI = 6.93147180369123816490e-01;
const double LN2_LO = 1.90821492927058770002e-10;
const double INV_LN2 = 1.44269504088896338700e+00;
// pi/2 in two parts, for the reduction of sine arguments.
const double PIO2_HI = 1.57079632673412561417e+00;
const double PIO2_LO = 6.07710050650619224932e-11;
const double TWO_OVER_PI = 6.36619772367581382433e-01;
const double PI = 3.14159265358979311600e+00;
const double PI_2 = 1.57079632679489655800e+00;
const double PI_4 = 7.85398163397448278999e-01;
const double SQRT_HALF = 7.07106781186547524401e-01;
const double TAN_PI_8 = 4.14213562373095048802e-01;

// ln a for a > 0: a = m * 2^k with m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh s
// with s = (m - 1) / (m + 1), |s| < 0.172; fourteen terms reach 1e-21.
double logD(double a) {
    int k = 0;
    double m = std::frexp(a, &k);
    if (m < SQRT_HALF) {
        m *= 2.0;
        --k;
    }
    double s = (m - 1.0) / (m + 1.0);
    double z = s * s;
    double sum = 1.0 / 29.0;
    for (int n = 13; n >= 0; --n) sum = sum * z + 1.0 / (2 * n + 1);
    double kd = k;
    return kd * LN2_HI + (kd * LN2_LO + 2.0 * s * sum);
}

// e^y: y = k ln 2 + r with |r| <= ln 2 / 2, e^r by its series to r^17.
double expD(double y) {
    // Below e^-110 every result rounds to float 0; above e^100 to infinity.
    if (y < -110.0) return 0.0;
    if (y > 100.0) return 1e300;
    double kd = std::floor(y * INV_LN2 + 0.5);
    double r = (y - kd * LN2_HI) - kd * LN2_LO;
    double t = 1.0;
    for (int n = 17; n >= 1; --n) t = 1.0 + r / n * t;
    return std::ldexp(t, static_cast<int>(kd));
}

// sin and cos on |r| <= pi/4 by their series (terms beyond r^21 are below 1e-22).
double sinSmall(double r) {
    double z = r * r;
    double t = 1.0;
    for (int n = 10; n >= 1; --n) t = 1.0 - z / ((2.0 * n) * (2.0 * n + 1.0)) * t;
    return r * t;
}

double cosSmall(double r) {
    double z = r * r;
    double t = 1.0;
    for (int n = 10; n >= 1; --n) t = 1.0 - z / ((2.0 * n - 1.0) * (2.0 * n)) * t;
    return t;
}

// v = k pi/2 + r with |r| about pi/4 at most; the quadrant is k mod 4.
double reduceQuarter(double v, long long* quadrant) {
    double kd = std::floor(v * TWO_OVER_PI + 0.5);
    *quadrant = static_cast<long long>(kd) & 3;
    return (v - kd * PIO2_HI) - kd * PIO2_LO;
}

// atan t for t >= 0: t > 1 through pi/2 - atan(1/t), t > tan(pi/8) through
// pi/4 + atan((t - 1)/(t + 1)); the series then runs on |t| <= 0.415.
double atanD(double t) {
    bool inverted = t > 1.0;
    if (inverted) t = 1.0 / t;
    double base = 0.0;
    if (t > TAN_PI_8) {
        base = PI_4;
        t = (t - 1.0) / (t + 1.0);
    }
    double z = t * t;
    double sum = 1.0 / 49.0;
    for (int n = 23; n >= 0; --n) sum = 1.0 / (2 * n + 1) - z * sum;
    double a = base + t * sum;
    return inverted ? PI_2 - a : a;
}

}  // namespace

float powFloat(float a, float b) {
    if (a == 1.0f || b == 0.0f) return 1.0f;
    if (a <= 0.0f) return 0.0f;
    double x = a;
    // A square is exact in double: rounding it once gives the float nearest,
    // even where it falls on the middle between two floats.
    if (b == 2.0f) return static_cast<float>(x * x);
    if (b == 1.0f) return a;
    return static_cast<float>(expD(static_cast<double>(b) * logD(x)));
}

float expFloat(float x) { return static_cast<float>(expD(x)); }

float sinFloat(float x) { return static_cast<float>(sinDouble(x)); }

float cosFloat(float x) {
    double v = x;
    long long quadrant;
    double r = reduceQuarter(v, &quadrant);
    double c = quadrant == 0 ? cosSmall(r) : quadrant == 1 ? -sinSmall(r) : quadrant == 2 ? -cosSmall(r) : sinSmall(r);
    return static_cast<float>(c);
}

double sinDouble(double v) {
    long long quadrant;
    double r = reduceQuarter(v, &quadrant);
    return quadrant == 0 ? sinSmall(r) : quadrant == 1 ? cosSmall(r) : quadrant == 2 ? -sinSmall(r) : -cosSmall(r);
}

float atan2Float(float y, float x) {
    double ay = std::fabs(static_cast<double>(y)), ax = std::fabs(static_cast<double>(x));
    if (ay == 0.0 && ax == 0.0) return x < 0.0f || std::signbit(x) ? (std::signbit(y) ? -PI : PI) : y;
    double a = ay <= ax ? atanD(ay / ax) : PI_2 - atanD(ax / ay);
    if (std::signbit(x)) a = PI - a;
    if (std::signbit(y)) a = -a;
    return static_cast<float>(a);
}
