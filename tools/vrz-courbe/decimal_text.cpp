/*
 * Formats doubles through std::to_chars, which ignores the C locale and writes a '.', then swaps
 * that point for the caller's mark. A number that doesn't fit its buffer comes back as "?".
 */
#include "vrz-courbe/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vrz::courbe {

namespace {

std::string WithMark(const char* begin, const char* end, char mark) {
  std::string text(begin, end);
  std::replace(text.begin(), text.end(), '.', mark);
  return text;
}

}  // namespace

std::string FixedDecimal(double value, int decimals, char mark) {
  // Anything that would round to zero becomes plain zero first, so -0.004 with 2 decimals gives
  // "0,00" and not "-0,00".
  if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0;
  char text[400];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "?";
  return WithMark(text, end, mark);
}

std::string ShortDecimal(double value, char mark) {
  if (value == 0) value = 0;  // no "-0"
  char text[64];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 10);
  if (error != std::errc()) return "?";
  // As %.10g: no trailing zeros.
  return WithMark(text, end, mark);
}

}  // namespace vrz::courbe
