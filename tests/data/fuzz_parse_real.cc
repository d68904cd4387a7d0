// ParseReal on any byte string: a defined result, and for a text that reads,
// the value glibc's strtod gives within the rounding of digit-by-digit
// accumulation.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const vrz::RealParse result = vrz::ParseReal(text);
  const size_t read = std::min<size_t>(size, 255);
  if (result.position < 0 || static_cast<size_t>(result.position) > read + 1) __builtin_trap();
  if (!std::isfinite(result.value)) __builtin_trap();
  if (result.position != 0) {
    if (result.value != 0 || std::signbit(result.value)) __builtin_trap();
    return 0;
  }
  if (result.value == 0 && std::signbit(result.value)) __builtin_trap();
  // Accepted texts are plain decimal numbers that strtod reads the same way
  // (a text with no digit at all, such as ".", reads 0 here and fails there).
  const std::string accepted = text.substr(0, read);
  if (accepted.find_first_of("0123456789") == std::string::npos) {
    if (result.value != 0) __builtin_trap();
    return 0;
  }
  char* end = nullptr;
  const double reference = std::strtod(accepted.c_str(), &end);
  const double magnitude = std::fabs(reference);
  if (magnitude > 1e-300 && magnitude < 1e300) {
    if (std::fabs(result.value - reference) > 1e-12 * magnitude) __builtin_trap();
  }
  return 0;
}
