#include "engine/platform/exact_math.h"

#include <cmath>
#include <limits>

namespace vollary::exact {
namespace {

// pi/2 split so that k * kPio2Hi is exact for every k the reduction below meets (33 bits).
constexpr double kPio2Hi = 1.57079632673412561417e+00;
constexpr double kPio2Lo = 6.07710050650619224932e-11;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kPio2 = 1.57079632679489655800e+00;
constexpr double kPio2Tail = 6.12323399573676603587e-17;  // pi/2 - kPio2
constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kPiTail = 1.22464679914735317720e-16;
constexpr double kTwoPi = 6.28318530717958623200e+00;
// Beyond this the reduction's k no longer fits kPio2Hi's spare bits; such angles are first folded
// into one turn (fmod is exact, so the fold is the same everywhere).
constexpr double kDirectReduction = 1 << 19;

// Taylor series on |r| <= pi/4, Horner's order fixed; the first term left out is below 1e-20.
double sinKernel(double r) {
    const double z = r * r;
    double p = -1.0 / 121645100408832000.0;
    p = p * z + 1.0 / 355687428096000.0;
    p = p * z - 1.0 / 1307674368000.0;
    p = p * z + 1.0 / 6227020800.0;
    p = p * z - 1.0 / 39916800.0;
    p = p * z + 1.0 / 362880.0;
    p = p * z - 1.0 / 5040.0;
    p = p * z + 1.0 / 120.0;
    p = p * z - 1.0 / 6.0;
    return r + r * z * p;
}

double cosKernel(double r) {
    const double z = r * r;
    double p = -1.0 / 6402373705728000.0;
    p = p * z + 1.0 / 20922789888000.0;
    p = p * z - 1.0 / 87178291200.0;
    p = p * z + 1.0 / 479001600.0;
    p = p * z - 1.0 / 3628800.0;
    p = p * z + 1.0 / 40320.0;
    p = p * z - 1.0 / 720.0;
    p = p * z + 1.0 / 24.0;
    p = p * z - 0.5;
    return 1.0 + z * p;
}

// x = k * pi/2 + r with |r| <= pi/4 (a hair more at the seams); returns k mod 4.
int reduce(double x, double& r) {
    if (std::fabs(x) > kDirectReduction) x = std::fmod(x, kTwoPi);
    const double k = std::floor(x * kTwoOverPi + 0.5);
    r = (x - k * kPio2Hi) - k * kPio2Lo;
    const long long q = static_cast<long long>(k);
    return static_cast<int>(((q % 4) + 4) % 4);
}

// atan on [0, 1] by two halvings (atan t = 2 atan(t / (1 + sqrt(1 + t^2)))) and the series on
// what is left, below tan(pi/16).
double atanUnit(double t) {
    t = t / (1.0 + std::sqrt(1.0 + t * t));
    t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double z = t * t;
    // sum of (-1)^n z^n / (2n + 1) for n = 0..13; z^14 / 29 is below 1e-20 here.
    double p = -1.0 / 27.0;
    for (int n = 12; n >= 0; --n) p = (n % 2 ? -1.0 : 1.0) / (2.0 * n + 1.0) + z * p;
    return 4.0 * t * p;
}

}  // namespace

double sin(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0) return x;  // keeps the sign of a zero
    double r = 0;
    switch (reduce(x, r)) {
        case 0:
            return sinKernel(r);
        case 1:
            return cosKernel(r);
        case 2:
            return -sinKernel(r);
        default:
            return -cosKernel(r);
    }
}

double cos(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    double r = 0;
    switch (reduce(x, r)) {
        case 0:
            return cosKernel(r);
        case 1:
            return -sinKernel(r);
        case 2:
            return -cosKernel(r);
        default:
            return sinKernel(r);
    }
}

double atan(double x) {
    if (std::isnan(x)) return x;
    const double t = std::fabs(x);
    const double a = t > 1.0 ? (kPio2 - atanUnit(1.0 / t)) + kPio2Tail : atanUnit(t);
    return std::signbit(x) ? -a : a;
}

float sin(float x) { return static_cast<float>(sin(static_cast<double>(x))); }
float cos(float x) { return static_cast<float>(cos(static_cast<double>(x))); }

float tan(float x) {
    const double d = x;
    return static_cast<float>(sin(d) / cos(d));
}

float atan2(float y, float x) {
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<float>::quiet_NaN();
    const double ay = std::fabs(static_cast<double>(y)), ax = std::fabs(static_cast<double>(x));
    double a;  // the angle in the first quadrant
    if (std::isinf(ax) && std::isinf(ay)) a = kPio2 / 2;
    else if (std::isinf(ax) || ay == 0) a = 0;
    else if (std::isinf(ay) || ax == 0) a = kPio2;
    else a = atan(ay / ax);
    if (std::signbit(x)) a = (kPi - a) + kPiTail;
    return static_cast<float>(std::signbit(y) ? -a : a);
}

float asin(float x) {
    const double d = x;
    if (!(std::fabs(d) <= 1.0)) return std::numeric_limits<float>::quiet_NaN();
    const double c = std::sqrt((1.0 - d) * (1.0 + d));
    if (c == 0) return static_cast<float>(d > 0 ? kPio2 : -kPio2);
    return static_cast<float>(atan(d / c));
}

}  // namespace vollary::exact
