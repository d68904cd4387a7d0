// ParseInteger on any byte string: a defined result, and for a text that
// reads, the value std::strtoll gives.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const vrz::IntegerParse result = vrz::ParseInteger(text);
  const size_t read = std::min<size_t>(size, 255);
  if (result.position < 0 || static_cast<size_t>(result.position) > read + 1) __builtin_trap();
  if (result.position != 0) {
    if (result.value != 0) __builtin_trap();
    return 0;
  }
  const std::string accepted = text.substr(0, read);
  if (accepted.find_first_not_of(" +-0123456789") != std::string::npos) __builtin_trap();
  if (std::strtoll(accepted.c_str(), nullptr, 10) != result.value) __builtin_trap();
  return 0;
}
