#include "front_ends/terminal/key_decoder.h"

#include <array>
#include <optional>

#include "pc/cp437.h"
#include "pc/keyboard_data.h"

namespace vrz {

namespace {

constexpr char kEsc = 0x1B;
// A real key sequence is a dozen bytes; anything longer still unfinished is
// garbage and is dropped rather than held for ever.
constexpr size_t kLongestSequence = 64;

// Modifier bits as xterm numbers them (the parameter is 1 + these).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

enum class Named : uint8_t {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kInsert, kDelete, kPageUp, kPageDown,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kBackTab,
};

// A key named by a sequence: a named key, or a character (CSI u and xterm's
// "modifyOtherKeys" forms), with its modifiers.
struct SequenceKey {
  std::optional<Named> named;
  char32_t character = 0;
  int modifiers = 0;
};

DecodedKey Character(uint8_t c) { return {DecodedKey::Kind::kCharacter, c}; }
DecodedKey Extended(uint8_t scan) { return {DecodedKey::Kind::kExtended, scan}; }

// PC scan codes of the cursor block under no modifier, Ctrl and Alt.
struct CursorCodes {
  uint8_t plain, ctrl, alt;
};
constexpr CursorCodes CursorKeyCodes(Named key) {
  switch (key) {
    case Named::kHome: return {0x47, 0x77, 0x97};
    case Named::kUp: return {0x48, 0x8D, 0x98};
    case Named::kPageUp: return {0x49, 0x84, 0x99};
    case Named::kLeft: return {0x4B, 0x73, 0x9B};
    case Named::kRight: return {0x4D, 0x74, 0x9D};
    case Named::kEnd: return {0x4F, 0x75, 0x9F};
    case Named::kDown: return {0x50, 0x91, 0xA0};
    case Named::kPageDown: return {0x51, 0x76, 0xA1};
    case Named::kInsert: return {0x52, 0x92, 0xA2};
    case Named::kDelete: return {0x53, 0x93, 0xA3};
    default: return {0, 0, 0};
  }
}

// PC scan code of the key that types `c` on a US layout, for Alt+key.
uint8_t AltScanCode(uint8_t c) {
  static constexpr std::array<uint8_t, 26> kLetters = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(0x78 + (c - '1'));
  switch (c) {
    case '0': case ')': return 0x81;
    case '!': return 0x78;
    case '@': return 0x79;
    case '#': return 0x7A;
    case '$': return 0x7B;
    case '%': return 0x7C;
    case '^': return 0x7D;
    case '&': return 0x7E;
    case '*': return 0x7F;
    case '(': return 0x80;
    case '-': case '_': return 0x82;
    case '=': case '+': return 0x83;
    case '[': case '{': return 0x1A;
    case ']': case '}': return 0x1B;
    case ';': case ':': return 0x27;
    case '\'': case '"': return 0x28;
    case '`': case '~': return 0x29;
    case '\\': case '|': return 0x2B;
    case ',': case '<': return 0x33;
    case '.': case '>': return 0x34;
    case '/': case '?': return 0x35;
    default: return 0;
  }
}

// Alt with a typed character: Esc then the character when the PC has no
// Alt code for it (Alt+space is a plain space on a PC).
void EmitAlt(uint8_t c, std::vector<DecodedKey>& out) {
  if (c == ' ') {
    out.push_back(Character(' '));
  } else if (const uint8_t scan = AltScanCode(c); scan != 0) {
    out.push_back(Extended(scan));
  } else {
    out.push_back(Character(27));
    out.push_back(Character(c));
  }
}

void EmitNamed(Named key, int modifiers, std::vector<DecodedKey>& out) {
  const bool shift = (modifiers & kShift) != 0;
  const bool alt = (modifiers & (kAlt | kMeta)) != 0;
  const bool ctrl = (modifiers & kCtrl) != 0;
  if (key >= Named::kF1 && key <= Named::kF10) {
    const int index = static_cast<int>(key) - static_cast<int>(Named::kF1);
    const int base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
    out.push_back(Extended(static_cast<uint8_t>(base + index)));
    return;
  }
  if (key == Named::kF11 || key == Named::kF12) {
    const int index = key == Named::kF12 ? 1 : 0;
    const int base = alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85;
    out.push_back(Extended(static_cast<uint8_t>(base + index)));
    return;
  }
  if (key == Named::kBackTab) {
    out.push_back(Extended(0x0F));
    return;
  }
  const CursorCodes codes = CursorKeyCodes(key);
  if (alt) {
    out.push_back(Extended(codes.alt));
  } else if (ctrl) {
    out.push_back(Extended(codes.ctrl));
  } else if (key == Named::kInsert) {
    out.push_back({DecodedKey::Kind::kInsert, KeyboardData::kInsScan});
  } else {
    out.push_back(Extended(codes.plain));
  }
}

void EmitCharacterKey(char32_t c, int modifiers, std::vector<DecodedKey>& out) {
  const bool shift = (modifiers & kShift) != 0;
  const bool alt = (modifiers & (kAlt | kMeta)) != 0;
  const bool ctrl = (modifiers & kCtrl) != 0;
  switch (c) {
    case 8:
    case 127:  // Backspace: Ctrl+Backspace is DEL on a PC, Alt+Backspace 0/0x0E
      out.push_back(alt ? Extended(0x0E) : Character(ctrl ? 0x7F : 8));
      return;
    case 13:
      out.push_back(alt ? Extended(0x1C) : Character(13));
      return;
    case 9:
      out.push_back(shift ? Extended(0x0F) : ctrl ? Extended(0x94) : alt ? Extended(0xA5)
                                                                           : Character(9));
      return;
    case 27:
      out.push_back(Character(27));
      return;
    default:
      break;
  }
  if (c >= 0x20 && c < 0x7F) {
    auto ascii = static_cast<uint8_t>(c);
    if (shift && ascii >= 'a' && ascii <= 'z') ascii = static_cast<uint8_t>(ascii - 'a' + 'A');
    if (ctrl && ((ascii | 0x20) >= 'a' && (ascii | 0x20) <= 'z')) {
      const auto control = static_cast<uint8_t>(ascii & 0x1F);
      out.push_back(control == 3 ? DecodedKey{DecodedKey::Kind::kBreak} : Character(control));
    } else if (alt) {
      EmitAlt(ascii, out);
    } else {
      out.push_back(Character(ascii));
    }
    return;
  }
  if (const int byte = Cp437FromUnicode(c); byte >= 0) {
    out.push_back(Character(static_cast<uint8_t>(byte)));
  }
}

std::optional<Named> TildeKey(int number) {
  switch (number) {
    case 1: case 7: return Named::kHome;
    case 2: return Named::kInsert;
    case 3: return Named::kDelete;
    case 4: case 8: return Named::kEnd;
    case 5: return Named::kPageUp;
    case 6: return Named::kPageDown;
    case 11: return Named::kF1;
    case 12: return Named::kF2;
    case 13: return Named::kF3;
    case 14: return Named::kF4;
    case 15: return Named::kF5;
    case 17: return Named::kF6;
    case 18: return Named::kF7;
    case 19: return Named::kF8;
    case 20: return Named::kF9;
    case 21: return Named::kF10;
    case 23: return Named::kF11;
    case 24: return Named::kF12;
    default: return std::nullopt;
  }
}

std::optional<Named> LetterKey(char final) {
  switch (final) {
    case 'A': return Named::kUp;
    case 'B': return Named::kDown;
    case 'C': return Named::kRight;
    case 'D': return Named::kLeft;
    case 'H': return Named::kHome;
    case 'F': return Named::kEnd;
    case 'P': return Named::kF1;
    case 'Q': return Named::kF2;
    case 'R': return Named::kF3;
    case 'S': return Named::kF4;
    default: return std::nullopt;
  }
}

// The numeric parameters of a sequence ("1;5", "27;5;127", "127:0;5"); an
// empty one is 0. Sub-parameters after ':' are ignored.
std::array<int, 3> Parameters(std::string_view text) {
  std::array<int, 3> values{};
  size_t index = 0;
  bool inSub = false;
  for (char c : text) {
    if (c == ';') {
      if (++index >= values.size()) break;
      inSub = false;
    } else if (c == ':') {
      inSub = true;
    } else if (c >= '0' && c <= '9' && !inSub && values[index] < 100000) {
      values[index] = values[index] * 10 + (c - '0');
    }
  }
  return values;
}

int ModifiersOf(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

// After "ESC [": parameters, then one final byte.
enum class SequenceResult { kKey, kIgnored, kNeedMore, kBroken };

SequenceResult ParseCsi(std::string_view bytes, size_t start, size_t& used, SequenceKey& key) {
  if (start < bytes.size() && bytes[start] == '[') {  // Linux console F1-F5: ESC [ [ A-E
    if (start + 1 >= bytes.size()) return SequenceResult::kNeedMore;
    used = start + 2;
    const char final = bytes[start + 1];
    if (final < 'A' || final > 'E') return SequenceResult::kIgnored;
    key.named = static_cast<Named>(static_cast<int>(Named::kF1) + (final - 'A'));
    return SequenceResult::kKey;
  }
  size_t i = start;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '$' && i > start) break;  // rxvt's Shift forms end in '$'
    if (b >= 0x20 && b <= 0x3F) {
      ++i;
      continue;
    }
    if (b >= 0x40 && b <= 0x7E) break;
    used = i;  // not a sequence byte: what came before is dropped, this is read anew
    return SequenceResult::kBroken;
  }
  if (i >= bytes.size()) return SequenceResult::kNeedMore;
  used = i + 1;
  const char final = bytes[i];
  const std::string_view parameters = bytes.substr(start, i - start);
  if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';')) {
    return SequenceResult::kIgnored;  // private forms (mouse, reports)
  }
  for (char c : parameters) {
    if (c < '0' || c > ';') return SequenceResult::kIgnored;  // intermediates
  }
  const std::array<int, 3> p = Parameters(parameters);
  switch (final) {
    case '~':
    case '^':
    case '$':
    case '@': {
      if (p[0] == 27 && final == '~') {  // xterm: ESC [ 27 ; mods ; code ~
        key.character = static_cast<char32_t>(p[2]);
        key.modifiers = ModifiersOf(p[1]);
        return key.character != 0 ? SequenceResult::kKey : SequenceResult::kIgnored;
      }
      key.named = TildeKey(p[0]);
      if (!key.named) return SequenceResult::kIgnored;
      key.modifiers = final == '~'   ? ModifiersOf(p[1])
                      : final == '^' ? kCtrl
                      : final == '$' ? kShift
                                     : kCtrl | kShift;
      return SequenceResult::kKey;
    }
    case 'u':
      key.character = static_cast<char32_t>(p[0]);
      key.modifiers = ModifiersOf(p[1]);
      return key.character != 0 ? SequenceResult::kKey : SequenceResult::kIgnored;
    case 'Z':
      key.named = Named::kBackTab;
      return SequenceResult::kKey;
    case 'a': case 'b': case 'c': case 'd':  // rxvt: Shift+arrows
      key.named = LetterKey(static_cast<char>(final - 'a' + 'A'));
      key.modifiers = kShift;
      return SequenceResult::kKey;
    default:
      // ESC [ A, or ESC [ 1 ; mods A; anything else with these finals (a
      // cursor report, say) is no key.
      key.named = LetterKey(final);
      if (!key.named || p[0] > 1) return SequenceResult::kIgnored;
      key.modifiers = ModifiersOf(p[1]);
      return SequenceResult::kKey;
  }
}

