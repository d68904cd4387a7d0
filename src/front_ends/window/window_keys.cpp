#include "front_ends/window/window_keys.h"

#include <SDL.h>

#include <cstring>
#include <optional>
#include <string_view>

#include "pc/cp437.h"

namespace vrz {

namespace {

// One key going down, with what decides the PC key it gives.
struct KeyPress {
  SDL_Keycode sym;
  SDL_Scancode scancode;
  bool repeat;
  PcModifiers modifiers;
  uint8_t shiftState;  // the PC's first shift-state byte
};

PcModifiers ModifiersOf(uint16_t mod) {
  // AltGr (SDL's mode key) types characters; it is no Alt combination.
  const bool altGr = (mod & KMOD_MODE) != 0;
  return PcModifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0,
                     (mod & KMOD_ALT) != 0 && !altGr};
}

// Each mapper below claims the keys it knows (true), giving their PC keys if
// any; the first that claims a key decides it.

// Locks toggle once per press; the keyboard does not repeat them.
bool MapLockKey(const KeyPress& press, std::vector<KeyEvent>& out) {
  uint8_t lock;
  switch (press.sym) {
    case SDLK_CAPSLOCK: lock = KeyboardData::kCapsLock; break;
    case SDLK_NUMLOCKCLEAR: lock = KeyboardData::kNumLock; break;
    case SDLK_SCROLLLOCK: lock = KeyboardData::kScrollLock; break;
    default: return false;
  }
  if (!press.repeat) out.push_back(KeyEvent::ToggleShift(lock));
  return true;
}

bool MapBreakKey(const KeyPress& press, std::vector<KeyEvent>& out) {
  if (!press.modifiers.ctrl) return false;
  if (press.scancode != SDL_SCANCODE_PAUSE && press.sym != SDLK_PAUSE &&
      press.sym != SDLK_CANCEL) {
    return false;
  }
  out.push_back(KeyEvent::Break());
  return true;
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

// The Ins key: toggles Insert once however long it is held; with Ctrl or
// Alt it is an extended key like the others.
void MapInsert(const KeyPress& press, PcModifiers modifiers, std::vector<KeyEvent>& out) {
  if (modifiers.alt || modifiers.ctrl) {
    out.push_back(KeyEvent::Extended(ExtendedCode(PcKey::kInsert, modifiers)));
  } else if (!press.repeat) {
    out.push_back(KeyEvent::Insert());
  }
}

// The keypad: digits while the PC's Num Lock is on (Shift reverses it),
// else the cursor block's keys, whatever modifier is held.
bool MapKeypadKey(const KeyPress& press, std::vector<KeyEvent>& out) {
  const char legend = KeypadLegend(press.scancode);
  if (legend == 0) return false;
  const bool numbers = ((press.shiftState & KeyboardData::kNumLock) != 0) != press.modifiers.shift;
  if (numbers) {
    out.push_back(KeyEvent::Character(static_cast<uint8_t>(legend)));
    return true;
  }
  const std::optional<PcKey> cursor = KeypadCursorKey(legend);  // none for the 5
  if (!cursor) return true;
  if (*cursor == PcKey::kInsert) {
    MapInsert(press, PcModifiers{}, out);
  } else {
    out.push_back(KeyEvent::Extended(ExtendedCode(*cursor, PcModifiers{})));
  }
  return true;
}

bool MapEnterKey(const KeyPress& press, std::vector<KeyEvent>& out) {
  if (press.scancode != SDL_SCANCODE_KP_ENTER && press.sym != SDLK_RETURN &&
      press.sym != SDLK_RETURN2) {
    return false;
  }
  out.push_back(KeyEvent::Character(press.modifiers.ctrl ? 10 : 13));
  return true;
}

std::optional<PcKey> CursorBlockKey(SDL_Keycode sym) {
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
    default: return std::nullopt;
  }
}

// The grey cursor block and the function keys.
bool MapExtendedKey(const KeyPress& press, std::vector<KeyEvent>& out) {
  static_assert(SDLK_F12 - SDLK_F1 ==
                static_cast<int>(PcKey::kF12) - static_cast<int>(PcKey::kF1));
  std::optional<PcKey> key = CursorBlockKey(press.sym);
  if (!key && press.sym >= SDLK_F1 && press.sym <= SDLK_F12) {
    key = static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (press.sym - SDLK_F1));
  }
  if (!key) return false;
  if (*key == PcKey::kInsert) {
    MapInsert(press, press.modifiers, out);
  } else {
    out.push_back(KeyEvent::Extended(ExtendedCode(*key, press.modifiers)));
  }
  return true;
}

