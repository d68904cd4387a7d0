#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/pc_keys.h"

namespace vrz {

// One key going down or up, as Windows reports it to a console
// (KEY_EVENT_RECORD) or a window (WM_KEYDOWN and its kin): the virtual key,
// the PC scan code with its extended flag, and the modifiers held.
struct WindowsKey {
  bool down = true;
  bool repeat = false;  // held down: the keyboard's own repetition
  uint16_t virtualKey = 0;
  uint8_t scanCode = 0;
  bool extended = false;  // the cursor block and the right-hand keys, not the keypad
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// A window's key message (WM_KEYDOWN, WM_SYSKEYDOWN, WM_KEYUP, WM_SYSKEYUP:
// its virtual key and its flags word) with the modifiers held as
// GetKeyState says.
WindowsKey WindowMessageKey(bool down, uint64_t virtualKey, int64_t flags, bool shift, bool ctrl,
                            bool alt);

// The PC key events of a key that types no character of its own on a PC
// (cursor and function keys, the keypad, Alt+key, the modifiers and locks,
// Ctrl+Break), given the program's first shift-state byte: as with the
// BIOS, its Num Lock decides the keypad, whatever Windows's own Num Lock
// is. Nothing when the key types a character instead: its character comes
// through MapWindowsCharacter (from the console's event or WM_CHAR).
// `handled` says whether the key was taken here (the character Windows
// would make of it must then be dropped).
std::vector<KeyEvent> MapWindowsKey(const WindowsKey& key, uint8_t shiftState, bool& handled);

// The PC key events of a character typed (UTF-16): a letter takes its case
// from the program's Caps Lock reversed by Shift, as the BIOS gave it;
// Ctrl+C is the break; what CP437 lacks is dropped.
std::vector<KeyEvent> MapWindowsCharacter(char16_t character, uint8_t shiftState);

// The program's lock states from the keyboard's (when the front end opens).
std::vector<KeyEvent> LockStateEvents(bool capsLock, bool numLock, bool scrollLock);

}  // namespace vrz
