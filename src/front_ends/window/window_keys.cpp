#include "front_ends/window/window_keys.h"

#include <SDL.h>

#include <cstring>
#include <string_view>

#include "pc/cp437.h"

namespace vrz {

namespace {

using Kind = KeyAction::Kind;

KeyAction Character(uint8_t c) { return KeyAction{Kind::kKey, c, 0, 0, false}; }
KeyAction Extended(uint8_t scan) { return KeyAction{Kind::kKey, 0, scan, 0, false}; }
KeyAction Insert() { return KeyAction{Kind::kInsert}; }
KeyAction Toggle(uint8_t mask) { return KeyAction{Kind::kToggleShift, 0, 0, mask, false}; }
KeyAction Set(uint8_t mask, bool on) { return KeyAction{Kind::kSetShift, 0, 0, mask, on}; }
KeyAction Break() { return KeyAction{Kind::kBreak}; }

// PC scan codes of the letters, by their place on the QWERTY keyboard.
constexpr uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

struct Modifiers {
  bool shift, ctrl, alt;
};

Modifiers ModifiersOf(uint16_t mod) {
  // AltGr (SDL's mode key) types characters; it is no Alt combination.
  const bool altGr = (mod & KMOD_MODE) != 0;
  return Modifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0,
                   (mod & KMOD_ALT) != 0 && !altGr};
}

// The grey cursor block: plain, Ctrl and Alt second bytes (0: none).
struct CursorKey {
  SDL_Keycode sym;
  uint8_t plain, ctrl, alt;
};
constexpr CursorKey kCursorKeys[] = {
    {SDLK_HOME, 0x47, 0x77, 0x97},     {SDLK_UP, 0x48, 0x8D, 0x98},
    {SDLK_PAGEUP, 0x49, 0x84, 0x99},   {SDLK_LEFT, 0x4B, 0x73, 0x9B},
    {SDLK_RIGHT, 0x4D, 0x74, 0x9D},    {SDLK_END, 0x4F, 0x75, 0x9F},
    {SDLK_DOWN, 0x50, 0x91, 0xA0},     {SDLK_PAGEDOWN, 0x51, 0x76, 0xA1},
    {SDLK_DELETE, 0x53, 0x93, 0xA3},
};

uint8_t CursorCode(const CursorKey& key, const Modifiers& m) {
  if (m.alt && key.alt != 0) return key.alt;
  if (m.ctrl && key.ctrl != 0) return key.ctrl;
  return key.plain;
}

// The keypad with Num Lock off: the cursor block's codes (0 for the 5).
uint8_t KeypadCursorScan(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    default: return 0;
  }
}

int KeypadDigit(SDL_Scancode scancode) {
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
    default: return -1;
  }
}

uint8_t FunctionKeyScan(SDL_Keycode sym, const Modifiers& m) {
  int index;
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    index = sym - SDLK_F1;
    if (m.alt) return static_cast<uint8_t>(0x68 + index);
    if (m.ctrl) return static_cast<uint8_t>(0x5E + index);
    if (m.shift) return static_cast<uint8_t>(0x54 + index);
    return static_cast<uint8_t>(0x3B + index);
  }
  if (sym == SDLK_F11 || sym == SDLK_F12) {
    index = sym - SDLK_F11;
    if (m.alt) return static_cast<uint8_t>(0x8B + index);
    if (m.ctrl) return static_cast<uint8_t>(0x89 + index);
    if (m.shift) return static_cast<uint8_t>(0x87 + index);
    return static_cast<uint8_t>(0x85 + index);
  }
  return 0;
}

