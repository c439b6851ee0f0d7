// The elementary functions against values worked out to 60 digits (mpmath) and rounded once,
// their special cases, and a fingerprint of their bits that the Windows build must give too.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "numeric/elementary.h"

namespace korvanel::numeric {
namespace {

// Infinity serves both as the direction for nextafter and as an expected result. The quiet NaN
// feeds the special-value cases.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// How many units in the last place of `expected` lie between it and `got`.
double ulpsApart(double got, double expected) {
    const double size = std::fabs(expected);
    const double unit = std::nextafter(size, kInf) - size;
    return std::fabs(got - expected) / unit;
}

// One accuracy case: the function, its argument, the correctly rounded result and the tolerance in
// units.
struct OneArgument {
    const char* name;
    double (*function)(double);
    double x;
    double expected;  // the exact value rounded to the nearest double
    double ulps;      // how far the result may lie from it
};

// Hex floats show every bit of the argument and of the expected result, so a failing case names
// exact values. defaultfloat puts the stream back afterwards.
void PrintTo(const OneArgument& c, std::ostream* out) {
    *out << c.name << '(' << std::hexfloat << c.x << ") = " << c.expected << std::defaultfloat;
}

class OneArgumentAccuracy : public testing::TestWithParam<OneArgument> {};

TEST_P(OneArgumentAccuracy, LiesWithinItsUnitsOfTheExactValue) {
    const OneArgument& c = GetParam();
    const double got = c.function(c.x);
    // The failure message prints got as a hex float, so it can be compared with expected bit for
    // bit.
    EXPECT_LE(ulpsApart(got, c.expected), c.ulps) << std::hexfloat << got;
}

// Typical arguments and the edges: results near overflow and subnormal, logarithms of
// subnormals and of numbers near 1, both tails of erfc and the switch between its two ways,
// cosines near the zeros and far out.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Elementary, OneArgumentAccuracy, testing::Values(
    OneArgument{.name = "exp", .function = exp, .x = 0x1.56e1fc2f8f359p-997, .expected = 0x1.0000000000000p+0, .ulps = 1},
    OneArgument{.name = "exp", .function = exp, .x = -0x1.b7cdfd9d7bdbbp-34, .expected = 0x1.ffffffff24190p-1, .ulps = 1},
    OneArgument{.name = "exp", .function = exp, .x = 0x1.0000000000000p-1, .expected = 0x1.a61298e1e069cp+0, .ulps = 1},
    OneArgument{.name = "exp", .function = exp, .x = -0x1.62e42fead449cp-2, .expected = 0x1.6a09e669a7145p-1, .ulps = 1},
    OneArgument{.name = "exp", .function = exp, .x = 0x1.0000000000000p+0, .expected = 0x1.5bf0a8b145769p+1, .ulps = 1},
    OneArgument{.name = "exp", .function = exp, .x = 0x1.4000000000000p+1, .expected = 0x1.85d6fd931e0bbp+3, .ulps = 1},
    OneArgument{.name = "exp", .function = exp, .x = 0x1.4000000000000p+4, .expected = 0x1.ceb088b68e804p+28, .ulps = 1},
    OneArgument{.name = "exp", .function = exp, .x = -0x1.4000000000000p+4, .expected = 0x1.1b48655f37267p-29, .ulps = 1},
    OneArgument{.name = "exp", .function = exp, .x = 0x1.2c00000000000p+8, .expected = 0x1.c05c0a7166b4ap+432, .ulps = 1},
    OneArgument{.name = "exp", .function = exp, .x = 0x1.62e3d70a3d70ap+9, .expected = 0x1.fe9ce5c4c52b4p+1023, .ulps = 1},
    OneArgument{.name = "exp", .function = exp, .x = -0x1.5e00000000000p+9, .expected = 0x1.14f2b0fb9307fp-1010, .ulps = 1},
    OneArgument{.name = "exp", .function = exp, .x = -0x1.6240000000000p+9, .expected = 0x0.e6cf6d08897acp-1022, .ulps = 1},
    OneArgument{.name = "exp", .function = exp, .x = -0x1.7200000000000p+9, .expected = 0x0.0000000000055p-1022, .ulps = 1},
    OneArgument{.name = "exp", .function = exp, .x = -0x1.7480000000000p+9, .expected = 0x0.0000000000001p-1022, .ulps = 1},
    OneArgument{.name = "log", .function = log, .x = 0x0.0000000000001p-1022, .expected = -0x1.74385446d71c3p+9, .ulps = 1},
    OneArgument{.name = "log", .function = log, .x = 0x1.0000000000000p-1022, .expected = -0x1.6232bdd7abcd2p+9, .ulps = 1},
    OneArgument{.name = "log", .function = log, .x = 0x1.b7cdfd9d7bdbbp-34, .expected = -0x1.7069e2aa2aa5bp+4, .ulps = 1},
    OneArgument{.name = "log", .function = log, .x = 0x1.6a09e65dc27dfp-1, .expected = -0x1.62e4300c77ae8p-2, .ulps = 1},
    OneArgument{.name = "log", .function = log, .x = 0x1.ffffde7210be9p-1, .expected = -0x1.0c6f82d74d230p-20, .ulps = 1},
    OneArgument{.name = "log", .function = log, .x = 0x1.000001ad7f29bp+0, .expected = 0x1.ad7f2847b6492p-24, .ulps = 1},
    OneArgument{.name = "log", .function = log, .x = 0x1.6a09aaa3ad18dp+0, .expected = 0x1.62e386e3de80fp-2, .ulps = 1},
    OneArgument{.name = "log", .function = log, .x = 0x1.0000000000000p+1, .expected = 0x1.62e42fefa39efp-1, .ulps = 1},
    OneArgument{.name = "log", .function = log, .x = 0x1.4000000000000p+3, .expected = 0x1.26bb1bbb55516p+1, .ulps = 1},
    OneArgument{.name = "log", .function = log, .x = 0x1.7e43c8800759cp+996, .expected = 0x1.5963447f87fb5p+9, .ulps = 1},
    OneArgument{.name = "log10", .function = log10, .x = 0x1.56e1fc2f8f359p-996, .expected = -0x1.2bb2efb2bd822p+8, .ulps = 1},
    OneArgument{.name = "log10", .function = log10, .x = 0x1.0624dd2f1a9fcp-10, .expected = -0x1.8000000000000p+1, .ulps = 1},
    OneArgument{.name = "log10", .function = log10, .x = 0x1.0000000000000p-1, .expected = -0x1.34413509f79ffp-2, .ulps = 1},
    OneArgument{.name = "log10", .function = log10, .x = 0x1.8000000000000p+1, .expected = 0x1.e8927964fd5fdp-2, .ulps = 1},
    OneArgument{.name = "log10", .function = log10, .x = 0x1.e000000000000p+2, .expected = 0x1.c00807a887100p-1, .ulps = 1},
    OneArgument{.name = "log10", .function = log10, .x = 0x1.81cd6c8b43958p+13, .expected = 0x1.05db618083a9ep+2, .ulps = 1},
    OneArgument{.name = "log10", .function = log10, .x = 0x1.4e718d7d7625ap+664, .expected = 0x1.9000000000000p+7, .ulps = 1},
    OneArgument{.name = "erfc", .function = erfc, .x = -0x1.8000000000000p+2, .expected = 0x1.0000000000000p+1, .ulps = 4},
    OneArgument{.name = "erfc", .function = erfc, .x = -0x1.0000000000000p+0, .expected = 0x1.d7bb3d3a08445p+0, .ulps = 4},
    OneArgument{.name = "erfc", .function = erfc, .x = -0x1.5798ee2308c3ap-27, .expected = 0x1.0000003076a90p+0, .ulps = 4},
    OneArgument{.name = "erfc", .function = erfc, .x = 0x0.0p+0, .expected = 0x1.0000000000000p+0, .ulps = 4},
    OneArgument{.name = "erfc", .function = erfc, .x = 0x1.0000000000000p-2, .expected = 0x1.728558ee694fcp-1, .ulps = 4},
    OneArgument{.name = "erfc", .function = erfc, .x = 0x1.ffe5c91d14e3cp-2, .expected = 0x1.eb191e3157cacp-2, .ulps = 4},
    OneArgument{.name = "erfc", .function = erfc, .x = 0x1.0000000000000p-1, .expected = 0x1.eb02147ce245cp-2, .ulps = 4},
    OneArgument{.name = "erfc", .function = erfc, .x = 0x1.8000000000000p-1, .expected = 0x1.27c6d14c5e341p-2, .ulps = 4},
    OneArgument{.name = "erfc", .function = erfc, .x = 0x1.8000000000000p+0, .expected = 0x1.15aaa8ec85205p-5, .ulps = 4},
    OneArgument{.name = "erfc", .function = erfc, .x = 0x1.8000000000000p+1, .expected = 0x1.729df6503422ap-16, .ulps = 4},
    OneArgument{.name = "erfc", .function = erfc, .x = 0x1.970a3d70a3d71p+2, .expected = 0x1.186cfaacd5654p-62, .ulps = 4},
    OneArgument{.name = "erfc", .function = erfc, .x = 0x1.4000000000000p+3, .expected = 0x1.7d8a7f2a8a2d0p-149, .ulps = 4},
    OneArgument{.name = "erfc", .function = erfc, .x = 0x1.a800000000000p+4, .expected = 0x1.3df6725a60cf5p-1019, .ulps = 4},
    OneArgument{.name = "cos", .function = cos, .x = 0x0.0p+0, .expected = 0x1.0000000000000p+0, .ulps = 1},
    OneArgument{.name = "cos", .function = cos, .x = 0x1.12e0be826d695p-30, .expected = 0x1.0000000000000p+0, .ulps = 1},
    OneArgument{.name = "cos", .function = cos, .x = 0x1.91eb851eb851fp-1, .expected = 0x1.6a2ecb934b59ap-1, .ulps = 1},
    OneArgument{.name = "cos", .function = cos, .x = 0x1.921fb54442d18p+0, .expected = 0x1.1a62633145c07p-54, .ulps = 1},
    OneArgument{.name = "cos", .function = cos, .x = 0x1.921fb54442d18p+1, .expected = -0x1.0000000000000p+0, .ulps = 1},
    OneArgument{.name = "cos", .function = cos, .x = 0x1.2d97c7f3321d2p+2, .expected = -0x1.a79394c9e8a0ap-53, .ulps = 1},
    OneArgument{.name = "cos", .function = cos, .x = 0x1.921fb54442d18p+2, .expected = 0x1.0000000000000p+0, .ulps = 1},
    OneArgument{.name = "cos", .function = cos, .x = 0x1.9000000000000p+6, .expected = 0x1.b981dbf665fdfp-1, .ulps = 1},
    OneArgument{.name = "cos", .function = cos, .x = 0x1.6e36000000000p+20, .expected = -0x1.b81b10301dab6p-1, .ulps = 1}));
