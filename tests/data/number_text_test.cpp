/*
 * Checks the number formatters and parsers against tables of exact texts, against a second
 * computation built on the C library, and against each other by reading formatted values back. A
 * parse gives position 0 when the text reads; otherwise the value is 0 and the position, counted
 * from 1, is where reading stopped. The cases share no state, so they can run in any order.
 */
#include "data/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace vrz {
namespace {

struct ScientificCase {
  Real x;
  const char* text;
};

TEST(FormatScientificTest, GivesTheSeventeenCharacterText) {
  // Eleven significant digits are kept, rounded on the twelfth. For 9.999999999996 the first
  // twelve digits are all 9, so rounding carries through the whole mantissa and the exponent goes
  // from 0 to 1. The same carry on 9.999999999996e99 makes the exponent 100 and so moves the text
  // to the three-digit form.
  const ScientificCase cases[] = {
      {0, " 0.0000000000E+00"},
      {12.5, " 1.2500000000E+01"},
      {7.02, " 7.0200000000E+00"},
      {-3.25, "-3.2500000000E+00"},
      {0.05, " 5.0000000000E-02"},
      {1000, " 1.0000000000E+03"},
      {12.35, " 1.2350000000E+01"},
      {14, " 1.4000000000E+01"},
      {0.1, " 1.0000000000E-01"},
      {1.0 / 3, " 3.3333333333E-01"},
      {-2.0 / 3, "-6.6666666667E-01"},
      {1e-5, " 1.0000000000E-05"},
      {123456789012345678.0, " 1.2345678901E+17"},
      {1e99, " 1.0000000000E+99"},
      // A twelfth digit of exactly 5 with nothing after it rounds up.
      {1.00048828125, " 1.0004882813E+00"},
      {9.999999999996, " 1.0000000000E+01"},
      // 0.30000000000499998...: the cut twelfth digit is 4, so it stays down
      // (going through thirteen rounded digits would give ...0001).
      {0.300000000005, " 3.0000000000E-01"},
      {9.999999999949999, " 9.9999999999E+00"},  // 9.99999999994999991...
      {9.99999999995, " 1.0000000000E+01"},      // 9.99999999995000008...
      {1e23, " 1.0000000000E+23"},                // 9.99999999999999991...E22
      {std::nextafter(1.0, 0.0), " 1.0000000000E+00"},
      // Zero of either sign is zero: no "-".
      {-0.0, " 0.0000000000E+00"},
      // Past the 40-bit range the exponent takes three digits, the mantissa
      // one digit fewer.
      {DBL_MAX, " 1.797693135E+308"},
      {-DBL_MAX, "-1.797693135E+308"},
      {DBL_MIN, " 2.225073859E-308"},
      {std::numeric_limits<double>::denorm_min(), " 4.940656458E-324"},
      {1e100, " 1.000000000E+100"},
      {9.999999999996e99, " 1.000000000E+100"},
      {1e-100, " 1.000000000E-100"},
      {1.5e-99, " 1.5000000000E-99"},
      {std::numeric_limits<double>::quiet_NaN(), "              NAN"},
      {std::numeric_limits<double>::infinity(), "              INF"},
      {-std::numeric_limits<double>::infinity(), "             -INF"},
  };
  for (const ScientificCase& c : cases) {
    EXPECT_EQ(FormatScientific(c.x), c.text) << "x = " << c.x;
  }
}

// The digits through glibc's exact conversion, cut to twelve and rounded
// to what the text shows.
std::string ReferenceScientific(Real x) {
  char exact[64];
  std::snprintf(exact, sizeof exact, "%.40e", std::fabs(x));
  // Skips the decimal point at index 1 and takes eleven decimals, which with the first digit makes
  // twelve. They are cut, not rounded, so the one rounding happens below.
  std::string mantissa = std::string(1, exact[0]) + std::string(exact + 2, 11);
  const uint64_t cut = std::stoull(mantissa);
  int exponent = std::atoi(std::strchr(exact, 'e') + 1);
  // Drops one or two of the twelve digits, rounding on the first dropped one. Both forms start
  // again from cut, so nothing is rounded twice. When 999999999999 loses one digit it becomes
  // 100000000000, a digit too long; it is divided by ten and the exponent raised.
  auto rounded = [&](int drop, int& e) {
    uint64_t divisor = drop == 1 ? 10 : 100;
    uint64_t kept = cut / divisor + (cut / (divisor / 10) % 10 >= 5 ? 1 : 0);
    e = exponent;
    if (kept == 1'000'000'000'000 / divisor) {
      kept /= 10;
      ++e;
    }
    return kept;
  };
  int e = 0;
  uint64_t kept = rounded(1, e);
  int fraction = 10;
  // Tested after the rounding, since a carry can move the exponent across 100. With two digits
  // dropped it can come back: 9.9999999997e-100 stays at -100 with eleven digits, but with ten it
  // carries to 1e-99. The two-digit exponent then leaves room for the tenth decimal, which the
  // multiplication by ten supplies.
  if (std::abs(e) >= 100) {
    kept = rounded(2, e);
    if (std::abs(e) >= 100) {
      fraction = 9;
    } else {
      kept *= 10;
    }
  }
  std::string digits = std::to_string(kept);
  char text[32];
  std::snprintf(text, sizeof text, "%c%c.%sE%c%0*d", std::signbit(x) && x != 0 ? '-' : ' ',
                digits[0], digits.substr(1).c_str(), e >= 0 ? '+' : '-', fraction == 10 ? 2 : 3,
                std::abs(e));
  return text;
}

TEST(FormatScientificTest, FollowsTheExactExpansionAcrossTheDoubleRange) {
  // Random bit patterns spread the exponents over the whole range of the double, subnormals
  // included. The fixed seed makes a failure repeatable, and the hexfloat output gives the exact
  // value to add to the table above.
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 20000; ++i) {
    const Real x = std::bit_cast<Real>(random());
    if (!std::isfinite(x)) continue;
    ASSERT_EQ(FormatScientific(x), ReferenceScientific(x)) << std::hexfloat << x;
  }
}