// The PC key a key press gives, if any. Printable characters come through
// text input instead, so that the desktop's layout and dead keys apply.
void MapKeyDown(const WindowKey& key, uint8_t shiftState, std::vector<KeyAction>& out) {
  const Modifiers m = ModifiersOf(key.mod);
  const SDL_Keycode sym = key.sym;
  const auto scancode = static_cast<SDL_Scancode>(key.scancode);

  // Locks toggle once per press; the keyboard does not repeat them.
  switch (sym) {
    case SDLK_CAPSLOCK:
      if (!key.repeat) out.push_back(Toggle(KeyboardData::kCapsLock));
      return;
    case SDLK_NUMLOCKCLEAR:
      if (!key.repeat) out.push_back(Toggle(KeyboardData::kNumLock));
      return;
    case SDLK_SCROLLLOCK:
      if (!key.repeat) out.push_back(Toggle(KeyboardData::kScrollLock));
      return;
    default:
      break;
  }
  if (m.ctrl && (scancode == SDL_SCANCODE_PAUSE || sym == SDLK_PAUSE || sym == SDLK_CANCEL)) {
    out.push_back(Break());
    return;
  }

  // Keypad: digits while Num Lock is on (Shift reverses it), else cursor keys.
  const int digit = KeypadDigit(scancode);
  if (digit >= 0) {
    const bool numbers = ((shiftState & KeyboardData::kNumLock) != 0) != m.shift;
    if (numbers) {
      out.push_back(Character(static_cast<uint8_t>(digit)));
    } else if (scancode == SDL_SCANCODE_KP_0) {
      // Held down, the Ins key toggles only once.
      if (!key.repeat) out.push_back(Insert());
    } else if (const uint8_t cursorScan = KeypadCursorScan(scancode); cursorScan != 0) {
      out.push_back(Extended(cursorScan));
    }
    return;
  }
  if (scancode == SDL_SCANCODE_KP_ENTER || sym == SDLK_RETURN || sym == SDLK_RETURN2) {
    out.push_back(Character(m.ctrl ? 10 : 13));
    return;
  }

  if (sym == SDLK_INSERT) {
    if (m.alt) {
      out.push_back(Extended(0xA2));
    } else if (m.ctrl) {
      out.push_back(Extended(0x92));
    } else if (!key.repeat) {
      out.push_back(Insert());
    }
    return;
  }
  for (const CursorKey& cursor : kCursorKeys) {
    if (cursor.sym == sym) {
      out.push_back(Extended(CursorCode(cursor, m)));
      return;
    }
  }
  if (const uint8_t scan = FunctionKeyScan(sym, m); scan != 0) {
    out.push_back(Extended(scan));
    return;
  }

  switch (sym) {
    case SDLK_BACKSPACE:
      out.push_back(Character(m.ctrl ? 0x7F : 8));
      return;
    case SDLK_ESCAPE:
      out.push_back(Character(27));
      return;
    case SDLK_TAB:
      out.push_back(m.shift ? Extended(0x0F) : Character(9));
      return;
    default:
      break;
  }

  if (sym >= SDLK_a && sym <= SDLK_z) {
    const int letter = sym - SDLK_a;
    if (m.ctrl && !m.alt) {
      if (sym == SDLK_c) {
        out.push_back(Break());
      } else {
        out.push_back(Character(static_cast<uint8_t>(letter + 1)));
      }
    } else if (m.alt && !m.ctrl) {
      out.push_back(Extended(kLetterScan[letter]));
    }
    return;
  }
  if (m.alt && !m.ctrl) {
    if (sym >= SDLK_1 && sym <= SDLK_9) {
      out.push_back(Extended(static_cast<uint8_t>(0x78 + (sym - SDLK_1))));
    } else if (sym == SDLK_0) {
      out.push_back(Extended(0x81));
    } else if (sym == SDLK_MINUS) {
      out.push_back(Extended(0x82));
    } else if (sym == SDLK_EQUALS) {
      out.push_back(Extended(0x83));
    }
  }
}

bool KeyDownGivesKey(const WindowKey& key, uint8_t shiftState) {
  WindowKey press = key;
  press.repeat = false;  // a repeated Ins gives no key, but still types no "0"
  std::vector<KeyAction> actions;
  MapKeyDown(press, shiftState, actions);
  return !actions.empty();
}