// clang-format on

struct TwoArguments {
    // Base and exponent. Every case is held to the same 2-unit bound in PowAccuracy, unlike the
    // per-case ulps of OneArgument.
    double x;
    double y;
    double expected;
};

// Shows the call, with its operands and expected result in hex floats.
void PrintTo(const TwoArguments& c, std::ostream* out) {
    *out << "pow(" << std::hexfloat << c.x << ", " << c.y << ") = " << c.expected
         << std::defaultfloat;
}

class PowAccuracy : public testing::TestWithParam<TwoArguments> {};

TEST_P(PowAccuracy, LiesWithinTwoUnitsOfTheExactValue) {
    const TwoArguments& c = GetParam();
    const double got = pow(c.x, c.y);
    EXPECT_LE(ulpsApart(got, c.expected), 2.0) << std::hexfloat << got;
}

// Including results near overflow, a subnormal one and a large exponent (y log x near -700).
// clang-format off
INSTANTIATE_TEST_SUITE_P(Elementary, PowAccuracy, testing::Values(
    TwoArguments{.x = 0x1.4000000000000p+3, .y = 0x1.0000000000000p-1, .expected = 0x1.94c583ada5b53p+1},
    TwoArguments{.x = 0x1.4000000000000p+3, .y = -0x1.a000000000000p+1, .expected = 0x1.26d42cce9b24cp-11},
    TwoArguments{.x = 0x1.0000000000000p+1, .y = 0x1.0000000000000p-1, .expected = 0x1.6a09e667f3bcdp+0},
    TwoArguments{.x = 0x1.8000000000000p+0, .y = 0x1.3be76c8b43958p+0, .expected = 0x1.a637c4522a2afp+0},
    TwoArguments{.x = 0x1.4000000000000p+6, .y = 0x1.acccccccccccdp+2, .expected = 0x1.47db1f120f671p+42},
    TwoArguments{.x = 0x1.4f8b588e368f1p-17, .y = -0x1.c000000000000p+2, .expected = 0x1.3426172c74d7fp+116},
    TwoArguments{.x = 0x1.3333333333333p-2, .y = 0x1.9200000000000p+6, .expected = 0x1.5a143c68031fbp-175},
    TwoArguments{.x = 0x1.0000000000000p+1, .y = 0x1.fff3333333333p+9, .expected = 0x1.ddb680117aa8ep+1023},
    TwoArguments{.x = 0x1.c000000000000p+2, .y = -0x1.7c00000000000p+8, .expected = 0x0.0000000000094p-1022}));
