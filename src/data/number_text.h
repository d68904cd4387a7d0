#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/measurement.h"

namespace vrz {

// The conversions between numbers and text. Every number the program shows,
// writes or reads goes through these. Texts are CP437 byte strings of at
// most 255 characters; a parser reads only the first 255 characters.
//
// The real formatters work on the double's exact decimal value: its first
// twelve significant digits, cut, then rounded once to the digits shown.

// Always 17 characters: sign (space or "-"), d.dddddddddd, "E", exponent
// sign and two digits (" 1.2500000000E+01"). Zero of either sign gives
// " 0.0000000000E+00". An exponent of 100 or more in size (only doubles
// beyond the 40-bit range reach it) takes three digits and the mantissa
// gives up its last digit (" 1.000000000E+300"). NaN and the infinities
// show as "NAN", "INF" and "-INF", spaces in front up to 17 characters.
std::string FormatScientific(Real x);

// Fixed point with `decimals` digits after the point (none and no point for
// 0), spaces in front up to `width`. "-" when the sign bit is set, even if
// every digit shown is 0 ("-0.00"). NaN and the infinities as above.
std::string FormatFixed(Real x, int width, int decimals);

// Decimal digits, "-" for a negative n, spaces in front up to `width`.
std::string FormatInteger(int32_t n, int width);

// Result of a parse: position 0 on success, otherwise the 1-based position
// at which the text failed to convert, and then the value is 0.
struct RealParse {
  Real value = 0;
  int16_t position = 0;
};
struct IntegerParse {
  int32_t value = 0;
  int16_t position = 0;
};

// Leading spaces, optional sign, digits with an optional point, optional
// exponent within -63..63, nothing after. A result beyond the double's range
// fails; one below its smallest magnitude reads as 0. "-0" reads as +0.
RealParse ParseReal(std::string_view text);

// Leading spaces, optional sign, digits, nothing after; the magnitude at
// most 2147483647.
IntegerParse ParseInteger(std::string_view text);

}  // namespace vrz
