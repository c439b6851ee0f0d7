#pragma once

// Elementary functions computed the same, bit for bit, on every system: plain IEEE double
// arithmetic in a fixed order (no library calls, no fused multiply-add), so a simulation
// drawn from a seed gives the same numbers on Linux and on Windows, whose mathematics
// libraries round differently in the last place.
//
// Each is accurate to about one unit in the last place (pow to about two, erfc to about three,
// within the ranges below); none follows the rounding mode or the locale. std::sqrt needs no
// counterpart: IEEE rounds square roots exactly on every system.

namespace korvanel::numeric {

// e^x. Overflows to infinity above about 709.78 and reaches 0 below about -745.13.
double exp(double x);

// The natural logarithm; -infinity at 0, NaN below it.
double log(double x);

// The decimal logarithm; exact at the powers of ten.
double log10(double x);

// x^y with the special cases of C's pow (pow(x, 0) = 1, a negative x only with an integer y).
double pow(double x, double y);

// The complementary error function 1 - erf(x), accurate relative to its own size in both
// tails (2 below about -6, 0 above about 27.2).
double erfc(double x);

// The cosine, for |x| up to kCosineLimit; beyond it the reduction by pi/2 would lose the
// argument, and the function throws std::domain_error. NaN and the infinities give NaN.
inline constexpr double kCosineLimit = 1.6e6;
double cos(double x);

// The largest power of ten at most x, and the smallest at least x, for x from 1e-20 to 1e20
// (std::domain_error outside): exact decades for the ticks of an axis, where a logarithm's last
// place could move a tick by a factor of ten.
double powerOfTenAtMost(double x);
double powerOfTenAtLeast(double x);

}  // namespace korvanel::numeric