struct FixedCase {
  Real x;
  int width;
  int decimals;
  const char* text;
};

TEST(FormatFixedTest, RoundsOnceAndPadsInFront) {
  // The width is a minimum: longer texts are not cut, and zero or a negative width pads nothing.
  // With no decimals the point goes too. Unlike FormatScientific, this one keeps the sign of a
  // negative zero and of a negative value that rounds to zero. Digits after the eleventh are
  // written as 0, whatever number of decimals is asked for.
  const FixedCase cases[] = {
      {7, 2, 2, "7.00"},
      {14, 2, 2, "14.00"},
      {0, 2, 2, "0.00"},
      {7.125, 2, 2, "7.13"},
      {0.125, 2, 2, "0.13"},
      {9.998046875, 2, 2, "10.00"},
      {-0.00390625, 2, 2, "-0.00"},
      {7.02, 2, 2, "7.02"},
      {-3.25, 2, 2, "-3.25"},
      {0.006, 2, 2, "0.01"},   // rounded to no digit: the carry leaves one
      {0.004, 2, 2, "0.00"},
      {0.0004, 2, 2, "0.00"},  // no digit left at all
      {0.05, 2, 2, "0.05"},
      {-0.0, 2, 2, "-0.00"},   // the sign bit is set
      {7, 6, 2, "  7.00"},
      {7, -3, 2, "7.00"},
      {7.5, 0, 0, "8"},
      {0.5, 0, 0, "1"},
      {0.49, 0, 0, "0"},
      {1234.5678, 0, 1, "1234.6"},
      {1e15, 2, 2, "1000000000000000.00"},
      {123456789012345.0, 0, 2, "123456789010000.00"},  // eleven digits, then 0
      {1.0 / 3, 0, 15, "0.333333333330000"},
      {1e-5, 0, 8, "0.00001000"},
      {std::numeric_limits<double>::quiet_NaN(), 5, 2, "  NAN"},
      {-std::numeric_limits<double>::infinity(), 0, 2, "-INF"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(FormatFixed(c.x, c.width, c.decimals), c.text)
        << "x = " << c.x << ", width " << c.width << ", decimals " << c.decimals;
  }
}

TEST(FormatFixedTest, NeverGoesPastTheTextLimit) {
  const std::string huge = FormatFixed(DBL_MAX, 0, 2);
  // DBL_MAX has 309 digits before the point, so the text is cut at 255 and keeps its front: the
  // eleven rounded digits 17976931349, then zeros.
  EXPECT_EQ(huge.size(), 255u);
  EXPECT_EQ(huge.substr(0, 12), "179769313490");
  EXPECT_EQ(FormatFixed(1, 0, 100000).size(), 255u);
  // A huge number of decimals must neither overflow a length computation nor build a huge text
  // first.
  EXPECT_EQ(FormatFixed(1, 0, std::numeric_limits<int>::max()).substr(0, 4), "1.00");
  EXPECT_EQ(FormatFixed(1, 1000, 2).size(), 255u);
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::denorm_min(), 0, 400).size(), 255u);
}

