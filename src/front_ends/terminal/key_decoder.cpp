#include "front_ends/terminal/key_decoder.h"

#include <array>
#include <optional>

#include "pc/cp437.h"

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

// A key named by a sequence: a key of the cursor block or a function key,
// or a character (CSI u and xterm's "modifyOtherKeys" forms), with its
// modifiers.
struct SequenceKey {
  std::optional<PcKey> named;
  char32_t character = 0;
  int modifiers = 0;
};

PcModifiers PcModifiersOf(int modifiers) {
  return PcModifiers{(modifiers & kShift) != 0, (modifiers & kCtrl) != 0,
                     (modifiers & (kAlt | kMeta)) != 0};
}

// Alt with a typed character: Esc then the character when the PC has no
// Alt code for it (Alt+space is a plain space on a PC).
void EmitAlt(uint8_t c, std::vector<KeyEvent>& out) {
  if (c == ' ') {
    out.push_back(KeyEvent::Character(' '));
  } else if (const uint8_t scan = AltCode(c); scan != 0) {
    out.push_back(KeyEvent::Extended(scan));
  } else {
    out.push_back(KeyEvent::Character(27));
    out.push_back(KeyEvent::Character(c));
  }
}

void EmitNamed(PcKey key, int modifiers, std::vector<KeyEvent>& out) {
  const PcModifiers m = PcModifiersOf(modifiers);
  if (key == PcKey::kInsert && !m.alt && !m.ctrl) {
    out.push_back(KeyEvent::Insert());
  } else {
    out.push_back(KeyEvent::Extended(ExtendedCode(key, m)));
  }
}

void EmitCharacterKey(char32_t c, int modifiers, std::vector<KeyEvent>& out) {
  const auto [shift, ctrl, alt] = PcModifiersOf(modifiers);
  switch (c) {
    case 8:
    case 127:  // Backspace: Ctrl+Backspace is DEL on a PC
      out.push_back(alt ? KeyEvent::Extended(pc_scan::kAltBackspace)
                        : KeyEvent::Character(ctrl ? 0x7F : 8));
      return;
    case 13:
      out.push_back(alt ? KeyEvent::Extended(pc_scan::kAltEnter) : KeyEvent::Character(13));
      return;
    case 9:
      out.push_back(shift  ? KeyEvent::Extended(pc_scan::kShiftTab)
                    : ctrl ? KeyEvent::Extended(pc_scan::kCtrlTab)
                    : alt  ? KeyEvent::Extended(pc_scan::kAltTab)
                           : KeyEvent::Character(9));
      return;
    case 27:
      out.push_back(KeyEvent::Character(27));
      return;
    default:
      break;
  }
  if (c >= 0x20 && c < 0x7F) {
    auto ascii = static_cast<uint8_t>(c);
    if (shift && ascii >= 'a' && ascii <= 'z') ascii = static_cast<uint8_t>(ascii - 'a' + 'A');
    if (ctrl && ((ascii | 0x20) >= 'a' && (ascii | 0x20) <= 'z')) {
      const auto control = static_cast<uint8_t>(ascii & 0x1F);
      out.push_back(control == 3 ? KeyEvent::Break() : KeyEvent::Character(control));
    } else if (alt) {
      EmitAlt(ascii, out);
    } else {
      out.push_back(KeyEvent::Character(ascii));
    }
    return;
  }
  if (const int byte = Cp437FromUnicode(c); byte >= 0) {
    out.push_back(KeyEvent::Character(static_cast<uint8_t>(byte)));
  }
}

std::optional<PcKey> TildeKey(int number) {
  switch (number) {
    case 1: case 7: return PcKey::kHome;
    case 2: return PcKey::kInsert;
    case 3: return PcKey::kDelete;
    case 4: case 8: return PcKey::kEnd;
    case 5: return PcKey::kPageUp;
    case 6: return PcKey::kPageDown;
    case 11: return PcKey::kF1;
    case 12: return PcKey::kF2;
    case 13: return PcKey::kF3;
    case 14: return PcKey::kF4;
    case 15: return PcKey::kF5;
    case 17: return PcKey::kF6;
    case 18: return PcKey::kF7;
    case 19: return PcKey::kF8;
    case 20: return PcKey::kF9;
    case 21: return PcKey::kF10;
    case 23: return PcKey::kF11;
    case 24: return PcKey::kF12;
    default: return std::nullopt;
  }
}

std::optional<PcKey> LetterKey(char final) {
  switch (final) {
    case 'A': return PcKey::kUp;
    case 'B': return PcKey::kDown;
    case 'C': return PcKey::kRight;
    case 'D': return PcKey::kLeft;
    case 'H': return PcKey::kHome;
    case 'F': return PcKey::kEnd;
    case 'P': return PcKey::kF1;
    case 'Q': return PcKey::kF2;
    case 'R': return PcKey::kF3;
    case 'S': return PcKey::kF4;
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
    key.named = static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (final - 'A'));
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
    case 'Z':  // Shift+Tab
      key.character = 9;
      key.modifiers = kShift;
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
                                           std::vector<KeyEvent>& out) const {
  if (bytes.size() < 2) return Parse::kNeedMore;
  const auto next = static_cast<unsigned char>(bytes[1]);
  size_t offset = 0;  // 1 when a second Esc (rxvt's Meta prefix) comes first
  if (next == kEsc) {
    if (bytes.size() < 3) return Parse::kNeedMore;
    if (bytes[2] != '[' && bytes[2] != 'O') {
      out.push_back(KeyEvent::Character(27));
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
    out.push_back(KeyEvent::Extended(pc_scan::kAltBackspace));
  } else if (next == '\r' || next == '\n') {
    out.push_back(KeyEvent::Extended(pc_scan::kAltEnter));
  } else {
    out.push_back(KeyEvent::Character(27));  // Esc, then the next byte on its own
    used = 1;
  }
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::DecodeUtf8(std::string_view bytes, size_t& used,
                                         std::vector<KeyEvent>& out) const {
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
    out.push_back(KeyEvent::Character(static_cast<uint8_t>(byte)));
  }
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::DecodeOne(std::string_view bytes, size_t& used,
                                        std::vector<KeyEvent>& out) const {
  const auto b = static_cast<unsigned char>(bytes[0]);
  used = 1;
  switch (b) {
    case kEsc:
      return DecodeEscape(bytes, used, out);
    case 0x03:
      out.push_back(KeyEvent::Break());
      return Parse::kDone;
    case '\r':
    case '\n':
      out.push_back(KeyEvent::Character(13));
      return Parse::kDone;
    case 0x7F:
    case 0x08:
      out.push_back(KeyEvent::Character(8));
      return Parse::kDone;
    case 0x00:
      out.push_back(KeyEvent::Extended(pc_scan::kCtrlAt));
      return Parse::kDone;
    default:
      break;
  }
  if (b >= 0x80) return DecodeUtf8(bytes, used, out);
  out.push_back(KeyEvent::Character(b));
  return Parse::kDone;
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<KeyEvent>& out) {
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

void KeyDecoder::Timeout(std::vector<KeyEvent>& out) {
  if (held_ == "\x1b") {
    out.push_back(KeyEvent::Character(27));
  } else if (held_ == "\x1b\x1b") {
    out.push_back(KeyEvent::Character(27));
    out.push_back(KeyEvent::Character(27));
  } else if (held_.size() == 2 && held_[0] == kEsc) {
    EmitAlt(static_cast<uint8_t>(held_[1]), out);  // Alt+[ or Alt+O
  }
  held_.clear();
}

}  // namespace vrz
