#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/keyboard_data.h"

namespace vrz {

// One keyboard event of the window, as the window's thread took it from SDL.
// Text carries the fields of the key press that typed it, so that a press
// already delivered as a PC key (Alt+letter, a keypad digit) is not typed
// twice.
struct WindowKey {
  enum class Type : uint8_t {
    kDown,       // SDL_KEYDOWN (repeats included)
    kUp,         // SDL_KEYUP
    kText,       // SDL_TEXTINPUT, UTF-8
    kLockState,  // the keyboard's lock states when the window opened (mod only)
    kFocusLost,  // the window lost the keyboard: no key is held any more
  };
  Type type = Type::kDown;
  int32_t sym = 0;       // SDL_Keycode
  int32_t scancode = 0;  // SDL_Scancode
  uint16_t mod = 0;      // SDL_Keymod after the event
  bool repeat = false;
  std::array<char, 32> text{};  // NUL-terminated UTF-8 (kText)
};

// What one window event does to the PC's keyboard data.
struct KeyAction {
  enum class Kind : uint8_t {
    kKey,          // queue (character, scan): a character is (c, 0), an extended key (0, scan)
    kInsert,       // the Ins key: toggles Insert and queues 0, 0x52
    kToggleShift,  // a lock key went down
    kSetShift,     // held keys (Shift, Ctrl, Alt) or lock states read from the keyboard
    kBreak,        // Ctrl+C, Ctrl+Pause
  };
  Kind kind = Kind::kKey;
  uint8_t character = 0;
  uint8_t scan = 0;
  uint8_t mask = 0;
  bool on = false;
  bool operator==(const KeyAction&) const = default;
};

// The PC keys and shift-state changes of one window event, given the first
// shift-state byte the program's keyboard data holds now: as with the BIOS,
// its Num Lock decides the keypad and its Caps Lock (reversed by Shift) the
// case of typed letters, whatever the desktop's own lock states are.
std::vector<KeyAction> MapWindowKey(const WindowKey& key, uint8_t shiftState);

void ApplyKeyActions(const std::vector<KeyAction>& actions, KeyboardData& keyboard);

}  // namespace vrz