// clang-format on

struct Special {
    // The text of the call, used only to name the case.
    const char* call;
    // Computed while the list of cases is built, outside the test body; the test itself only
    // compares.
    double got;
    double expected;  // NaN: the result must be NaN
};

void PrintTo(const Special& c, std::ostream* out) {
    *out << c.call;
}

class SpecialValues : public testing::TestWithParam<Special> {};

// These are exact values and NaN-ness rather than a tolerance, because each special case has one
// right answer.
TEST_P(SpecialValues, AreThoseOfTheLibrary) {
    const Special& c = GetParam();
    // NaN never compares equal, not even to itself, so it gets its own check.
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(c.got)) << c.got;
    } else {
        EXPECT_EQ(c.got, c.expected);
        // 0.0 == -0.0 holds, so without the sign check pow(-0, 3) could return +0 and still pass.
        EXPECT_EQ(std::signbit(c.got), std::signbit(c.expected));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Elementary, SpecialValues, testing::Values(
    Special{.call = "exp(NaN)", .got = exp(kNaN), .expected = kNaN},
    Special{.call = "exp(inf)", .got = exp(kInf), .expected = kInf},
    Special{.call = "exp(-inf)", .got = exp(-kInf), .expected = 0},
    Special{.call = "exp(0)", .got = exp(0), .expected = 1},
    Special{.call = "exp(709.79)", .got = exp(709.79), .expected = kInf},
    Special{.call = "exp(-745.2)", .got = exp(-745.2), .expected = 0},
    Special{.call = "log(0)", .got = log(0), .expected = -kInf},
    Special{.call = "log(-0)", .got = log(-0.0), .expected = -kInf},
    Special{.call = "log(-1)", .got = log(-1), .expected = kNaN},
    Special{.call = "log(inf)", .got = log(kInf), .expected = kInf},
    Special{.call = "log(1)", .got = log(1), .expected = 0},
    Special{.call = "log10(0)", .got = log10(0), .expected = -kInf},
    Special{.call = "log10(-2)", .got = log10(-2), .expected = kNaN},
    Special{.call = "pow(NaN, 0)", .got = pow(kNaN, 0), .expected = 1},
    Special{.call = "pow(1, NaN)", .got = pow(1, kNaN), .expected = 1},
    Special{.call = "pow(2, NaN)", .got = pow(2, kNaN), .expected = kNaN},
    Special{.call = "pow(-8, 1/3)", .got = pow(-8, 1.0 / 3), .expected = kNaN},
    Special{.call = "pow(-2, 3)", .got = pow(-2, 3), .expected = -8},
    Special{.call = "pow(-2, -2)", .got = pow(-2, -2), .expected = 0.25},
    Special{.call = "pow(0, 3)", .got = pow(0, 3), .expected = 0},
    Special{.call = "pow(-0, 3)", .got = pow(-0.0, 3), .expected = -0.0},
    Special{.call = "pow(-0, -1)", .got = pow(-0.0, -1), .expected = -kInf},
    Special{.call = "pow(0, -0.5)", .got = pow(0, -0.5), .expected = kInf},
    Special{.call = "pow(-inf, 0.5)", .got = pow(-kInf, 0.5), .expected = kInf},
    Special{.call = "pow(-inf, -3)", .got = pow(-kInf, -3), .expected = -0.0},
    Special{.call = "pow(0.5, inf)", .got = pow(0.5, kInf), .expected = 0},
    Special{.call = "pow(-1, inf)", .got = pow(-1, kInf), .expected = 1},
    Special{.call = "pow(2, -inf)", .got = pow(2, -kInf), .expected = 0},
    Special{.call = "pow(10, 400)", .got = pow(10, 400), .expected = kInf},
    Special{.call = "pow(1 + 2^-52, 1e300)", .got = pow(1 + 0x1p-52, 1e300), .expected = kInf},
    Special{.call = "pow(10, -400)", .got = pow(10, -400), .expected = 0},
    Special{.call = "erfc(NaN)", .got = erfc(kNaN), .expected = kNaN},
    Special{.call = "erfc(inf)", .got = erfc(kInf), .expected = 0},
    Special{.call = "erfc(-inf)", .got = erfc(-kInf), .expected = 2},
    Special{.call = "erfc(27.5)", .got = erfc(27.5), .expected = 0},
    Special{.call = "cos(inf)", .got = cos(kInf), .expected = kNaN},
    Special{.call = "cos(NaN)", .got = cos(kNaN), .expected = kNaN},
    Special{.call = "cos(-pi) = cos(pi)", .got = cos(-3.141592653589793), .expected = cos(3.141592653589793)}));
