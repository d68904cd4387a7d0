/*
 * Turns one key press into what the BIOS makes of it: key words, a lock toggle, an Insert toggle
 * or a break, appended as KeyEvent values and not applied here. PressPcKey picks the path by the
 * kind of key: no key at all means a character, the keys up to kF12 take their code from a table,
 * and the others have rules of their own. A keypad key joins the cursor-key path once Num Lock and
 * Shift have been weighed. Nothing is remembered between calls, so the caller must pass the
 * current shift-state byte with each press.
 */
#include "pc/pc_keys.h"

#include <array>

#include "pc/cp437.h"
#include "pc/keyboard_data.h"

namespace vrz {

namespace {

// The scan codes of one key, a column for each modifier state. ExtendedCode chooses the column: F1
// with Ctrl reads 0x5E.
struct Codes {
  uint8_t plain, shift, ctrl, alt;
};

// Indexed by PcKey.
constexpr std::array<Codes, 22> kExtendedCodes = {{
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x53, 0x93, 0xA3},  // Del
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},  // F2
    {0x3D, 0x56, 0x60, 0x6A},  // F3
    {0x3E, 0x57, 0x61, 0x6B},  // F4
    {0x3F, 0x58, 0x62, 0x6C},  // F5
    {0x40, 0x59, 0x63, 0x6D},  // F6
    {0x41, 0x5A, 0x64, 0x6E},  // F7
    {0x42, 0x5B, 0x65, 0x6F},  // F8
    {0x43, 0x5C, 0x66, 0x70},  // F9
    {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
}};
// Catches a key added before kF12 without a row of its own. It cannot see rows in the wrong order,
// so those have to follow PcKey by hand.
static_assert(kExtendedCodes.size() == static_cast<size_t>(PcKey::kF12) + 1);

// The letter keys by their place on the QWERTY keyboard, 'a' first.
constexpr std::array<uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The letters of CP437 beyond ASCII that have both cases in it: lower, upper.
constexpr std::array<std::array<uint8_t, 2>, 8> kCp437CasePairs = {{
    {0x87, 0x80},  // ç Ç
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
}};

// A CP437 letter in the case asked for; any other byte as it is.
uint8_t InCase(uint8_t c, bool upper) {
  if (c >= 'a' && c <= 'z') return upper ? static_cast<uint8_t>(c - 'a' + 'A') : c;
  if (c >= 'A' && c <= 'Z') return upper ? c : static_cast<uint8_t>(c - 'A' + 'a');
  for (const auto& [lower, capital] : kCp437CasePairs) {
    // Both bytes of a pair are matched, so a letter already in the wanted case comes back
    // unchanged: with `upper`, 0x82 and 0x90 both give 0x90.
    if (c == lower || c == capital) return upper ? capital : lower;
  }
  // Also reached by accented letters that have one case only in CP437, such as 0x85 (à), which
  // therefore stay small under Caps Lock.
  return c;
}

// The Ins key going down: toggles Insert once however long it is held.
void PressInsert(bool repeat, std::vector<KeyEvent>& out) {
  if (!repeat) out.push_back(KeyEvent::Insert());
}

// Ins without Ctrl or Alt goes out as an event of its own, because it changes the Insert state
// besides queuing a word. Shift does not matter to that choice.
void PressCursorKey(PcKey key, PcModifiers modifiers, bool repeat, std::vector<KeyEvent>& out) {
  if (key == PcKey::kInsert && !modifiers.alt && !modifiers.ctrl) {
    PressInsert(repeat, out);
  } else {
    out.push_back(KeyEvent::Extended(ExtendedCode(key, modifiers)));
  }
}

// `legend` is the digit or point on the keycap. The cursor key that shares the keycap is looked up
// from it.
void PressKeypadKey(char legend, const PcKeyPress& press, uint8_t shiftState,
                    std::vector<KeyEvent>& out) {
  const PcModifiers& m = press.modifiers;
  if (m.alt) return;
  const std::optional<PcKey> cursor = KeypadCursorKey(legend);
  if (m.ctrl) {
    // The 5 has no cursor key to look up, so its Ctrl code is supplied here: Ctrl with 4 gives
    // 0x73, as Ctrl+Left does, and Ctrl with 5 gives 0x8F.
    out.push_back(KeyEvent::Extended(cursor ? ExtendedCode(*cursor, m) : pc_scan::kCtrlKeypad5));
    return;
  }
  const bool numLock = (shiftState & KeyboardData::kNumLock) != 0;
  // The digit is typed when exactly one of Num Lock and Shift is on. With Num Lock on, 7 types a
  // digit and Shift+7 is Home; with it off, the two change places.
  if (numLock != m.shift) {
    out.push_back(KeyEvent::Character(static_cast<uint8_t>(legend)));
  } else if (cursor) {  // nothing for the 5
    // Shift was used up by the test above, and Ctrl and Alt have returned by now, so the 0 key
    // always takes the Insert path, where its repeats are dropped.
    PressCursorKey(*cursor, PcModifiers{}, press.repeat, out);
  }
}

// Serves the keys after kF12. Enter, Backspace, Tab and Esc do not look at `repeat`, so holding
// one down queues its word again with each repetition.
void PressOwnKey(PcKey key, const PcKeyPress& press, uint8_t shiftState,
                 std::vector<KeyEvent>& out) {
  const PcModifiers& m = press.modifiers;
  switch (key) {
    case PcKey::kEnter:
      out.push_back(m.alt    ? KeyEvent::Extended(pc_scan::kAltEnter)
                    : m.ctrl ? KeyEvent::Character(10)
                             : KeyEvent::Character(13));
      return;
    case PcKey::kBackspace:
      out.push_back(m.alt    ? KeyEvent::Extended(pc_scan::kAltBackspace)
                    : m.ctrl ? KeyEvent::Character(0x7F)
                             : KeyEvent::Character(8));
      return;
    case PcKey::kTab:
      out.push_back(m.alt     ? KeyEvent::Extended(pc_scan::kAltTab)
                    : m.ctrl  ? KeyEvent::Extended(pc_scan::kCtrlTab)
                    : m.shift ? KeyEvent::Extended(pc_scan::kShiftTab)
                              : KeyEvent::Character(9));
      return;
    case PcKey::kEscape:
      out.push_back(KeyEvent::Character(27));
      return;
    case PcKey::kCapsLock:
    case PcKey::kNumLock:
    case PcKey::kScrollLock:
      // Without this test a lock key held down would flip its state with each repetition and end
      // in either one.
      if (!press.repeat) {
        out.push_back(KeyEvent::ToggleShift(key == PcKey::kCapsLock  ? KeyboardData::kCapsLock
                                            : key == PcKey::kNumLock ? KeyboardData::kNumLock
                                                                     : KeyboardData::kScrollLock));
      }
      return;
    case PcKey::kPause:
      if (m.ctrl) out.push_back(KeyEvent::Break());
      return;
    default:
      break;
  }
  // The range test and the subtraction need kKeypad0 to kKeypad9 to stand in unbroken order in
  // PcKey: kKeypad7 lies 7 after kKeypad0 and so gets the legend '7'.
  if (key >= PcKey::kKeypad0 && key <= PcKey::kKeypad9) {
    const int digit = static_cast<int>(key) - static_cast<int>(PcKey::kKeypad0);
    PressKeypadKey(static_cast<char>('0' + digit), press, shiftState, out);
  } else if (key == PcKey::kKeypadPoint) {
    PressKeypadKey('.', press, shiftState, out);
  }
}

// Ctrl with the key of a character that is no letter: the few that have a
// control code on a PC; 0 for none.
uint8_t CtrlCode(char32_t c) {
  // Both characters of a keycap are listed, since a press may name its key by either one: '6' and
  // '^' both give 0x1E.
  switch (c) {
    case '[': case '{': return 0x1B;
    case '\\': case '|': return 0x1C;
    case ']': case '}': return 0x1D;
    case '6': case '^': return 0x1E;
    case '-': case '_': return 0x1F;
    default: return 0;
  }
}

// Goes through the modifiers from the strongest down, and each branch returns. Only a character
// with neither Ctrl nor Alt reaches the CP437 conversion at the end.
void PressCharacter(const PcKeyPress& press, uint8_t shiftState, std::vector<KeyEvent>& out) {
  const PcModifiers& m = press.modifiers;
  const char32_t c = press.character;
  // Bit 0x20 folds capitals onto small letters: 'C' (0x43) becomes 'c' (0x63). The neighbours stay
  // outside the range, '@' becoming 0x60 and '[' becoming 0x7B.
  const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  if (m.ctrl && m.alt) return;
  if (m.alt) {
    // AltCode has nothing for the space, hence its own branch. The check against 0x80 must come
    // before the narrowing to a byte, or U+0161 would pass for 'a' (0x61).
    if (c == ' ') {
      out.push_back(KeyEvent::Character(' '));
    } else if (const uint8_t scan = c < 0x80 ? AltCode(static_cast<uint8_t>(c)) : 0; scan != 0) {
      out.push_back(KeyEvent::Extended(scan));
    }
    return;
  }
  if (m.ctrl) {
    if (letter) {
      // The low five bits are the letter's place in the alphabet in either case: 'C' and 'c' both
      // give 3, which is the break, and 'M' gives 13.
      const auto control = static_cast<uint8_t>(c & 0x1F);
      out.push_back(control == 3 ? KeyEvent::Break() : KeyEvent::Character(control));
    } else if (c == '2' || c == '@') {
      out.push_back(KeyEvent::Extended(pc_scan::kCtrlAt));
    } else if (c == ' ') {
      out.push_back(KeyEvent::Character(' '));
    } else if (const uint8_t control = CtrlCode(c); control != 0) {
      out.push_back(KeyEvent::Character(control));
    }
    return;
  }
  // A Ctrl+C that arrives as the finished control character, without the Ctrl flag, ends in the
  // same break as the one above.
  if (c == 3) {
    out.push_back(KeyEvent::Break());
    return;
  }
  // Control characters skip the Unicode lookup and keep their value, so a Tab that arrives as text
  // is still 9.
  if (c < 0x20 || c == 0x7F) {
    out.push_back(KeyEvent::Character(static_cast<uint8_t>(c)));
    return;
  }
  const int byte = Cp437FromUnicode(c);
  if (byte < 0) return;
  auto typed = static_cast<uint8_t>(byte);
  if (press.letterCaseFromLocks) {
    const bool capsLock = (shiftState & KeyboardData::kCapsLock) != 0;
    // Caps Lock and Shift cancel out: with both on, 'a' and 'A' alike come out as 'a', whatever
    // case the layout typed. Digits and punctuation pass through InCase unchanged.
    typed = InCase(typed, capsLock != m.shift);
  }
  out.push_back(KeyEvent::Character(typed));
}

}  // namespace

