#include "numeric/elementary.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

// Only exact library calls below (floor, fabs, the classification functions): they have one
// right answer, which every system gives.

namespace korvanel::numeric {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ln 2 in two parts: the head has 32 significant bits, so k * kLn2Head is exact for every
// exponent k a double has.
constexpr double kLn2Head = 0x1.62e42feep-1;
constexpr double kLn2Tail = 0x1.a39ef35793c76p-33;
constexpr double kInverseLn2 = 0x1.71547652b82fep+0;
// 1 / ln 10 in two parts.
constexpr double kInverseLn10 = 0x1.bcb7b1526e50ep-2;
constexpr double kInverseLn10Tail = 0x1.95355baaafad3p-57;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;
// pi / 2 in three parts of which the first two have 33 significant bits, so n times either is
// exact for every n below 2^20; and 2 / pi.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kTwoOverSqrtPi = 0x1.20dd750429b6dp+0;

// e^x beyond these is infinite, or below half the smallest subnormal.
constexpr double kExpOverflow = 709.782712893384;
constexpr double kExpUnderflow = -745.1332191019412;
// erfc(x) is below half the smallest subnormal above this.
constexpr double kErfcZero = 27.3;

// A value as an unevaluated sum of two doubles, the tail below half a unit of the head.
struct TwoPart {
    double head = 0;
    double tail = 0;
};

TwoPart twoSum(double a, double b) {
    const double sum = a + b;
    const double bPart = sum - a;
    return {sum, (a - (sum - bPart)) + (b - bPart)};
}

// As twoSum, for |a| >= |b|.
TwoPart fastTwoSum(double a, double b) {
    const double sum = a + b;
    return {sum, b - (sum - a)};
}

// The halves of a double's 53 bits, each product of two halves exact.
TwoPart split(double a) {
    const double scaled = 134217729.0 * a;  // 2^27 + 1
    const double head = scaled - (scaled - a);
    return {head, a - head};
}

// a * b exactly, for |a|, |b| well below 2^996.
TwoPart twoProduct(double a, double b) {
    const double product = a * b;
    const TwoPart as = split(a);
    const TwoPart bs = split(b);
    const double error =
        ((as.head * bs.head - product) + as.head * bs.tail + as.tail * bs.head) + as.tail * bs.tail;
    return {product, error};
}

double powerOfTwo(int k) {  // -1022 <= k <= 1023
    return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// y * 2^k for y near 1 and -1100 < k < 1100: exact while normal, one rounding when subnormal.
double scaleByPowerOfTwo(double y, int k) {
    if (k > 1023) return y * powerOfTwo(1023) * powerOfTwo(k - 1023);
    if (k < -1022) return y * powerOfTwo(k + 1000) * powerOfTwo(-1000);
    return y * powerOfTwo(k);
}

// e^(head + tail) for a finite head within the range of exp and a small tail.
double expOfTwoPart(double head, double tail) {
    if (head > kExpOverflow) return kInfinity;
    if (head < kExpUnderflow) return 0;
    // head + tail = k ln 2 + r with |r| <= ln 2 / 2; the first subtraction is exact.
    const double k = std::floor(head * kInverseLn2 + 0.5);
    const double reducedHead = head - k * kLn2Head;
    const double reducedTail = k * kLn2Tail - tail;
    const double r = reducedHead - reducedTail;
    const double lost = (reducedHead - r) - reducedTail;
    // e^r = 1 + r + r^2 (1/2! + r/3! + ... + r^11/13!); the next term is below 2^-57 r^2.
    double series = 1.0 / 6227020800.0;  // 1/13!
    for (const double coefficient :
         {1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0,
          1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 1.0 / 2.0}) {
        series = coefficient + r * series;
    }
    // 1 + r in two parts, so that the one rounding left is the last.
    const TwoPart onePlusR = fastTwoSum(1, r);
    const double y = onePlusR.head + (onePlusR.tail + (lost + r * r * series));
    return scaleByPowerOfTwo(y, static_cast<int>(k));
}

// x = 2^exponent (1 + f) with 1 + f in [sqrt(1/2), sqrt(2)), for a positive finite x; f exact.
struct Reduced {
    int exponent = 0;
    double f = 0;
};

Reduced reduce(double x) {
    int exponent = 0;
    if (x < std::numeric_limits<double>::min()) {
        x *= 0x1p54;
        exponent = -54;
    }
    const auto bits = std::bit_cast<std::uint64_t>(x);
    exponent += static_cast<int>(bits >> 52) - 1023;
    double m = std::bit_cast<double>((bits & ((std::uint64_t{1} << 52) - 1)) |
                                     (std::uint64_t{1023} << 52));
    if (m > kSqrt2) {
        m *= 0.5;
        ++exponent;
    }
    return {exponent, m - 1};
}

// R(z) = 2/3 z + 2/5 z^2 + ... + 2/21 z^10: log(1 + f) = 2s + s R(s^2) with s = f / (2 + f),
// |s| < 0.172; the next term is below 2^-64 of the result.
double atanhSeries(double z) {
    double series = 2.0 / 21;
    for (const double coefficient :
         {2.0 / 19, 2.0 / 17, 2.0 / 15, 2.0 / 13, 2.0 / 11, 2.0 / 9, 2.0 / 7, 2.0 / 5, 2.0 / 3}) {
        series = coefficient + z * series;
    }
    return z * series;
}

// log(x) in two parts, to about 2^-58 of its size, for a positive finite x.
TwoPart logOfTwoPart(double x) {
    const Reduced reduced = reduce(x);
    const double f = reduced.f;
    // s = f / (2 + f) in two parts.
    const TwoPart denominator = twoSum(2.0, f);
    const double s = f / denominator.head;
    const TwoPart product = twoProduct(s, denominator.head);
    const double sTail =
        (((f - product.head) - product.tail) - s * denominator.tail) / denominator.head;
    const double series = s * atanhSeries(s * s);
    const double e = reduced.exponent;
    const TwoPart leading = twoSum(e * kLn2Head, 2 * s);
    const double rest = leading.tail + (2 * sTail + series + e * kLn2Tail);
    return fastTwoSum(leading.head, rest);
}

bool isOddInteger(double y) {
    return std::floor(y) == y && std::fabs(y) < 0x1p53 && std::floor(y * 0.5) != y * 0.5;
}

// x^y for a positive finite x.
double powOfPositive(double x, double y) {
    const TwoPart l = logOfTwoPart(x);
    const double head = y * l.head;
    if (head > 2 * kExpOverflow) return kInfinity;
    if (head < 2 * kExpUnderflow) return 0;
    const TwoPart product = twoProduct(y, l.head);
    return expOfTwoPart(product.head, product.tail + y * l.tail);
}

// 1 - erf(x) for 0 <= x < 1/2 from erf's series: x^(2n+1) / (n! (2n+1)), alternating; the
// last term kept is below 2^-60 of erf(x).
double erfcNearZero(double x) {
    const double z = x * x;
    constexpr int kTerms = 14;
    double series = 0;
    for (int n = kTerms; n >= 1; --n) {
        // term(n) / term(n - 1) = -z (2n - 1) / (n (2n + 1))
        series = -z * (2.0 * n - 1) / (n * (2.0 * n + 1)) * (1 + series);
    }
    return 1 - kTwoOverSqrtPi * x * (1 + series);
}

// The cosine and sine of r + tail for |r| <= pi/4 (Taylor series to r^18 and r^19).
double cosineKernel(double r, double tail) {
    const double z = r * r;
    // cos r = 1 - z/2 + z^2 (1/4! - z/6! + ... - z^7/18!)
    double series = -1.0 / 6402373705728000.0;
    for (const double coefficient :
         {1.0 / 20922789888000.0, -1.0 / 87178291200.0, 1.0 / 479001600.0, -1.0 / 3628800.0,
          1.0 / 40320.0, -1.0 / 720.0, 1.0 / 24.0}) {
        series = coefficient + z * series;
    }
    // 1 - r^2/2 with r^2 in two parts, so that the one rounding left is the last.
    const TwoPart square = twoProduct(r, r);
    const double half = 0.5 * square.head;
    const double w = 1 - half;
    return w + ((((1 - w) - half) - 0.5 * square.tail) + (z * z * series - r * tail));
}

double sineKernel(double r, double tail) {
    const double z = r * r;
    // sin r = r + r z (-1/3! + z/5! - ... - z^8/19!)
    double series = -1.0 / 121645100408832000.0;
    for (const double coefficient :
         {1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0, -1.0 / 39916800.0,
          1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0}) {
        series = coefficient + z * series;
    }
    return r + (r * z * series + tail * (1 - 0.5 * z));
}

// f(t) on (0, 4/5] in erfc(x) = t e^(-x^2 + f(t)), t = 2 / (2 + x): a Chebyshev series in
// u = (t - 2/5) / (2/5), made by scripts/make-erfc-coefficients.
constexpr std::array<double, 29> kErfcChebyshev = {
    -0x1.90fde55fffe74p+0,  0x1.0304a47107813p-1,   0x1.4a6388ae45ba7p-6,   -0x1.10069ab1c95c5p-8,
    -0x1.6b4cbd2aafcf9p-11, 0x1.521d98f0758f5p-14,  0x1.b1b5328d3d767p-16,  -0x1.4944bb39bbe0fp-19,
    -0x1.1e4da4e010755p-20, 0x1.d68ffdd227cf1p-24,  0x1.8cb5220f015a5p-25,  -0x1.b1484d16efc00p-28,
    -0x1.0dd69167b0744p-29, 0x1.b58956d7ca21ep-32,  0x1.43aefdd0f928ep-34,  -0x1.b11cbe1a60ec2p-36,
    -0x1.f21c8f1edd1b6p-40, 0x1.84b81ea219bedp-40,  -0x1.9e598aef05a14p-45, -0x1.1f59f900f291ep-44,
    0x1.660b462ff03ccp-47,  0x1.0b9dabb7c88a4p-49,  -0x1.bc555be92278ap-51, 0x1.23a7ce043c5b5p-55,
    0x1.3e1beaccf31c3p-55,  -0x1.3e38f780a1834p-57, -0x1.0b1fce72545f0p-63, 0x1.4ae1558a753b1p-61,
    -0x1.3125d6a9b3ffdp-63,
};

double chebyshevErfcTerm(double t) {
    // Clenshaw's recurrence; the first coefficient counts half.
    const double u = (t - 0.4) * 2.5;
    double next = 0;
    double current = 0;
    for (std::size_t j = kErfcChebyshev.size() - 1; j >= 1; --j) {
        const double previous = current;
        current = 2 * u * current - next + kErfcChebyshev[j];
        next = previous;
    }
    return u * current - next + 0.5 * kErfcChebyshev[0];
}

// erfc(x) for x >= 1/2: the square of x in two parts keeps e^(-x^2) accurate far out.
double erfcAwayFromZero(double x) {
    if (x > kErfcZero) return 0;
    const double t = 2 / (2 + x);
    const TwoPart square = twoProduct(x, x);
    const TwoPart exponent = twoSum(-square.head, chebyshevErfcTerm(t));
    return t * expOfTwoPart(exponent.head, exponent.tail - square.tail);
}

// 10^k for |k| <= 20: exact for k >= 0, correctly rounded below 1.
double tenToThe(int k) {
    double power = 1;
    for (int i = 0; i < (k < 0 ? -k : k); ++i)
        power *= 10;
    return k < 0 ? 1 / power : power;
}

constexpr int kLargestDecade = 20;

// The largest k with 10^k <= x, for 10^-20 <= x <= 10^20.
int decadeAtMost(double x, const char* what) {
    if (!(x >= tenToThe(-kLargestDecade) && x <= tenToThe(kLargestDecade)))
        throw std::domain_error(what);
    int k = -kLargestDecade;
    while (k < kLargestDecade && tenToThe(k + 1) <= x)
        ++k;
    return k;
}

}  // namespace

double exp(double x) {
    if (std::isnan(x)) return x;
    return expOfTwoPart(x, 0);
}

double log(double x) {
    if (std::isnan(x)) return x;
    if (x < 0) return kNaN;
    if (x == 0) return -kInfinity;
    if (std::isinf(x)) return x;
    const TwoPart l = logOfTwoPart(x);
    return l.head + l.tail;
}

double log10(double x) {
    if (std::isnan(x)) return x;
    if (x < 0) return kNaN;
    if (x == 0) return -kInfinity;
    if (std::isinf(x)) return x;
    const TwoPart l = logOfTwoPart(x);
    const TwoPart product = twoProduct(l.head, kInverseLn10);
    return product.head + (product.tail + (l.head * kInverseLn10Tail + l.tail * kInverseLn10));
}

double pow(double x, double y) {
    if (y == 0 || x == 1) return 1;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (std::isinf(y)) {
        const double size = std::fabs(x);
        if (size == 1) return 1;
        return (size > 1) == (y > 0) ? kInfinity : 0;
    }
    if (std::signbit(x)) {
        if (std::floor(y) != y) return x == 0 || std::isinf(x) ? pow(-x, y) : kNaN;
        const double size = pow(-x, y);
        return isOddInteger(y) ? -size : size;
    }
    if (x == 0) return y > 0 ? 0 : kInfinity;
    if (std::isinf(x)) return y > 0 ? kInfinity : 0;
    return powOfPositive(x, y);
}

double erfc(double x) {
    if (std::isnan(x)) return x;
    if (x < 0) return 2 - erfc(-x);
    if (x < 0.5) return erfcNearZero(x);
    return erfcAwayFromZero(x);
}

double cos(double x) {
    if (!std::isfinite(x)) return kNaN;
    const double size = std::fabs(x);
    if (size > kCosineLimit) throw std::domain_error("cosine of an argument beyond 1.6e6");
    // size = n pi/2 + r, |r| <= pi/4; the first two steps are exact.
    const double n = std::floor(size * kTwoOverPi + 0.5);
    const double first = size - n * kHalfPi1;
    const TwoPart second = twoSum(first, -(n * kHalfPi2));
    const TwoPart r = fastTwoSum(second.head, second.tail - n * kHalfPi3);
    switch (static_cast<int>(std::fmod(n, 4))) {
        case 0: return cosineKernel(r.head, r.tail);
        case 1: return -sineKernel(r.head, r.tail);
        case 2: return -cosineKernel(r.head, r.tail);
        default: return sineKernel(r.head, r.tail);
    }
}

double powerOfTenAtMost(double x) {
    return tenToThe(decadeAtMost(x, "a power of ten at most a number outside 1e-20 to 1e20"));
}

double powerOfTenAtLeast(double x) {
    const int k = decadeAtMost(x, "a power of ten at least a number outside 1e-20 to 1e20");
    return tenToThe(k) == x ? x : tenToThe(k + 1);
}

}  // namespace korvanel::numeric