// clang-format on

TEST(Elementary, DecimalLogarithmIsExactAtThePowersOfTen) {
    // Each product is exact while k <= 22, because 10^22 = 2^22 * 5^22 and 5^22 is below 2^53, so
    // power is exactly 10^k. 1 / power is not exact, so the second check asks that the double
    // nearest 10^-k still gives exactly -k.
    double power = 1;
    for (int k = 0; k <= 22; ++k, power *= 10) {
        EXPECT_EQ(log10(power), k);
        EXPECT_EQ(log10(1 / power), -k) << "10^-" << k;
    }
}

TEST(Elementary, CosineRefusesAnArgumentItWouldLose) {
    // The limit itself is accepted, and 1.7e6 is refused with std::domain_error. A negative
    // argument of large size is refused too. Throwing instead of returning a value shows that this
    // cos is the library's own and not that of <cmath>.
    EXPECT_NO_THROW(cos(kCosineLimit));
    EXPECT_THROW(cos(1.7e6), std::domain_error);
    EXPECT_THROW(cos(-1e300), std::domain_error);
}

// An argument, with the largest power of ten at or below it and the smallest at or above it.
struct Decade {
    double x;
    double atMost;
    double atLeast;
};

void PrintTo(const Decade& c, std::ostream* out) {
    *out << "decades around " << c.x;
}

