#pragma once
// Maths that gives the same bits on every build. The C libraries of the desktop and of the browser
// round sinf, atan2f and their kin differently in the last place, and a run's course must not
// depend on where it is played, so whatever decides the course uses these instead. They take only
// +, -, *, / and sqrt, which IEEE 754 rounds the same everywhere (with contraction off, as the
// build sets it), in double precision, and round once to float at the end: within one float ulp
// of the true value, and nearly always the correctly rounded one.
#include <cstdint>

namespace vollary::exact {

float sin(float radians);
float cos(float radians);
float tan(float radians);
float atan2(float y, float x);
float asin(float x);  // x outside [-1, 1] gives NaN

double sin(double radians);
double cos(double radians);
double atan(double x);

// A sum of many small terms that stays as round as its terms allow: 600 frames of 1/60 s add up
// to exactly 10. Each add keeps the rounding error of the running sum (Knuth's two-sum), so the
// result is the same on every build and as close as a double sum can be.
struct CompensatedSum {
    double hi = 0;
    double lo = 0;
    void add(double x) {
        const double s = hi + x;
        const double bp = s - hi;
        const double err = (hi - (s - bp)) + (x - bp);
        hi = s;
        lo += err;
    }
    double value() const { return hi + lo; }
};

}  // namespace vollary::exact