// The comparison with kF12 rests on the order of PcKey: the keys up to it have a row in
// kExtendedCodes, and those after it must not be sent to that table.
void PressPcKey(const PcKeyPress& press, uint8_t shiftState, std::vector<KeyEvent>& out) {
  if (!press.key) {
    PressCharacter(press, shiftState, out);
  } else if (*press.key <= PcKey::kF12) {
    PressCursorKey(*press.key, press.modifiers, press.repeat, out);
  } else {
    PressOwnKey(*press.key, press, shiftState, out);
  }
}

// The list is empty when the press does nothing, as with Alt and a keypad digit.
std::vector<KeyEvent> PressPcKey(const PcKeyPress& press, uint8_t shiftState) {
  std::vector<KeyEvent> out;
  PressPcKey(press, shiftState, out);
  return out;
}

// A capital is a byte that changes when put in small letters: É (0x90) becomes 0x82. A character
// that CP437 lacks is never one.
bool IsCapitalLetter(char32_t character) {
  const int byte = Cp437FromUnicode(character);
  return byte >= 0 && byte != InCase(static_cast<uint8_t>(byte), false);
}

std::optional<PcKey> KeypadKey(char legend) {
  if (legend >= '0' && legend <= '9') {
    return static_cast<PcKey>(static_cast<int>(PcKey::kKeypad0) + (legend - '0'));
  }
  if (legend == '.') return PcKey::kKeypadPoint;
  return std::nullopt;
}

