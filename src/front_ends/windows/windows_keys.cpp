#include "front_ends/windows/windows_keys.h"

#include <windows.h>

#include "pc/cp437.h"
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

KeyEvent CursorEvent(PcKey key, PcModifiers modifiers) {
  if (key == PcKey::kInsert) return KeyEvent::Insert();
  return KeyEvent::Extended(ExtendedCode(key, modifiers));
}

}  // namespace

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
  switch (key.virtualKey) {
    case VK_CAPITAL:
      return key.repeat ? std::vector<KeyEvent>{}
                        : std::vector<KeyEvent>{KeyEvent::ToggleShift(KeyboardData::kCapsLock)};
    case VK_NUMLOCK:
      return key.repeat ? std::vector<KeyEvent>{}
                        : std::vector<KeyEvent>{KeyEvent::ToggleShift(KeyboardData::kNumLock)};
    case VK_SCROLL:
      return key.repeat ? std::vector<KeyEvent>{}
                        : std::vector<KeyEvent>{KeyEvent::ToggleShift(KeyboardData::kScrollLock)};
    case VK_CANCEL:  // Ctrl+Break
      return {KeyEvent::Break()};
    default:
      break;
  }
  const PcModifiers modifiers{key.shift, key.ctrl, key.alt};
  // Ctrl+Alt is AltGr on the keyboards of Europe: its character comes as typed.
  const bool altGr = key.ctrl && key.alt;
  if (key.virtualKey >= VK_F1 && key.virtualKey <= VK_F12) {
    return {KeyEvent::Extended(
        ExtendedCode(static_cast<PcKey>(static_cast<int>(PcKey::kF1) + key.virtualKey - VK_F1),
                     modifiers))};
  }
  if (const char legend = KeypadLegend(key); legend != 0) {
    if ((shiftState & KeyboardData::kNumLock) != 0) {
      return {KeyEvent::Character(static_cast<uint8_t>(legend))};
    }
    if (const std::optional<PcKey> cursor = KeypadCursorKey(legend)) {
      return {CursorEvent(*cursor, modifiers)};
    }
    return {};  // the 5 without Num Lock
  }
  if (const std::optional<PcKey> cursor = CursorKey(key.virtualKey)) {
    return {CursorEvent(*cursor, modifiers)};
  }
  if (key.virtualKey == VK_TAB && (key.shift || key.ctrl) && !key.alt) {
    return {KeyEvent::Extended(key.ctrl ? pc_scan::kCtrlTab : pc_scan::kShiftTab)};
  }
  if (key.alt && !altGr) {
    if (key.virtualKey == VK_BACK) return {KeyEvent::Extended(pc_scan::kAltBackspace)};
    if (key.virtualKey == VK_RETURN) return {KeyEvent::Extended(pc_scan::kAltEnter)};
    const bool letterOrDigit = (key.virtualKey >= 'A' && key.virtualKey <= 'Z') ||
                               (key.virtualKey >= '0' && key.virtualKey <= '9');
    if (letterOrDigit) {
      return {KeyEvent::Extended(AltCode(static_cast<uint8_t>(key.virtualKey)))};
    }
    return {};  // Alt with a key that has no Alt code: nothing, as on a PC
  }
  if (key.ctrl && !altGr && key.virtualKey == '2') return {KeyEvent::Extended(pc_scan::kCtrlAt)};
  handled = false;
  return {};
}

std::vector<KeyEvent> MapWindowsCharacter(char16_t character, uint8_t shiftState) {
  if (character == 0x03) return {KeyEvent::Break()};
  const bool shifted = (shiftState & (KeyboardData::kLeftShift | KeyboardData::kRightShift)) != 0;
  const bool capsLock = (shiftState & KeyboardData::kCapsLock) != 0;
  if ((character >= u'a' && character <= u'z') || (character >= u'A' && character <= u'Z')) {
    const char lower = static_cast<char>(character | 0x20);
    const bool upper = capsLock != shifted;
    return {KeyEvent::Character(static_cast<uint8_t>(upper ? lower - 'a' + 'A' : lower))};
  }
  if (character < 0x80) return {KeyEvent::Character(static_cast<uint8_t>(character))};
  const int byte = Cp437FromUnicode(character);
  if (byte < 0) return {};
  return {KeyEvent::Character(static_cast<uint8_t>(byte))};
}

std::vector<KeyEvent> LockStateEvents(bool capsLock, bool numLock, bool scrollLock) {
  return {KeyEvent::SetShift(KeyboardData::kCapsLock, capsLock),
          KeyEvent::SetShift(KeyboardData::kNumLock, numLock),
          KeyEvent::SetShift(KeyboardData::kScrollLock, scrollLock)};
}

}  // namespace vrz
