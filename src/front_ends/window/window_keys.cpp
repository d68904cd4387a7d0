#include "front_ends/window/window_keys.h"

#include <SDL.h>

#include <cstring>
#include <optional>
#include <string_view>

#include "pc/cp437.h"

namespace vrz {

namespace {

PcModifiers ModifiersOf(uint16_t mod) {
  // AltGr (SDL's mode key) types characters; it is no Alt combination.
  const bool altGr = (mod & KMOD_MODE) != 0;
  return PcModifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0,
                     (mod & KMOD_ALT) != 0 && !altGr};
}

// The legend a keypad key types with Num Lock on; 0 for other keys.
char KeypadLegend(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_0: return '0';
    case SDL_SCANCODE_KP_1: return '1';
    case SDL_SCANCODE_KP_2: return '2';
    case SDL_SCANCODE_KP_3: return '3';
    case SDL_SCANCODE_KP_4: return '4';
    case SDL_SCANCODE_KP_5: return '5';
    case SDL_SCANCODE_KP_6: return '6';
    case SDL_SCANCODE_KP_7: return '7';
    case SDL_SCANCODE_KP_8: return '8';
    case SDL_SCANCODE_KP_9: return '9';
    case SDL_SCANCODE_KP_PERIOD: return '.';
    default: return 0;
  }
}

// The keys of their own, the locks, the grey cursor block and the function
// keys, by SDL's key code.
std::optional<PcKey> NamedKey(SDL_Keycode sym) {
  static_assert(SDLK_F12 - SDLK_F1 ==
                static_cast<int>(PcKey::kF12) - static_cast<int>(PcKey::kF1));
  if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (sym - SDLK_F1));
  }
  switch (sym) {
    case SDLK_HOME: return PcKey::kHome;
    case SDLK_UP: return PcKey::kUp;
    case SDLK_PAGEUP: return PcKey::kPageUp;
    case SDLK_LEFT: return PcKey::kLeft;
    case SDLK_RIGHT: return PcKey::kRight;
    case SDLK_END: return PcKey::kEnd;
    case SDLK_DOWN: return PcKey::kDown;
    case SDLK_PAGEDOWN: return PcKey::kPageDown;
    case SDLK_INSERT: return PcKey::kInsert;
    case SDLK_DELETE: return PcKey::kDelete;
    case SDLK_RETURN:
    case SDLK_RETURN2: return PcKey::kEnter;
    case SDLK_BACKSPACE: return PcKey::kBackspace;
    case SDLK_TAB: return PcKey::kTab;
    case SDLK_ESCAPE: return PcKey::kEscape;
    case SDLK_CAPSLOCK: return PcKey::kCapsLock;
    case SDLK_NUMLOCKCLEAR: return PcKey::kNumLock;
    case SDLK_SCROLLLOCK: return PcKey::kScrollLock;
    case SDLK_PAUSE:
    case SDLK_CANCEL: return PcKey::kPause;
    default: return std::nullopt;
  }
}

// The PC key press of an SDL key going down, if the PC gives it without the
// layout's text: its own keys, and the keys of characters with Ctrl or Alt
// (SDL names those by their US-layout character). Printable characters
// otherwise come through text input, so that the desktop's layout and dead
// keys apply.
std::optional<PcKeyPress> PressOf(const WindowKey& key) {
  const PcModifiers modifiers = ModifiersOf(key.mod);
  const auto scancode = static_cast<SDL_Scancode>(key.scancode);
  std::optional<PcKey> pcKey = KeypadKey(KeypadLegend(scancode));
  if (!pcKey && scancode == SDL_SCANCODE_PAUSE) pcKey = PcKey::kPause;
  if (!pcKey && scancode == SDL_SCANCODE_KP_ENTER) pcKey = PcKey::kEnter;
  if (!pcKey) pcKey = NamedKey(key.sym);
  if (pcKey) return PcKeyPress::Key(*pcKey, modifiers, key.repeat);
  if ((modifiers.ctrl || modifiers.alt) && key.sym >= 0x20 && key.sym < 0x7F) {
    return PcKeyPress::Character(static_cast<char32_t>(key.sym), modifiers);
  }
  return std::nullopt;
}

// Whether the key press behind a text gave a PC key already (Alt+letter, a
// keypad digit), so that its text must not type it again.
bool KeyDownGivesKey(const WindowKey& key, uint8_t shiftState) {
  WindowKey press = key;
  press.repeat = false;  // a repeated Ins gives no key, but still types no "0"
  const std::optional<PcKeyPress> pcPress = PressOf(press);
  return pcPress && !PressPcKey(*pcPress, shiftState).empty();
}

// A key that types a letter (SDL names such keys by their lower-case letter);
// 0 when the text came with no key press known.
bool IsLetterKey(int32_t sym) {
  return sym == 0 || (sym >= SDLK_a && sym <= SDLK_z) ||
         (sym >= 0xE0 && sym <= 0xFE && sym != 0xF7);
}

void MapText(const WindowKey& key, uint8_t shiftState, std::vector<KeyEvent>& out) {
  if (key.sym != 0 && KeyDownGivesKey(key, shiftState)) return;
  // With Ctrl or Alt held the key press alone says what the PC gives.
  const PcModifiers modifiers = ModifiersOf(key.mod);
  if (modifiers.ctrl || modifiers.alt) return;
  const std::string_view text(key.text.data(), strnlen(key.text.data(), key.text.size()));
  ForEachUtf8Character(
      text,
      [&](char32_t c) {
        PcKeyPress press = PcKeyPress::Character(c, PcModifiers{modifiers.shift, false, false});
        // A letter's case is the PC's: Shift reverses the PC's own Caps
        // Lock, whatever lock the desktop applied.
        press.letterCaseFromLocks = IsLetterKey(key.sym);
        PressPcKey(press, shiftState, out);
      },
      [] {});  // a malformed piece types nothing
}

void MapHeldKeys(uint16_t mod, std::vector<KeyEvent>& out) {
  out.push_back(KeyEvent::SetShift(KeyboardData::kLeftShift, (mod & KMOD_LSHIFT) != 0));
  out.push_back(KeyEvent::SetShift(KeyboardData::kRightShift, (mod & KMOD_RSHIFT) != 0));
  out.push_back(KeyEvent::SetShift(KeyboardData::kCtrl, (mod & KMOD_CTRL) != 0));
  out.push_back(KeyEvent::SetShift(KeyboardData::kAlt, (mod & KMOD_ALT) != 0));
}

}  // namespace

std::vector<KeyEvent> MapWindowKey(const WindowKey& key, uint8_t shiftState) {
  std::vector<KeyEvent> out;
  switch (key.type) {
    case WindowKey::Type::kDown:
      MapHeldKeys(key.mod, out);
      if (const std::optional<PcKeyPress> press = PressOf(key)) PressPcKey(*press, shiftState, out);
      break;
    case WindowKey::Type::kUp:
      MapHeldKeys(key.mod, out);
      break;
    case WindowKey::Type::kText:
      MapText(key, shiftState, out);
      break;
    case WindowKey::Type::kLockState:
      out.push_back(KeyEvent::SetShift(KeyboardData::kCapsLock, (key.mod & KMOD_CAPS) != 0));
      out.push_back(KeyEvent::SetShift(KeyboardData::kNumLock, (key.mod & KMOD_NUM) != 0));
      break;
    case WindowKey::Type::kFocusLost:
      out.push_back(KeyEvent::SetShift(KeyboardData::kHeldKeys, false));
      break;
  }
  return out;
}

}  // namespace vrz