class Decades : public testing::TestWithParam<Decade> {};

TEST_P(Decades, AreExactPowersOfTen) {
    const Decade& c = GetParam();
    // Exact equality with literals such as 0.1 and 1e-20 means the results must be the doubles
    // nearest those powers of ten, not merely close to them. An exact power such as 1000 is its
    // own answer both ways, while 999.9999999999999 falls into the decade below.
    EXPECT_EQ(powerOfTenAtMost(c.x), c.atMost);
    EXPECT_EQ(powerOfTenAtLeast(c.x), c.atLeast);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Elementary, Decades, testing::Values(
    Decade{.x = 1, .atMost = 1, .atLeast = 1},
    Decade{.x = 1000, .atMost = 1000, .atLeast = 1000},
    Decade{.x = 999.9999999999999, .atMost = 100, .atLeast = 1000},
    Decade{.x = 1000.0000000000001, .atMost = 1000, .atLeast = 10000},
    Decade{.x = 0.1, .atMost = 0.1, .atLeast = 0.1},
    Decade{.x = 0.05, .atMost = 0.01, .atLeast = 0.1},
    Decade{.x = 7e-20, .atMost = 1e-20, .atLeast = 1e-19},
    Decade{.x = 1e20, .atMost = 1e20, .atLeast = 1e20},
    Decade{.x = 12345678.9, .atMost = 1e7, .atLeast = 1e8}));