bool MapEditingKey(const KeyPress& press, std::vector<KeyEvent>& out) {
  switch (press.sym) {
    case SDLK_BACKSPACE:  // Ctrl+Backspace is DEL on a PC
      out.push_back(KeyEvent::Character(press.modifiers.ctrl ? 0x7F : 8));
      return true;
    case SDLK_ESCAPE:
      out.push_back(KeyEvent::Character(27));
      return true;
    case SDLK_TAB:
      out.push_back(press.modifiers.shift ? KeyEvent::Extended(pc_scan::kShiftTab)
                                          : KeyEvent::Character(9));
      return true;
    default:
      return false;
  }
}

// Ctrl+letter is a control code (Ctrl+C the break key), Alt+letter 0 and
// the letter's scan code; with both, or neither, the letter gives nothing
// here (its text types it).
bool MapLetterKey(const KeyPress& press, std::vector<KeyEvent>& out) {
  if (press.sym < SDLK_a || press.sym > SDLK_z) return false;
  const auto letter = static_cast<uint8_t>(press.sym);
  const PcModifiers& m = press.modifiers;
  if (m.ctrl && !m.alt) {
    out.push_back(press.sym == SDLK_c ? KeyEvent::Break()
                                      : KeyEvent::Character(static_cast<uint8_t>(letter & 0x1F)));
  } else if (m.alt && !m.ctrl) {
    out.push_back(KeyEvent::Extended(AltCode(letter)));
  }
  return true;
}

// Alt with the keys of the top row that have an Alt code on a PC.
bool MapAltDigitKey(const KeyPress& press, std::vector<KeyEvent>& out) {
  const PcModifiers& m = press.modifiers;
  if (!m.alt || m.ctrl) return false;
  const bool topRow = (press.sym >= SDLK_0 && press.sym <= SDLK_9) || press.sym == SDLK_MINUS ||
                      press.sym == SDLK_EQUALS;
  if (!topRow) return false;
  out.push_back(KeyEvent::Extended(AltCode(static_cast<uint8_t>(press.sym))));
  return true;
}

using KeyPressMapper = bool (*)(const KeyPress&, std::vector<KeyEvent>&);
constexpr KeyPressMapper kKeyPressMappers[] = {
    MapLockKey,     MapBreakKey,   MapKeypadKey, MapEnterKey,
    MapExtendedKey, MapEditingKey, MapLetterKey, MapAltDigitKey,
};

// The PC key a key press gives, if any. Printable characters come through
// text input instead, so that the desktop's layout and dead keys apply.
void MapKeyDown(const WindowKey& key, uint8_t shiftState, std::vector<KeyEvent>& out) {
  const KeyPress press{key.sym, static_cast<SDL_Scancode>(key.scancode), key.repeat,
                       ModifiersOf(key.mod), shiftState};
  for (const KeyPressMapper map : kKeyPressMappers) {
    if (map(press, out)) return;
  }
}

bool KeyDownGivesKey(const WindowKey& key, uint8_t shiftState) {
  WindowKey press = key;
  press.repeat = false;  // a repeated Ins gives no key, but still types no "0"
  std::vector<KeyEvent> events;
  MapKeyDown(press, shiftState, events);
  return !events.empty();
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

void MapText(const WindowKey& key, uint8_t shiftState, std::vector<KeyEvent>& out) {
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
    if (byte >= 0) out.push_back(KeyEvent::Character(static_cast<uint8_t>(byte)));
  });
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
      MapKeyDown(key, shiftState, out);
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
