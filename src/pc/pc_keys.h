#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vrz {

// The PC keyboard as the BIOS reports it: the second bytes (scan codes) of
// the key words of keys that type no character, and what one key press does
// to the BIOS keyboard data. Every front end speaks this vocabulary.

// The keys of the PC keyboard that are no character of the layout: the
// grey cursor block and the function keys first (in the order of their
// codes' table), then the keys of their own, the keypad's keys that change
// with Num Lock, the locks and Pause.
enum class PcKey : uint8_t {
  kHome, kUp, kPageUp, kLeft, kRight, kEnd, kDown, kPageDown, kInsert, kDelete,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kEnter, kBackspace, kTab, kEscape,
  kKeypad0, kKeypad1, kKeypad2, kKeypad3, kKeypad4, kKeypad5, kKeypad6, kKeypad7, kKeypad8,
  kKeypad9, kKeypadPoint,
  kCapsLock, kNumLock, kScrollLock,
  kPause,  // with Ctrl, the break key
};

// The modifiers held with a key. Alt wins over Ctrl, Ctrl over Shift.
struct PcModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool operator==(const PcModifiers&) const = default;
};

// The scan code `key` gives with the modifiers held (Shift changes only the
// function keys).
uint8_t ExtendedCode(PcKey key, PcModifiers modifiers);

// The key of the keypad that types `legend` ('0'-'9', '.') with Num Lock on,
// as a cursor key with Num Lock off; none for the 5.
std::optional<PcKey> KeypadCursorKey(char legend);

// The keypad key whose legend is `legend` ('0'-'9', '.'); none for others.
std::optional<PcKey> KeypadKey(char legend);

// The scan code of Alt and the key typing the ASCII character `c` on a US
// layout (letters in either case, digits and punctuation); 0 when there is
// none (space, control codes).
uint8_t AltCode(uint8_t c);

// Scan codes of single keys with a modifier.
namespace pc_scan {
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kShiftTab = 0x0F;
inline constexpr uint8_t kCtrlTab = 0x94;
inline constexpr uint8_t kAltTab = 0xA5;
inline constexpr uint8_t kAltBackspace = 0x0E;
inline constexpr uint8_t kAltEnter = 0x1C;
inline constexpr uint8_t kCtrlAt = 0x03;  // Ctrl+2, the NUL character's key
inline constexpr uint8_t kCtrlKeypad5 = 0x8F;
}  // namespace pc_scan

// One thing the keyboard does to the BIOS keyboard data; applied by
// KeyboardData::Apply.
struct KeyEvent {
  enum class Kind : uint8_t {
    kKey,          // queue a key word: a character is (c, 0), an extended key (0, scan)
    kInsert,       // the Ins key going down: toggles Insert and queues 0, 0x52
    kToggleShift,  // a lock key went down
    kSetShift,     // held keys (Shift, Ctrl, Alt) or lock states read from the keyboard
    kBreak,        // Ctrl+C, Ctrl+Break
  };
  Kind kind = Kind::kKey;
  uint8_t character = 0;
  uint8_t scan = 0;
  uint8_t mask = 0;  // shift-state bits (kToggleShift, kSetShift)
  bool on = false;   // kSetShift

  static constexpr KeyEvent Character(uint8_t c) { return {Kind::kKey, c}; }
  static constexpr KeyEvent Extended(uint8_t scan) { return {Kind::kKey, 0, scan}; }
  static constexpr KeyEvent Insert() { return {Kind::kInsert}; }
  static constexpr KeyEvent ToggleShift(uint8_t mask) { return {Kind::kToggleShift, 0, 0, mask}; }
  static constexpr KeyEvent SetShift(uint8_t mask, bool on) {
    return {Kind::kSetShift, 0, 0, mask, on};
  }
  static constexpr KeyEvent Break() { return {Kind::kBreak}; }

  bool operator==(const KeyEvent&) const = default;
};

// One key going down, in the PC's terms: a key of its own (`key`), or else
// the character a key stands for (`character`, Unicode): the character a
// layout typed, or with Ctrl or Alt the US-layout character of the key
// pressed. Front ends only say which; PressPcKey is the BIOS's rule.
struct PcKeyPress {
  std::optional<PcKey> key;
  char32_t character = 0;
  PcModifiers modifiers;
  bool repeat = false;  // the keyboard's own repetition of a key held down
  // A letter takes its case from Caps Lock reversed by Shift, as the BIOS
  // gives it; false keeps the case the layout typed (a letter typed by a key
  // that is no letter key).
  bool letterCaseFromLocks = true;

  static PcKeyPress Key(PcKey key, PcModifiers modifiers = {}, bool repeat = false) {
    return {key, 0, modifiers, repeat};
  }
  static PcKeyPress Character(char32_t character, PcModifiers modifiers = {}) {
    return {std::nullopt, character, modifiers};
  }
  bool operator==(const PcKeyPress&) const = default;
};

// What the BIOS makes of one key press, given the first shift-state byte
// now (its Num Lock and Caps Lock, never the host's): the key words to queue,
// the lock toggles, the break. Appended to `out`, for KeyboardData::Apply.
//  - The cursor block and function keys: their code under Alt, else Ctrl,
//    else Shift (Shift changes only the function keys). Ins without Ctrl or
//    Alt toggles Insert and queues 0, 0x52 as it goes down; its typematic
//    repeats do nothing at all (the BIOS keeps an Ins-held bit and drops
//    them), whereas Ctrl+Ins and Alt+Ins repeat like other keys.
//  - The keypad: with Ctrl, the Ctrl codes of its cursor keys whatever Num
//    Lock says; with Alt nothing (the PC's Alt+digits character entry is
//    not made); else its digit when Num Lock is on, reversed by Shift, or
//    its cursor key unshifted.
//  - Enter (Ctrl: LF, Alt: 0x1C00), Backspace (Ctrl: DEL, Alt: 0x0E00), Tab
//    (Alt 0xA500, Ctrl 0x9400, Shift 0x0F00), Esc.
//  - Locks toggle on the press, never on a repeat; Ctrl+Pause is the break.
//  - A character: with Ctrl and Alt nothing (AltGr types through its text);
//    with Alt its Alt code, a space for the space bar, else nothing; with
//    Ctrl a letter's control code (Ctrl+C the break), Ctrl+2 0x0300, Ctrl+[
//    \ ] 6 - their control codes, else nothing; alone, in CP437 (nothing if
//    it has none), a letter in the case of Caps Lock reversed by Shift, the
//    control code ETX (Ctrl+C) as the break.
void PressPcKey(const PcKeyPress& press, uint8_t shiftState, std::vector<KeyEvent>& out);
// Whether a typed character is a capital letter the PC knows in both cases
// (A-Z, and the accented ones CP437 has as a pair, such as É).
bool IsCapitalLetter(char32_t character);
std::vector<KeyEvent> PressPcKey(const PcKeyPress& press, uint8_t shiftState);

}  // namespace vrz
