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

// A character as the terminal typed it: the terminal has applied Shift
// already, so a capital counts as shifted (the PC's Caps Lock then reverses
// it, as the BIOS does).
PcKeyPress Typed(char32_t c, PcModifiers modifiers = {}) {
  modifiers.shift = modifiers.shift || IsCapitalLetter(c);
  return PcKeyPress::Character(c, modifiers);
}

PcKeyPress AltWith(char32_t c) { return Typed(c, PcModifiers{false, false, true}); }

// A key a sequence named by its character (CSI u, modifyOtherKeys).
PcKeyPress CharacterKey(char32_t c, int modifiers) {
  const PcModifiers m = PcModifiersOf(modifiers);
  switch (c) {
    case 8:
    case 127: return PcKeyPress::Key(PcKey::kBackspace, m);
    case 13: return PcKeyPress::Key(PcKey::kEnter, m);
    case 9: return PcKeyPress::Key(PcKey::kTab, m);
    case 27: return PcKeyPress::Key(PcKey::kEscape, m);
    default: return Typed(c, m);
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
    key.named = PcKey::kEnter;
    key.modifiers = modifiers;
    return SequenceResult::kKey;
  }
  // The keypad in application mode: its digits and point are the PC's
  // keypad keys (the PC's Num Lock and Shift choose digit or cursor key).
  static constexpr std::string_view kKeypad = "*+,-./0123456789";  // ESC O j .. ESC O y
  if (final >= 'j' && final <= 'y') {
    const char legend = kKeypad[static_cast<size_t>(final - 'j')];
    key.named = KeypadKey(legend);
    if (key.named) {
      key.modifiers = modifiers;
    } else {
      key.character = static_cast<char32_t>(legend);
    }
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
                                           std::vector<PcKeyPress>& out) const {
  if (bytes.size() < 2) return Parse::kNeedMore;
  const auto next = static_cast<unsigned char>(bytes[1]);
  size_t offset = 0;  // 1 when a second Esc (rxvt's Meta prefix) comes first
  if (next == kEsc) {
    if (bytes.size() < 3) return Parse::kNeedMore;
    if (bytes[2] != '[' && bytes[2] != 'O') {
      out.push_back(PcKeyPress::Key(PcKey::kEscape));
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
        out.push_back(key.named ? PcKeyPress::Key(*key.named, PcModifiersOf(key.modifiers))
                                : CharacterKey(key.character, key.modifiers));
        return Parse::kDone;
    }
  }
  used = 2;
  constexpr PcModifiers kAltHeld{false, false, true};
  if (next >= 0x20 && next < 0x7F) {
    out.push_back(AltWith(next));
  } else if (next == 0x7F || next == 0x08) {
    out.push_back(PcKeyPress::Key(PcKey::kBackspace, kAltHeld));
  } else if (next == '\r' || next == '\n') {
    out.push_back(PcKeyPress::Key(PcKey::kEnter, kAltHeld));
  } else if (next == '\t') {
    out.push_back(PcKeyPress::Key(PcKey::kTab, kAltHeld));
  } else {
    out.push_back(PcKeyPress::Key(PcKey::kEscape));  // Esc, then the next byte on its own
    used = 1;
  }
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::DecodeUtf8(std::string_view bytes, size_t& used,
                                         std::vector<PcKeyPress>& out) const {
  const Utf8Step step = ReadUtf8(bytes);
  if (step.kind == Utf8Step::Kind::kIncomplete) return Parse::kNeedMore;
  used = step.used;  // a malformed piece is dropped; the byte that broke it is read anew
  if (step.kind == Utf8Step::Kind::kCharacter) out.push_back(Typed(step.character));
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::DecodeOne(std::string_view bytes, size_t& used,
                                        std::vector<PcKeyPress>& out) const {
  const auto b = static_cast<unsigned char>(bytes[0]);
  used = 1;
  switch (b) {
    case kEsc:
      return DecodeEscape(bytes, used, out);
    case '\r':
    case '\n':
      out.push_back(PcKeyPress::Key(PcKey::kEnter));
      return Parse::kDone;
    case 0x7F:
    case 0x08:
      out.push_back(PcKeyPress::Key(PcKey::kBackspace));
      return Parse::kDone;
    case '\t':
      out.push_back(PcKeyPress::Key(PcKey::kTab));
      return Parse::kDone;
    case 0x00:  // Ctrl+2 (Ctrl+@, Ctrl+space)
      out.push_back(PcKeyPress::Character('2', PcModifiers{false, true, false}));
      return Parse::kDone;
    default:
      break;
  }
  if (b >= 0x80) return DecodeUtf8(bytes, used, out);
  out.push_back(Typed(b));  // ASCII, and the control codes Ctrl+letter gives (Ctrl+C: ETX)
  return Parse::kDone;
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<PcKeyPress>& out) {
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

void KeyDecoder::Timeout(std::vector<PcKeyPress>& out) {
  if (held_ == "\x1b") {
    out.push_back(PcKeyPress::Key(PcKey::kEscape));
  } else if (held_ == "\x1b\x1b") {
    out.push_back(PcKeyPress::Key(PcKey::kEscape));
    out.push_back(PcKeyPress::Key(PcKey::kEscape));
  } else if (held_.size() == 2 && held_[0] == kEsc) {
    out.push_back(AltWith(static_cast<unsigned char>(held_[1])));  // Alt+[ or Alt+O
  }
  held_.clear();
}

}  // namespace vrz