// clang-format on

TEST(Elementary, DecadesRefuseWhatHasNone) {
    // Zero, negatives, infinity and NaN have no decade. 1e-21 and 1.1e20 lie outside the range
    // covered, while 7e-20 and 1e20 in the table above lie inside it.
    for (const double x : {0.0, -1.0, 1e-21, 1.1e20, kInf, kNaN}) {
        EXPECT_THROW(powerOfTenAtMost(x), std::domain_error) << x;
        EXPECT_THROW(powerOfTenAtLeast(x), std::domain_error) << x;
    }
}

// A hash of the bits of many results over the ranges the simulator uses. The Windows build
// runs this test too, so it proves the functions give the same bits there; a change to any
// function changes the hash, which is then taken from this test's message after checking the
// accuracy tests above.
TEST(Elementary, GiveTheSameBitsOnEverySystem) {
    // A fixed seed, so every system draws the same sequence and only the functions' results can
    // change the hash.
    std::uint64_t state = 0x243f6a8885a308d3ULL;
    auto nextUniform = [&state] {  // SplitMix64, the top 53 bits in [0, 1)
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        // Shifting right by 11 leaves 53 bits, so k < 2^53. k * 2^-53 is exact, so the value lies
        // in [0, 1) and is the same on every system.
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
    };
    std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a over the results' bits
    auto mix = [&hash](double value) {
        // bit_cast hashes the exact bits, so results that differ only in the last bit, or -0
        // against +0, change the hash.
        const auto bits = std::bit_cast<std::uint64_t>(value);
        // Shifting takes the bytes from lowest to highest, which fixes their order whatever byte
        // order the machine stores integers in.
        for (int shift = 0; shift < 64; shift += 8) {
            hash ^= (bits >> shift) & 0xff;
            hash *= 0x100000001b3ULL;
        }
    };
    // 20000 rounds, each drawing u and then v. The call order and the ranges are part of the
    // fingerprint: exp over [-30, 30), log of exp over [-40, 40), log10 over [0.001, 200.001), pow
    // with base in [0.001, 100.001) and exponent in [-10, 10), erfc over [-7, 7), and cos over [0,
    // 2π).
    for (int i = 0; i < 20000; ++i) {
        const double u = nextUniform();
        const double v = nextUniform();
        mix(exp(60 * u - 30));
        // log's result here also depends on exp's, so a change in either moves the hash.
        mix(log(exp(80 * v - 40)));
        mix(log10(200 * u + 1e-3));
        // The base stays positive, so pow never meets a negative base with a fractional exponent.
        mix(pow(100 * u + 1e-3, 20 * v - 10));
        mix(erfc(14 * u - 7));
        mix(cos(2 * 3.141592653589793 * v));
    }
    // On a mismatch the message prints the new value in hex. That is the value to put here once
    // the accuracy tests pass.
    EXPECT_EQ(hash, 0xb8e3576641b0d85fULL) << std::hex << "hash 0x" << hash;
}

}  // namespace
}  // namespace korvanel::numeric
