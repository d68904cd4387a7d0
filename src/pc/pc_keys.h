#pragma once

#include <cstdint>
#include <optional>

namespace vrz {

// The PC keyboard as the BIOS reports it: the second bytes (scan codes) of
// the key words of keys that type no character, and what one key press does
// to the BIOS keyboard data. Every front end speaks this vocabulary.

// Keys of the cursor block and the function keys.
enum class PcKey : uint8_t {
  kHome, kUp, kPageUp, kLeft, kRight, kEnd, kDown, kPageDown, kInsert, kDelete,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
};

// The modifiers held with a key. Alt wins over Ctrl, Ctrl over Shift.
struct PcModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The scan code `key` gives with the modifiers held (Shift changes only the
// function keys).
uint8_t ExtendedCode(PcKey key, PcModifiers modifiers);

// The key of the keypad that types `legend` ('0'-'9', '.') with Num Lock on,
// as a cursor key with Num Lock off; none for the 5.
std::optional<PcKey> KeypadCursorKey(char legend);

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

}  // namespace vrz