// After "ESC O": an optional modifier, then one final byte.
SequenceResult ParseSs3(std::string_view bytes, size_t start, size_t& used, SequenceKey& key) {
  size_t i = start;
  while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
  if (i >= bytes.size()) return SequenceResult::kNeedMore;
  const auto final = static_cast<unsigned char>(bytes[i]);
  if (final < 0x40 || final > 0x7E) {
    used = i;
    return SequenceResult::kBroken;
  }
  used = i + 1;
  const std::array<int, 3> p = Parameters(bytes.substr(start, i - start));
  const int modifiers = ModifiersOf(p[1] != 0 ? p[1] : p[0]);
  if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl+arrows
    key.named = LetterKey(static_cast<char>(final - 'a' + 'A'));
    key.modifiers = kCtrl;
    return SequenceResult::kKey;
  }
  if (final == 'M') {  // keypad Enter in application mode
    key.character = 13;
    return SequenceResult::kKey;
  }
  static constexpr std::string_view kKeypad = "*+,-./0123456789";  // ESC O j .. ESC O y
  if (final >= 'j' && final <= 'y') {
    key.character = static_cast<char32_t>(kKeypad[final - 'j']);
    return SequenceResult::kKey;
  }
  if (final == 'X') {
    key.character = '=';
    return SequenceResult::kKey;
  }
  key.named = LetterKey(static_cast<char>(final));
  if (!key.named) return SequenceResult::kIgnored;
  key.modifiers = modifiers;
  return SequenceResult::kKey;
}

}  // namespace