// `key` must not lie past kF12, since it indexes the table directly. The order of the tests ranks
// the modifiers: F1 with Ctrl and Shift gives the Ctrl code, 0x5E.
uint8_t ExtendedCode(PcKey key, PcModifiers modifiers) {
  const Codes& codes = kExtendedCodes[static_cast<size_t>(key)];
  if (modifiers.alt) return codes.alt;
  if (modifiers.ctrl) return codes.ctrl;
  if (modifiers.shift) return codes.shift;
  return codes.plain;
}

std::optional<PcKey> KeypadCursorKey(char legend) {
  switch (legend) {
    case '7': return PcKey::kHome;
    case '8': return PcKey::kUp;
    case '9': return PcKey::kPageUp;
    case '4': return PcKey::kLeft;
    case '6': return PcKey::kRight;
    case '1': return PcKey::kEnd;
    case '2': return PcKey::kDown;
    case '3': return PcKey::kPageDown;
    case '0': return PcKey::kInsert;
    case '.': return PcKey::kDelete;
    default: return std::nullopt;
  }
}

uint8_t AltCode(uint8_t c) {
  if (c >= 'a' && c <= 'z') return kLetterScan[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetterScan[c - 'A'];
  // The codes of the digit row run on from 0x78, so '3' gives 0x7A, the same as '#' below. The 0
  // key follows the 9 and is listed apart, with 0x81.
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

}  // namespace vrz
