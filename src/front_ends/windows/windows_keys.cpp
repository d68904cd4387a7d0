#include "front_ends/windows/windows_keys.h"

#include <windows.h>

#include "pc/keyboard_data.h"

namespace vrz {
namespace {

constexpr uint8_t kRightShiftScan = 0x36;

std::optional<PcKey> CursorKey(uint16_t virtualKey) {
  switch (virtualKey) {
    case VK_HOME: return PcKey::kHome;
    case VK_UP: return PcKey::kUp;
    case VK_PRIOR: return PcKey::kPageUp;
    case VK_LEFT: return PcKey::kLeft;
    case VK_RIGHT: return PcKey::kRight;
    case VK_END: return PcKey::kEnd;
    case VK_DOWN: return PcKey::kDown;
    case VK_NEXT: return PcKey::kPageDown;
    case VK_INSERT: return PcKey::kInsert;
    case VK_DELETE: return PcKey::kDelete;
    default: return std::nullopt;
  }
}

// The legend of a keypad key, whichever of its two meanings Windows gave.
char KeypadLegend(const WindowsKey& key) {
  if (key.virtualKey >= VK_NUMPAD0 && key.virtualKey <= VK_NUMPAD9) {
    return static_cast<char>('0' + (key.virtualKey - VK_NUMPAD0));
  }
  if (key.virtualKey == VK_DECIMAL) return '.';
  if (key.extended) return 0;  // the cursor block
  switch (key.virtualKey) {
    case VK_INSERT: return '0';
    case VK_END: return '1';
    case VK_DOWN: return '2';
    case VK_NEXT: return '3';
    case VK_LEFT: return '4';
    case VK_CLEAR: return '5';
    case VK_RIGHT: return '6';
    case VK_HOME: return '7';
    case VK_UP: return '8';
    case VK_PRIOR: return '9';
    case VK_DELETE: return '.';
    default: return 0;
  }
}

// The keys of their own, the locks and the function keys.
std::optional<PcKey> NamedKey(uint16_t virtualKey) {
  switch (virtualKey) {
    case VK_RETURN: return PcKey::kEnter;
    case VK_BACK: return PcKey::kBackspace;
    case VK_TAB: return PcKey::kTab;
    case VK_ESCAPE: return PcKey::kEscape;
    case VK_CAPITAL: return PcKey::kCapsLock;
    case VK_NUMLOCK: return PcKey::kNumLock;
    case VK_SCROLL: return PcKey::kScrollLock;
    case VK_PAUSE:
    case VK_CANCEL: return PcKey::kPause;  // VK_CANCEL is Ctrl+Break
    default: break;
  }
  if (virtualKey >= VK_F1 && virtualKey <= VK_F12) {
    return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + virtualKey - VK_F1);
  }
  return std::nullopt;
}

// The character of a key on the US layout, for the PC's Ctrl and Alt codes
// (which follow the key, not the character a layout gives it); 0 for none.
char KeyCharacter(uint16_t virtualKey) {
  if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
    return static_cast<char>(virtualKey);
  }
  switch (virtualKey) {
    case VK_SPACE: return ' ';
    case VK_OEM_1: return ';';
    case VK_OEM_PLUS: return '=';
    case VK_OEM_COMMA: return ',';
    case VK_OEM_MINUS: return '-';
    case VK_OEM_PERIOD: return '.';
    case VK_OEM_2: return '/';
    case VK_OEM_3: return '`';
    case VK_OEM_4: return '[';
    case VK_OEM_5: return '\\';
    case VK_OEM_6: return ']';
    case VK_OEM_7: return '\'';
    default: return 0;
  }
}

// The PC key press of a Windows key going down, if it is one the PC gives
// without the layout's character.
std::optional<PcKeyPress> PressOf(const WindowsKey& key) {
  PcModifiers modifiers{key.shift, key.ctrl, key.alt};
  if (key.virtualKey == VK_CANCEL) modifiers.ctrl = true;
  if (std::optional<PcKey> named = NamedKey(key.virtualKey)) {
    return PcKeyPress::Key(*named, modifiers, key.repeat);
  }
  if (const std::optional<PcKey> keypad = KeypadKey(KeypadLegend(key))) {
    return PcKeyPress::Key(*keypad, modifiers, key.repeat);
  }
  if (const std::optional<PcKey> cursor = CursorKey(key.virtualKey)) {
    return PcKeyPress::Key(*cursor, modifiers, key.repeat);
  }
  // Ctrl+Alt is AltGr on the keyboards of Europe: its character comes as typed.
  const bool altGr = key.ctrl && key.alt;
  if (key.alt && !altGr) {
    // Alt with a key that has no Alt code gives nothing, as on a PC.
    return PcKeyPress::Character(static_cast<unsigned char>(KeyCharacter(key.virtualKey)),
                                 modifiers);
  }
  if (key.ctrl && !altGr && key.virtualKey == '2') {
    return PcKeyPress::Character('2', modifiers);  // Windows makes no character of it
  }
  return std::nullopt;
}

}  // namespace

WindowsKey WindowMessageKey(bool down, uint64_t virtualKey, int64_t flags, bool shift, bool ctrl,
                            bool alt) {
  WindowsKey key;
  key.down = down;
  key.repeat = down && (flags & (1 << 30)) != 0;  // the key was down already
  key.virtualKey = static_cast<uint16_t>(virtualKey);
  key.scanCode = static_cast<uint8_t>((flags >> 16) & 0xFF);
  key.extended = (flags & (1 << 24)) != 0;
  key.shift = shift;
  key.ctrl = ctrl;
  key.alt = alt;
  return key;
}

std::vector<KeyEvent> MapWindowsKey(const WindowsKey& key, uint8_t shiftState, bool& handled) {
  handled = true;
  // The modifiers, down and up: the BIOS holds them as shift-state bits.
  switch (key.virtualKey) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT: {
      const bool right = key.virtualKey == VK_RSHIFT || key.scanCode == kRightShiftScan;
      return {KeyEvent::SetShift(right ? KeyboardData::kRightShift : KeyboardData::kLeftShift,
                                 key.down)};
    }
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
      return {KeyEvent::SetShift(KeyboardData::kCtrl, key.down)};
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
      return {KeyEvent::SetShift(KeyboardData::kAlt, key.down)};
    default:
      break;
  }
  if (!key.down) return {};
  const std::optional<PcKeyPress> press = PressOf(key);
  if (!press) {
    handled = false;
    return {};
  }
  if (!press->key && press->character == 0) return {};
  return PressPcKey(*press, shiftState);
}

std::vector<KeyEvent> MapWindowsCharacter(char16_t character, uint8_t shiftState) {
  // Windows has made the character with the layout, Ctrl included (Ctrl+A
  // is 1); its letter case is the PC's.
  PcModifiers modifiers;
  modifiers.shift = (shiftState & (KeyboardData::kLeftShift | KeyboardData::kRightShift)) != 0;
  return PressPcKey(PcKeyPress::Character(character, modifiers), shiftState);
}

std::vector<KeyEvent> LockStateEvents(bool capsLock, bool numLock, bool scrollLock) {
  return {KeyEvent::SetShift(KeyboardData::kCapsLock, capsLock),
          KeyEvent::SetShift(KeyboardData::kNumLock, numLock),
          KeyEvent::SetShift(KeyboardData::kScrollLock, scrollLock)};
}

}  // namespace vrz