// Decodes UTF-8; a malformed sequence ends the text.
template <typename Visit>
void ForEachCodePoint(std::string_view text, Visit visit) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length;
    char32_t c;
    if (lead < 0x80) {
      length = 1, c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, c = lead & 0x07;
    } else {
      return;
    }
    if (i + static_cast<size_t>(length) > text.size()) return;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) return;
      c = c << 6 | (next & 0x3F);
    }
    visit(c);
    i += static_cast<size_t>(length);
  }
}

char32_t OtherCase(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  return c;
}

bool IsUpper(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE); }

// A key that types a letter (SDL names such keys by their lower-case letter);
// 0 when the text came with no key press known.
bool IsLetterKey(int32_t sym) {
  return sym == 0 || (sym >= SDLK_a && sym <= SDLK_z) ||
         (sym >= 0xE0 && sym <= 0xFE && sym != 0xF7);
}

void MapText(const WindowKey& key, uint8_t shiftState, std::vector<KeyAction>& out) {
  if (key.sym != 0 && KeyDownGivesKey(key, shiftState)) return;
  // A letter's case is the PC's: Shift reverses the PC's own Caps Lock,
  // whatever lock the desktop applied (the program forces Caps Lock off in
  // its fields; the lock light may say otherwise).
  const bool upper = ((key.mod & KMOD_SHIFT) != 0) != ((shiftState & KeyboardData::kCapsLock) != 0);
  const std::string_view text(key.text.data(), strnlen(key.text.data(), key.text.size()));
  ForEachCodePoint(text, [&](char32_t c) {
    int byte = Cp437FromUnicode(c);
    const char32_t other = OtherCase(c);
    if (other != c && IsLetterKey(key.sym) && IsUpper(c) != upper) {
      if (const int swapped = Cp437FromUnicode(other); swapped >= 0) byte = swapped;
    }
    if (byte >= 0) out.push_back(Character(static_cast<uint8_t>(byte)));
  });
}

void MapHeldKeys(uint16_t mod, std::vector<KeyAction>& out) {
  out.push_back(Set(KeyboardData::kLeftShift, (mod & KMOD_LSHIFT) != 0));
  out.push_back(Set(KeyboardData::kRightShift, (mod & KMOD_RSHIFT) != 0));
  out.push_back(Set(KeyboardData::kCtrl, (mod & KMOD_CTRL) != 0));
  out.push_back(Set(KeyboardData::kAlt, (mod & KMOD_ALT) != 0));
}

}  // namespace

std::vector<KeyAction> MapWindowKey(const WindowKey& key, uint8_t shiftState) {
  std::vector<KeyAction> out;
  switch (key.type) {
    case WindowKey::Type::kDown:
      MapHeldKeys(key.mod, out);
      MapKeyDown(key, shiftState, out);
      break;
    case WindowKey::Type::kUp:
      MapHeldKeys(key.mod, out);
      break;
    case WindowKey::Type::kText:
      MapText(key, shiftState, out);
      break;
    case WindowKey::Type::kLockState:
      out.push_back(Set(KeyboardData::kCapsLock, (key.mod & KMOD_CAPS) != 0));
      out.push_back(Set(KeyboardData::kNumLock, (key.mod & KMOD_NUM) != 0));
      break;
    case WindowKey::Type::kFocusLost:
      out.push_back(Set(KeyboardData::kHeldKeys, false));
      break;
  }
  return out;
}

void ApplyKeyActions(const std::vector<KeyAction>& actions, KeyboardData& keyboard) {
  for (const KeyAction& action : actions) {
    switch (action.kind) {
      case Kind::kKey:
        keyboard.PushKey(action.character, action.scan);  // a full buffer drops it
        break;
      case Kind::kInsert:
        keyboard.PressInsert();
        break;
      case Kind::kToggleShift:
        keyboard.ToggleShiftBits(action.mask);
        break;
      case Kind::kSetShift:
        keyboard.SetShiftBits(action.mask, action.on);
        break;
      case Kind::kBreak:
        keyboard.RequestBreak();
        break;
    }
  }
}

}  // namespace vrz
