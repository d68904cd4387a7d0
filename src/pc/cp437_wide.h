#pragma once

#include <string>
#include <string_view>

#include "pc/cp437.h"

namespace vrz {

// CP437 bytes as UTF-16 (every CP437 character lies in the basic plane), for
// the wide-character calls of Windows; and back, '?' for what CP437 lacks.
inline std::u16string Utf16FromCp437(std::string_view cp437) {
  std::u16string out;
  out.reserve(cp437.size());
  for (unsigned char c : cp437) {
    out.push_back(c < 0x80 ? static_cast<char16_t>(c) : static_cast<char16_t>(kCp437ToUnicode[c]));
  }
  return out;
}

inline std::string Cp437FromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (char16_t c : utf16) {
    const int byte = c < 0x80 ? c : Cp437FromUnicode(c);
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return out;
}

}  // namespace vrz