KeyDecoder::Parse KeyDecoder::DecodeEscape(std::string_view bytes, size_t& used,
                                           std::vector<DecodedKey>& out) const {
  if (bytes.size() < 2) return Parse::kNeedMore;
  const auto next = static_cast<unsigned char>(bytes[1]);
  size_t offset = 0;  // 1 when a second Esc (rxvt's Meta prefix) comes first
  if (next == kEsc) {
    if (bytes.size() < 3) return Parse::kNeedMore;
    if (bytes[2] != '[' && bytes[2] != 'O') {
      out.push_back(Character(27));
      used = 1;
      return Parse::kDone;
    }
    offset = 1;
  }
  const auto introducer = static_cast<unsigned char>(bytes[1 + offset]);
  if (introducer == '[' || introducer == 'O') {
    SequenceKey key;
    const SequenceResult result = introducer == '['
                                      ? ParseCsi(bytes, 2 + offset, used, key)
                                      : ParseSs3(bytes, 2 + offset, used, key);
    switch (result) {
      case SequenceResult::kNeedMore:
        return Parse::kNeedMore;
      case SequenceResult::kIgnored:
      case SequenceResult::kBroken:
        return Parse::kDone;
      case SequenceResult::kKey:
        if (offset != 0) key.modifiers |= kAlt;
        if (key.named) {
          EmitNamed(*key.named, key.modifiers, out);
        } else {
          EmitCharacterKey(key.character, key.modifiers, out);
        }
        return Parse::kDone;
    }
  }
  used = 2;
  if (next >= 0x20 && next < 0x7F) {
    EmitAlt(next, out);
  } else if (next == 0x7F || next == 0x08) {
    out.push_back(Extended(0x0E));  // Alt+Backspace
  } else if (next == '\r' || next == '\n') {
    out.push_back(Extended(0x1C));  // Alt+Enter
  } else {
    out.push_back(Character(27));  // Esc, then the next byte on its own
    used = 1;
  }
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::DecodeUtf8(std::string_view bytes, size_t& used,
                                         std::vector<DecodedKey>& out) const {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  size_t length = 0;
  char32_t code = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    used = 1;  // a stray continuation byte or an impossible lead: dropped
    return Parse::kDone;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return Parse::kNeedMore;
    const auto b = static_cast<unsigned char>(bytes[i]);
    const unsigned char min = i == 1 ? low : 0x80;
    const unsigned char max = i == 1 ? high : 0xBF;
    if (b < min || b > max) {
      used = i;  // the broken character is dropped; this byte is read anew
      return Parse::kDone;
    }
    code = code << 6 | (b & 0x3F);
  }
  used = length;
  if (const int byte = Cp437FromUnicode(code); byte >= 0) {
    out.push_back(Character(static_cast<uint8_t>(byte)));
  }
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::DecodeOne(std::string_view bytes, size_t& used,
                                        std::vector<DecodedKey>& out) const {
  const auto b = static_cast<unsigned char>(bytes[0]);
  used = 1;
  switch (b) {
    case kEsc:
      return DecodeEscape(bytes, used, out);
    case 0x03:
      out.push_back({DecodedKey::Kind::kBreak});
      return Parse::kDone;
    case '\r':
    case '\n':
      out.push_back(Character(13));
      return Parse::kDone;
    case 0x7F:
    case 0x08:
      out.push_back(Character(8));
      return Parse::kDone;
    case 0x00:
      out.push_back(Extended(0x03));  // Ctrl+@ (Ctrl+2) on a PC
      return Parse::kDone;
    default:
      break;
  }
  if (b >= 0x80) return DecodeUtf8(bytes, used, out);
  out.push_back(Character(b));
  return Parse::kDone;
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<DecodedKey>& out) {
  held_.append(bytes);
  size_t position = 0;
  while (position < held_.size()) {
    size_t used = 0;
    const std::string_view rest = std::string_view(held_).substr(position);
    if (DecodeOne(rest, used, out) == Parse::kNeedMore) {
      if (rest.size() > kLongestSequence) {
        position = held_.size();  // an endless sequence: dropped
      }
      break;
    }
    position += used;
  }
  held_.erase(0, position);
}

void KeyDecoder::Timeout(std::vector<DecodedKey>& out) {
  if (held_ == "\x1b") {
    out.push_back(Character(27));
  } else if (held_ == "\x1b\x1b") {
    out.push_back(Character(27));
    out.push_back(Character(27));
  } else if (held_.size() == 2 && held_[0] == kEsc) {
    EmitAlt(static_cast<uint8_t>(held_[1]), out);  // Alt+[ or Alt+O
  }
  held_.clear();
}

}  // namespace vrz
