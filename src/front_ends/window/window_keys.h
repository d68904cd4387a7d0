#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/keyboard_data.h"
#include "pc/pc_keys.h"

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

// The PC key events of one window event, for KeyboardData::Apply, given the
// first shift-state byte the program's keyboard data holds now: as with the
// BIOS, its Num Lock decides the keypad and its Caps Lock (reversed by Shift)
// the case of typed letters, whatever the desktop's own lock states are.
std::vector<KeyEvent> MapWindowKey(const WindowKey& key, uint8_t shiftState);

}  // namespace vrz