TEST(FormatIntegerTest, WritesDigitsWithoutLeadingZeros) {
  // INT32_MIN is the case to watch: its magnitude does not fit an int32_t, so negating it in that
  // type would overflow.
  const struct {
    int32_t n;
    int width;
    const char* text;
  } cases[] = {
      {0, 0, "0"},         {14, 0, "14"},      {9600, 0, "9600"},
      {-5, 0, "-5"},       {42, 5, "   42"},   {INT32_MAX, 0, "2147483647"},
      {INT32_MIN, 0, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatInteger(c.n, c.width), c.text) << c.n;
}

struct RealParseCase {
  std::string text;
  Real value;
  int position;
};

TEST(ParseRealTest, FollowsTheGrammarAndItsFailurePositions) {
  // The position is that of the first character that does not fit, or one past the end when the
  // text stops too early: "1,5" fails at 2, while "1e" fails at 3. Spaces are accepted in front
  // but not behind, so "7.02 " fails at 5.
  const RealParseCase cases[] = {
      {"5.", 5, 0},
      {"007", 7, 0},
      {"12.50", 12.5, 0},
      {" 7.02", 7.02, 0},
      {"1e3", 1000, 0},
      {"1000.0", 1000, 0},
      {".5", 0.5, 0},
      {".", 0, 0},
      {"+2.5", 2.5, 0},
      {"-3.25", -3.25, 0},
      {"5.e2", 500, 0},
      {"1E+2", 100, 0},
      {"25e-1", 2.5, 0},
      {"1e0000000000063", 1e63, 0},
      {"1e-63", 1e-63, 0},
      {"0.000001", 1e-6, 0},
      {"", 0, 1},
      {"   ", 0, 4},
      {"-", 0, 2},
      {"7.02 ", 0, 5},
      {"1,5", 0, 2},
      {"1e", 0, 3},
      {"1e+", 0, 4},
      {"1ex", 0, 3},
      {"abc", 0, 1},
      {"\t1", 0, 1},    // only spaces are skipped
      {"- 1", 0, 2},
      {"+-1", 0, 2},
      {"e5", 0, 1},
      {"1..2", 0, 3},
      {"1e64", 0, 5},   // exponent beyond 63, just after its digits
      {"1e-64x", 0, 6},
      {"7.02\r", 0, 5},
  };
  for (const RealParseCase& c : cases) {
    const RealParse result = ParseReal(c.text);
    EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(result.position, c.position) << '"' << c.text << '"';
  }
}

TEST(ParseRealTest, GivesTheNearestDoubleForShortTexts) {
  // One exact division by a power of ten: the correctly rounded value.
  for (const char* text : {"7.02", "0.1", "12.35", "0.05", "13.99", "29.95", "3.14159"}) {
    EXPECT_EQ(ParseReal(text).value, std::strtod(text, nullptr)) << text;
  }
}

TEST(ParseRealTest, ZeroIsAlwaysTheUnsignedZero) {
  for (const char* text : {"-0", "-0.000", "-.0e5", "-0e-63"}) {
    const RealParse result = ParseReal(text);
    EXPECT_EQ(result.position, 0) << text;
    EXPECT_EQ(result.value, 0) << text;
    // The comparison above cannot tell -0.0 from 0.0, which are equal; the sign bit can.
    EXPECT_FALSE(std::signbit(result.value)) << text;
  }
}

TEST(ParseRealTest, RangeLimitsOfTheDouble) {
  // Beyond the largest double: fails after the last character examined.
  const std::string tooLarge = std::string(250, '9') + "e63";
  EXPECT_EQ(ParseReal(tooLarge).value, 0);
  EXPECT_EQ(ParseReal(tooLarge).position, 254);
  // Just inside it.
  const RealParse large = ParseReal("1" + std::string(245, '0') + "e63");
  EXPECT_EQ(large.position, 0);
  EXPECT_NEAR(large.value / 1e308, 1, 1e-12);
  // The smallest the grammar can write is still a (subnormal) double.
  const RealParse tiny = ParseReal("." + std::string(249, '0') + "1e-63");
  EXPECT_EQ(tiny.position, 0);
  EXPECT_GT(tiny.value, 0);
  EXPECT_NEAR(tiny.value / 1e-313, 1, 1e-6);
}

// 300 spaces fail at 256, one past the part that is read, and not at 301. In the second text the x
// is character 256 and is not seen.
TEST(ParseRealTest, ReadsOnlyTheFirst255Characters) {
  EXPECT_EQ(ParseReal(std::string(300, ' ')).position, 256);
  EXPECT_EQ(ParseReal(std::string(255, '1') + "x").position, 0);
}

struct IntegerParseCase {
  std::string text;
  int32_t value;
  int position;
};

TEST(ParseIntegerTest, FollowsTheGrammarAndItsFailurePositions) {
  // The magnitude is limited to 2147483647 for both signs, so "-2147483648", which FormatInteger
  // can write, is refused at its eleventh character. In "99999999999" nine digits still fit and
  // the tenth is one too many.
  const IntegerParseCase cases[] = {
      {"9600", 9600, 0},
      {"2400", 2400, 0},
      {" 42", 42, 0},
      {"+7", 7, 0},
      {"-12", -12, 0},
      {"007", 7, 0},
      {"2147483647", 2147483647, 0},
      {"-2147483647", -2147483647, 0},
      {"96.0", 0, 3},
      {"", 0, 1},
      {"+", 0, 2},
      {"  -", 0, 4},
      {"   ", 0, 4},
      {"+a", 0, 2},
      {"12 ", 0, 3},
      {"\t5", 0, 1},
      {"2147483648", 0, 10},   // the digit that makes it too large
      {"-2147483648", 0, 11},
      {"99999999999", 0, 10},
  };
  for (const IntegerParseCase& c : cases) {
    const IntegerParse result = ParseInteger(c.text);
    EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(result.position, c.position) << '"' << c.text << '"';
  }
}

// Values of a titration typed or received with two decimals: their texts
// read back to the same double, and the live pH shows as it was received.
TEST(NumberTextTest, TitrationValuesSurviveTheirTexts) {
  char typed[16];
  // Runs over the 3001 texts from 0.00 to 30.00; 702 gives "7.02".
  for (int hundredths = 0; hundredths <= 3000; ++hundredths) {
    std::snprintf(typed, sizeof typed, "%d.%02d", hundredths / 100, hundredths % 100);
    const Real x = ParseReal(typed).value;
    ASSERT_EQ(FormatFixed(x, 2, 2), typed);
    const std::string scientific = FormatScientific(x);
    ASSERT_EQ(scientific.size(), 17u);
    // Exact equality is meant here: these values have at most four significant digits, so the
    // eleven of the scientific text lose nothing. Its leading space is skipped by ParseReal.
    ASSERT_EQ(ParseReal(scientific).value, x) << scientific;
  }
}

}  // namespace
}  // namespace vrz
