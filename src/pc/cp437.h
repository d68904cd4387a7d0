#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vrz {

// The code point of the glyph the PC shows for each CP437 byte, the control
// range included (byte 1 is a smiley, 0x7F the small house); byte 0 shows as
// a blank.
inline constexpr std::array<char32_t, 256> kCp437ToUnicode = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The CP437 byte a typed character becomes, or -1 when CP437 has no such
// character. Only printable bytes come out (0x20-0x7E, 0x80-0xFF): the glyphs
// of the control range and the small house are pictures, not keys, so typing
// them must not act as Ctrl+A or Delete. A few look-alikes that keyboards
// produce (Greek beta and mu, the ohm sign) map to the PC's letters.
constexpr int Cp437FromUnicode(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<int>(codePoint);
  switch (codePoint) {
    case 0x03B2: return 0xE1;  // beta, drawn as sharp s
    case 0x03BC: return 0xE6;  // mu, drawn as micro
    case 0x2126: return 0xEA;  // ohm, drawn as omega
    case 0x2208: return 0xEE;  // element of, drawn as epsilon
    default: break;
  }
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (kCp437ToUnicode[static_cast<size_t>(byte)] == codePoint) return byte;
  }
  return -1;
}

// One step of reading UTF-8: a character, a malformed piece (a byte that
// cannot begin a character, a lead cut short, an overlong form, a surrogate,
// past U+10FFFF), or the start of a character whose last bytes have not come
// yet. A malformed piece is its longest start that could have begun a
// character (at least one byte), so the byte that broke it is read anew.
struct Utf8Step {
  enum class Kind : uint8_t { kCharacter, kMalformed, kIncomplete };
  Kind kind;
  char32_t character;
  size_t used;  // bytes taken (kCharacter, kMalformed); 0 for kIncomplete
};

// Reads the first character of `bytes` (not empty). Every UTF-8 text the
// program takes in (typed keys, host paths) is read with this one rule.
constexpr Utf8Step ReadUtf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Utf8Step::Kind::kCharacter, lead, 1};
  size_t length = 0;
  char32_t character = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, character = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, character = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return {Utf8Step::Kind::kMalformed, 0, 1};
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {Utf8Step::Kind::kIncomplete, 0, 0};
    const auto next = static_cast<unsigned char>(bytes[i]);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
      return {Utf8Step::Kind::kMalformed, 0, i};
    }
    character = character << 6 | (next & 0x3F);
  }
  return {Utf8Step::Kind::kCharacter, character, length};
}

// Calls visit(character) for each character of a whole UTF-8 text and
// visitMalformed() for each malformed piece (a character cut short at the
// end included).
template <typename Visit, typename VisitMalformed>
constexpr void ForEachUtf8Character(std::string_view utf8, Visit visit,
                                    VisitMalformed visitMalformed) {
  while (!utf8.empty()) {
    const Utf8Step step = ReadUtf8(utf8);
    if (step.kind == Utf8Step::Kind::kCharacter) {
      visit(step.character);
    } else {
      visitMalformed();
    }
    utf8.remove_prefix(step.kind == Utf8Step::Kind::kIncomplete ? utf8.size() : step.used);
  }
}

// A UTF-8 text (a host path, say) in CP437: a character CP437 lacks, a
// control character or a malformed piece becomes "?".
inline std::string Cp437FromUtf8(std::string_view utf8) {
  std::string out;
  ForEachUtf8Character(
      utf8,
      [&](char32_t character) {
        const int byte = Cp437FromUnicode(character);
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
      },
      [&] { out.push_back('?'); });
  return out;
}

// Appends the UTF-8 form of the glyph of one CP437 byte.
inline void AppendCp437AsUtf8(std::string& out, uint8_t byte) {
  const char32_t c = kCp437ToUnicode[byte];
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace vrz
