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
// ln 2 / 64 in two parts, the head short enough that k times it is exact for |k| < 2^17.
constexpr double kLn2Over64Head = 0x1.62e42fef8p-7;
constexpr double kLn2Over64Tail = 0x1.1cf79abc9e3b4p-42;
constexpr double kSixtyFourOverLn2 = 0x1.71547652b82fep+6;
// Adding and taking away 1.5 * 2^52 rounds a number below 2^51 to an integer (in the default
// rounding mode, the one every program runs in), without a library call.
constexpr double kRoundingShift = 0x1.8p52;
// 1 / ln 10 in two parts.
constexpr double kInverseLn10 = 0x1.bcb7b1526e50ep-2;
constexpr double kInverseLn10Tail = 0x1.95355baaafad3p-57;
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

struct LogEntry {
    double inverse;  // 1/c to 8 significant bits
    double excess;   // c * inverse - 1, exact
    TwoPart minusLogOfInverse;
};

#include "numeric/elementary_tables.h"

double roundToInteger(double x) {  // |x| < 2^51
    return (x + kRoundingShift) - kRoundingShift;
}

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

// e^(head + tail) for a small tail.
double expOfTwoPart(double head, double tail) {
    if (head > kExpOverflow) return kInfinity;
    if (head < kExpUnderflow) return 0;
    // head + tail = (64 m + j) ln 2 / 64 + r with |r| <= ln 2 / 128; the first subtraction is
    // exact. Then e^x = 2^m 2^(j/64) e^r.
    const double k = roundToInteger(head * kSixtyFourOverLn2);
    const double reducedHead = head - k * kLn2Over64Head;
    const double reducedTail = k * kLn2Over64Tail - tail;
    const double r = reducedHead - reducedTail;
    const double lost = (reducedHead - r) - reducedTail;
    // e^r - 1 = r + r^2 (1/2 + r/6 + r^2/24 + r^3/120 + r^4/720); the next term is below
    // 2^-64 of the result.
    const double r2 = r * r;
    const double series =
        (0.5 + r * (1.0 / 6)) + r2 * ((1.0 / 24 + r * (1.0 / 120)) + r2 * (1.0 / 720));
    const double expm1 = r + (lost + r2 * series);
    const auto whole = static_cast<std::int64_t>(k);
    const TwoPart& power = kExp2Table[static_cast<std::size_t>(whole & 63)];
    const double y = power.head + (power.tail + power.head * expm1);
    return scaleByPowerOfTwo(y, static_cast<int>((whole - (whole & 63)) / 64));
}

// x = 2^exponent m with m in [3/4, 3/2), for a positive finite x, and the k of the c = k/128
// nearest to m (96 <= k <= 192), read from m's bits (halves round up).
struct Reduced {
    int exponent = 0;
    double m = 1;
    std::uint64_t k = 128;
};

Reduced reduce(double x) {
    int exponent = 0;
    if (x < std::numeric_limits<double>::min()) {
        x *= 0x1p54;
        exponent = -54;
    }
    const auto bits = std::bit_cast<std::uint64_t>(x);
    exponent += static_cast<int>(bits >> 52) - 1023;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (fraction >= std::uint64_t{1} << 51) {  // m = (1 + fraction / 2^52) / 2, in [3/4, 1)
        return {exponent + 1, std::bit_cast<double>(fraction | (std::uint64_t{1022} << 52)),
                64 + ((fraction + (std::uint64_t{1} << 45)) >> 46)};
    }
    return {exponent, std::bit_cast<double>(fraction | (std::uint64_t{1023} << 52)),
            128 + ((fraction + (std::uint64_t{1} << 44)) >> 45)};
}

// With c = k/128 near m: log m = -log(inverse) + log(1 + u), u = (c inverse - 1) + (m - c)
// inverse, where m - c, its product with the 8-bit inverse and their sum are exact, |u| < 0.0064.
struct LogParts {
    double e = 0;  // the exponent
    const LogEntry* entry = nullptr;
    double u = 0;
    double series = 0;  // log(1 + u) - u
};

LogParts logParts(double x) {
    const Reduced reduced = reduce(x);
    const LogEntry& entry = kLogTable[reduced.k - 96];
    const double c = static_cast<double>(reduced.k) * (1.0 / 128);
    const double u = entry.excess + (reduced.m - c) * entry.inverse;
    // log(1 + u) - u = -u^2/2 + u^3/3 - ... - u^8/8 (the next term is below 2^-64 of u), its
    // parts in parallel.
    const double u2 = u * u;
    const double u4 = u2 * u2;
    const double series = u2 * (((-0.5 + u * (1.0 / 3)) + u2 * (-0.25 + u * 0.2)) +
                                u4 * ((-1.0 / 6 + u * (1.0 / 7)) + u2 * -0.125));
    return {static_cast<double>(reduced.exponent), &entry, u, series};
}

// log(x) to about half a unit in the last place, for a positive finite x.
double logOfPositive(double x) {
    const LogParts parts = logParts(x);
    const TwoPart leading = twoSum(parts.e * kLn2Head, parts.entry->minusLogOfInverse.head);
    const double rest =
        leading.tail + ((parts.e * kLn2Tail + parts.entry->minusLogOfInverse.tail) + parts.series);
    return leading.head + (parts.u + rest);
}

// log(x) in two parts, to about 2^-62 of its size, for a positive finite x.
TwoPart logOfTwoPart(double x) {
    const LogParts parts = logParts(x);
    const TwoPart leading = twoSum(parts.e * kLn2Head, parts.entry->minusLogOfInverse.head);
    const TwoPart withU = twoSum(leading.head, parts.u);
    const double rest = (leading.tail + withU.tail) +
                        ((parts.e * kLn2Tail + parts.entry->minusLogOfInverse.tail) + parts.series);
    return fastTwoSum(withU.head, rest);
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

// f(t) on (0, 4/5] in erfc(x) = t e^(-x^2 + f(t)), t = 2 / (2 + x): kErfcPolynomial in
// u = (t - 2/5) / (2/5), evaluated by Estrin's scheme (pairs of terms, then pairs of pairs, ...),
// whose steps do not wait on one another.
double erfcExponentTerm(double t) {
    const double u = (t - 0.4) * 2.5;
    constexpr std::size_t kTerms = kErfcPolynomial.size();
    std::array<double, kTerms> level{};
    for (std::size_t i = 0; i < kTerms; ++i)
        level[i] = kErfcPolynomial[i];
    std::size_t count = kTerms;
    for (double power = u; count > 1; power *= power) {
        for (std::size_t i = 0; i < count / 2; ++i)
            level[i] = level[2 * i] + level[2 * i + 1] * power;
        if (count % 2 == 1) level[count / 2] = level[count - 1];
        count = (count + 1) / 2;
    }
    return level[0];
}

// erfc(x) for x >= 1/2: the square of x in two parts keeps e^(-x^2) accurate far out.
double erfcAwayFromZero(double x) {
    if (x > kErfcZero) return 0;
    const double t = 2 / (2 + x);
    const TwoPart square = twoProduct(x, x);
    const TwoPart exponent = twoSum(-square.head, erfcExponentTerm(t));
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
    return logOfPositive(x);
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
    const double n = roundToInteger(size * kTwoOverPi);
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
