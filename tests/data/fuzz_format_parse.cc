// The formatters on any double, NaN and infinities included, and the
// scientific text read back: 17 characters always, and for a value whose
// text the parser's exponent range admits, the value again within one unit
// of its eleventh digit.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(double)) return 0;
  double x;
  std::memcpy(&x, data, sizeof x);
  int width = 0;
  int decimals = 2;
  if (size >= sizeof x + 2) {
    width = static_cast<int8_t>(data[8]);
    decimals = data[9];
  }

  const std::string scientific = vrz::FormatScientific(x);
  if (scientific.size() != 17) __builtin_trap();
  const std::string fixed = vrz::FormatFixed(x, width, decimals);
  if (fixed.empty() || fixed.size() > 255) __builtin_trap();
  if (width > 0 && fixed.size() < static_cast<size_t>(width)) __builtin_trap();
  const int32_t integer = static_cast<int32_t>(static_cast<uint32_t>(data[0]) << 24 | data[1] << 16 |
                                               data[2] << 8 | data[3]);
  // Every integer but the lowest reads back; its magnitude is one too many.
  const vrz::IntegerParse integerBack = vrz::ParseInteger(vrz::FormatInteger(integer, 0));
  if (integer == INT32_MIN ? integerBack.position != 11 : integerBack.value != integer) {
    __builtin_trap();
  }

  if (!std::isfinite(x)) return 0;
  const vrz::RealParse back = vrz::ParseReal(scientific);
  const int exponent = std::atoi(scientific.c_str() + scientific.find('E') + 1);
  if (exponent < -63 || exponent > 63) {
    if (back.position == 0) __builtin_trap();  // beyond the parser's exponents
    return 0;
  }
  if (back.position != 0) __builtin_trap();
  if (x == 0) {
    if (back.value != 0) __builtin_trap();
    return 0;
  }
  const double magnitude = std::fabs(x);
  int e = static_cast<int>(std::floor(std::log10(magnitude)));
  while (std::pow(10.0, e + 1) <= magnitude) ++e;
  while (std::pow(10.0, e) > magnitude) --e;
  const double unit = std::pow(10.0, e - 10);
  if (std::fabs(back.value - x) > unit * (1 + 1e-9)) __builtin_trap();
  if (std::signbit(back.value) != std::signbit(x)) __builtin_trap();
  return 0;
}
