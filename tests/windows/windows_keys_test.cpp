/*
 * Checks how a key pressed in Windows becomes the program's KeyEvents, which takes two stages.
 * MapWindowsKey sees the virtual key first and says through handled whether it took it; if it did
 * not, the character Windows makes of the key goes to MapWindowsCharacter. The first tests try
 * each stage alone. The last two replay one map of keys into a KeyboardData, once as console
 * records and once as window messages, so both routes are held to the same table. Events must be
 * applied in order, since each key is mapped with the shift state the earlier ones left.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "front_ends/windows/windows_keys.h"
#include "front_ends/windows_console/windows_console_front_end.h"
#include "pc/keyboard_data.h"
#include "support/pc_key_table.h"

namespace vrz {
namespace {

// Bits of the program's own shift state, not of the lock keys of Windows. They combine with |, as
// in kCaps | kShifted.
constexpr uint8_t kNum = KeyboardData::kNumLock;
constexpr uint8_t kCaps = KeyboardData::kCapsLock;
constexpr uint8_t kShifted = KeyboardData::kLeftShift;

// A press with no modifiers; a test that wants a release clears down afterwards. The extended flag
// is what separates the cursor keys from the keypad keys that share their virtual key.
WindowsKey Down(uint16_t virtualKey, bool extended = false) {
  WindowsKey key;
  key.virtualKey = virtualKey;
  key.extended = extended;
  return key;
}
// Takes the key by value and returns the changed copy, so calls can be nested around Down. The
// three flags go in the order shift, ctrl, alt.
WindowsKey With(WindowsKey key, bool shift, bool ctrl, bool alt) {
  key.shift = shift;
  key.ctrl = ctrl;
  key.alt = alt;
  return key;
}

// Keys that type no character on a PC become their PC key words; the
// keypad follows the program's Num Lock, not Windows's.
TEST(WindowsKeysTest, KeysWithoutCharactersBecomePcKeys) {
  // shiftState is the program's state before the key; an empty events list means the key is taken
  // but does nothing.
  struct Case {
    const char* name;
    WindowsKey key;
    uint8_t shiftState;
    std::vector<KeyEvent> events;
  };
  // Both Shift keys arrive as VK_SHIFT, so the scan code has to tell them apart. The row for the
  // left one leaves it at its default.
  WindowsKey rightShiftUp = Down(VK_SHIFT);
  rightShiftUp.down = false;
  rightShiftUp.scanCode = 0x36;
  // Auto-repeat of a held lock key must not toggle it again, or Caps Lock would flip for as long
  // as it is down.
  WindowsKey heldCaps = Down(VK_CAPITAL);
  heldCaps.repeat = true;
  // With Num Lock on, VK_UP gives two results: extended it is the cursor key and stays
  // Extended(0x48), not extended it is the keypad's 8 and types '8'. With Num Lock off, VK_NUMPAD8
  // gives Extended(0x48) even though Windows named it as a digit.
  const Case cases[] = {
      {"F1", Down(VK_F1), 0, {KeyEvent::Extended(0x3B)}},
      {"Shift+F1", With(Down(VK_F1), true, false, false), 0, {KeyEvent::Extended(0x54)}},
      {"Alt+F10", With(Down(VK_F10), false, false, true), 0, {KeyEvent::Extended(0x71)}},
      {"cursor up", Down(VK_UP, true), kNum, {KeyEvent::Extended(0x48)}},
      {"Delete", Down(VK_DELETE, true), 0, {KeyEvent::Extended(0x53)}},
      {"Insert", Down(VK_INSERT, true), 0, {KeyEvent::Insert()}},
      {"Enter", Down(VK_RETURN), 0, {KeyEvent::Character(13)}},
      {"keypad 8, Num Lock on", Down(VK_NUMPAD8), kNum, {KeyEvent::Character('8')}},
      {"keypad 8 as Windows's up, Num Lock on", Down(VK_UP), kNum, {KeyEvent::Character('8')}},
      {"keypad 8, Num Lock off", Down(VK_NUMPAD8), 0, {KeyEvent::Extended(0x48)}},
      {"keypad 0, Num Lock off", Down(VK_INSERT), 0, {KeyEvent::Insert()}},
      {"keypad point, Num Lock on", Down(VK_DECIMAL), kNum, {KeyEvent::Character('.')}},
      {"keypad 5, Num Lock off", Down(VK_CLEAR), 0, {}},
      {"Alt+X", With(Down('X'), false, false, true), 0, {KeyEvent::Extended(0x2D)}},
      {"Alt+Backspace", With(Down(VK_BACK), false, false, true), 0,
       {KeyEvent::Extended(pc_scan::kAltBackspace)}},
      {"Shift+Tab", With(Down(VK_TAB), true, false, false), 0,
       {KeyEvent::Extended(pc_scan::kShiftTab)}},
      {"Ctrl+2", With(Down('2'), false, true, false), 0, {KeyEvent::Extended(pc_scan::kCtrlAt)}},
      {"Ctrl+Break", With(Down(VK_CANCEL), false, true, false), 0, {KeyEvent::Break()}},
      {"left Shift down", Down(VK_SHIFT), 0,
       {KeyEvent::SetShift(KeyboardData::kLeftShift, true)}},
      {"right Shift up", rightShiftUp, 0, {KeyEvent::SetShift(KeyboardData::kRightShift, false)}},
      {"Ctrl down", Down(VK_CONTROL), 0, {KeyEvent::SetShift(KeyboardData::kCtrl, true)}},
      {"Caps Lock", Down(VK_CAPITAL), 0, {KeyEvent::ToggleShift(kCaps)}},
      {"Caps Lock held", heldCaps, 0, {}},
      {"Num Lock", Down(VK_NUMLOCK), 0, {KeyEvent::ToggleShift(kNum)}},
  };
  for (const Case& c : cases) {
    // Starts at the wrong answer, so a mapping that forgets to set it fails.
    bool handled = false;
    EXPECT_EQ(MapWindowsKey(c.key, c.shiftState, handled), c.events) << c.name;
    // Checked apart from the events: keypad 5 with Num Lock off and a held Caps Lock give none,
    // yet must be taken, or their character could be tried next.
    EXPECT_TRUE(handled) << c.name;
  }
}

// Keys that type a character leave it to the character that Windows makes.
TEST(WindowsKeysTest, CharacterKeysAreLeftToTheirCharacters) {
  // Ctrl with Alt is how Windows reports AltGr, so Ctrl+Alt+2 may type a character and is left
  // alone, while Ctrl+2 in the test above is a key of its own. Ctrl+S is left too, since Windows
  // makes a control character of it.
  for (const WindowsKey& key : {Down('A'), Down(VK_SPACE), Down(VK_OEM_1),
                                With(Down('2'), false, true, true),
                                With(Down('E'), true, false, false),
                                With(Down('S'), false, true, false)}) {
    // Starts true here, so that the mapping has to clear it.
    bool handled = true;
    EXPECT_EQ(MapWindowsKey(key, 0, handled), std::vector<KeyEvent>{}) << key.virtualKey;
    EXPECT_FALSE(handled) << key.virtualKey;
  }
  // A letter's release gives no event. What handled says of it is not checked.
  WindowsKey up = Down('A');
  up.down = false;
  bool handled = false;
  EXPECT_TRUE(MapWindowsKey(up, 0, handled).empty());
}

// A letter's case is the BIOS's: Caps Lock reversed by Shift; CP437 for the
// rest; Ctrl+C is the break.
TEST(WindowsKeysTest, CharactersTakeTheProgramsCaseAndCp437) {
  // The character is what Windows made of the key, with the case Windows chose; shiftState is the
  // program's.
  struct Case {
    char16_t character;
    uint8_t shiftState;
    std::vector<KeyEvent> events;
  };
  // For letters the case that comes in is ignored: u'A' gives 'a' with neither bit set, 'A' with
  // Shift alone, and 'a' again with Caps Lock and Shift together. Caps Lock leaves digits as they
  // are. U+00E9 becomes 0x82 in CP437, while the euro sign has no place there and gives no event.
  const Case cases[] = {
      {u'a', 0, {KeyEvent::Character('a')}},
      {u'a', kCaps, {KeyEvent::Character('A')}},
      {u'A', kCaps | kShifted, {KeyEvent::Character('a')}},
      {u'A', kShifted, {KeyEvent::Character('A')}},
      {u'A', 0, {KeyEvent::Character('a')}},  // the desktop's own Caps Lock does not count
      {u'\r', 0, {KeyEvent::Character('\r')}},
      {u'\b', 0, {KeyEvent::Character('\b')}},
      {u'1', kCaps, {KeyEvent::Character('1')}},
      {u'\u00e9', 0, {KeyEvent::Character(0x82)}},
      {u'\u00b0', 0, {KeyEvent::Character(0xF8)}},
      {u'\u20ac', 0, {}},
      {0x03, 0, {KeyEvent::Break()}},
  };
  for (const Case& c : cases) {
    // Printed as a number, since some of the characters are control codes.
    EXPECT_EQ(MapWindowsCharacter(c.character, c.shiftState), c.events)
        << static_cast<int>(c.character);
  }
}

// One Windows key: what the console's record or the window's messages say
// of it (the character is the one Windows makes of it, 0 for none).
struct WinKey {
  uint16_t virtualKey;
  char16_t character = 0;
  // The modifiers held while this key is pressed. They are only flags here; WithModifiers adds the
  // presses of the modifier keys themselves.
  PcModifiers held{};
  bool extended = false;
  // Set on the presses that auto-repeat adds while the key stays down.
  bool repeat = false;
};
using WinKeys = std::vector<WinKey>;

// The modifiers going down before a row's first key.
WinKeys WithModifiers(const WinKeys& keys) {
  // A row needs at least one key, because front() on an empty vector is undefined. Only the first
  // key's modifiers are pressed, so the keys of one row should all hold the same ones. AltInsHeld,
  // for example, grows from two keys to three: VK_MENU, Insert, and the repeated Insert. No
  // releases are added.
  WinKeys out;
  const PcModifiers& held = keys.front().held;
  // Each modifier's own press already carries the whole held set, even when another modifier of
  // the row comes after it.
  if (held.shift) out.push_back({VK_SHIFT, 0, held});
  if (held.ctrl) out.push_back({VK_CONTROL, 0, held});
  if (held.alt) out.push_back({VK_MENU, 0, held});
  out.insert(out.end(), keys.begin(), keys.end());
  return out;
}

// Holds what Windows reports for each named row of the shared key table. The map is built on the
// first call and then shared, so callers get a reference that stays valid.
const std::map<std::string, WinKeys>& NativeKeys() {
  // The flags stand in the order shift, ctrl, alt.
  constexpr PcModifiers kS{true, false, false}, kC{false, true, false}, kA{false, false, true};
  constexpr PcModifiers kCA{false, true, true};
  // Fields are virtual key, character, modifiers, extended, repeat. Some rows hold the same key,
  // as Letter and CapsLetter or KeypadDigit and KeypadEndNumOff do: what sets them apart is the
  // keyboard's state, which is not in this map. A key that Windows turns into no character has 0.
  static const std::map<std::string, WinKeys> keys = {
      {"Home", {{VK_HOME, 0, {}, true}}}, {"Up", {{VK_UP, 0, {}, true}}},
      {"PgUp", {{VK_PRIOR, 0, {}, true}}}, {"Left", {{VK_LEFT, 0, {}, true}}},
      {"Right", {{VK_RIGHT, 0, {}, true}}}, {"End", {{VK_END, 0, {}, true}}},
      {"Down", {{VK_DOWN, 0, {}, true}}}, {"PgDn", {{VK_NEXT, 0, {}, true}}},
      {"Del", {{VK_DELETE, 0, {}, true}}}, {"ShiftHome", {{VK_HOME, 0, kS, true}}},
      {"CtrlLeft", {{VK_LEFT, 0, kC, true}}}, {"CtrlUp", {{VK_UP, 0, kC, true}}},
      {"AltPgDn", {{VK_NEXT, 0, kA, true}}}, {"CtrlDel", {{VK_DELETE, 0, kC, true}}},
      {"Ins", {{VK_INSERT, 0, {}, true}}}, {"InsOff", {{VK_INSERT, 0, {}, true}}},
      {"ShiftIns", {{VK_INSERT, 0, kS, true}}},
      {"InsHeld", {{VK_INSERT, 0, {}, true}, {VK_INSERT, 0, {}, true, true},
                   {VK_INSERT, 0, {}, true, true}}},
      {"CtrlIns", {{VK_INSERT, 0, kC, true}}},
      {"AltInsHeld", {{VK_INSERT, 0, kA, true}, {VK_INSERT, 0, kA, true, true}}},
      {"F1", {{VK_F1}}}, {"F10", {{VK_F10}}}, {"F11", {{VK_F11}}}, {"F12", {{VK_F12}}},
      {"ShiftF1", {{VK_F1, 0, kS}}}, {"CtrlF12", {{VK_F12, 0, kC}}}, {"AltF3", {{VK_F3, 0, kA}}},
      {"Enter", {{VK_RETURN, u'\r'}}}, {"CtrlEnter", {{VK_RETURN, u'\n', kC}}},
      {"AltEnter", {{VK_RETURN, u'\r', kA}}}, {"Backspace", {{VK_BACK, u'\b'}}},
      {"CtrlBackspace", {{VK_BACK, 0x7F, kC}}}, {"AltBackspace", {{VK_BACK, u'\b', kA}}},
      {"Esc", {{VK_ESCAPE, 0x1B}}}, {"Tab", {{VK_TAB, u'\t'}}},
      {"ShiftTab", {{VK_TAB, u'\t', kS}}}, {"CtrlTab", {{VK_TAB, 0, kC}}},
      {"AltTab", {{VK_TAB, 0, kA}}},
      {"CapsLock", {{VK_CAPITAL}}}, {"CapsLockOff", {{VK_CAPITAL}}},
      {"CapsLockHeld", {{VK_CAPITAL}, {VK_CAPITAL, 0, {}, false, true}}},
      {"NumLock", {{VK_NUMLOCK}}}, {"ScrollLock", {{VK_SCROLL}}},
      {"CtrlPause", {{VK_CANCEL, 0, kC, true}}}, {"Pause", {{VK_PAUSE}}},
      // The keypad as Windows names it with its own Num Lock on (the
      // digits) and off (the cursor keys, not extended).
      {"KeypadDigit", {{VK_NUMPAD1, u'1'}}}, {"KeypadPoint", {{VK_DECIMAL, u'.'}}},
      {"KeypadFive", {{VK_NUMPAD5, u'5'}}}, {"KeypadEndNumOff", {{VK_NUMPAD1, u'1'}}},
      {"KeypadUpShifted", {{VK_UP, 0, kS}}}, {"KeypadDigitShifted", {{VK_UP, 0, kS}}},
      {"KeypadInsShifted", {{VK_INSERT, 0, kS}}}, {"KeypadIns", {{VK_INSERT}}},
      {"KeypadInsHeld", {{VK_INSERT}, {VK_INSERT, 0, {}, false, true}}},
      {"KeypadDel", {{VK_DELETE}}}, {"KeypadFiveNumOff", {{VK_CLEAR}}},
      {"KeypadCtrlLeft", {{VK_LEFT, 0, kC}}}, {"KeypadCtrlHomeNumOn", {{VK_NUMPAD7, 0, kC}}},
      {"KeypadCtrlFive", {{VK_CLEAR, 0, kC}}}, {"KeypadAlt", {{VK_NUMPAD7, 0, kA}}},
      {"Letter", {{'A', u'a'}}}, {"ShiftLetter", {{'A', u'A', kS}}},
      {"CapsLetter", {{'A', u'a'}}}, {"CapsShiftLetter", {{'A', u'A', kS}}},
      {"CapsDigit", {{'7', u'7'}}}, {"Space", {{VK_SPACE, u' '}}},
      // The French layout: é on the 2 key, ° with Shift on the key after 0.
      {"EAcute", {{'2', u'\u00e9'}}}, {"CapsEAcute", {{'2', u'\u00e9'}}},
      {"CapsEGraveHasNoCapital", {{'7', u'\u00e8'}}},
      {"Degree", {{VK_OEM_4, u'\u00b0', kS}}}, {"EuroHasNoPlace", {{'E', u'\u20ac', kCA}}},
      {"CtrlA", {{'A', 0x01, kC}}}, {"CtrlS", {{'S', 0x13, kC}}}, {"CtrlD", {{'D', 0x04, kC}}},
      {"CtrlC", {{'C', 0x03, kC}}}, {"Ctrl2", {{'2', 0, kC}}},
      {"CtrlBracket", {{VK_OEM_4, 0x1B, kC}}},
      {"AltC", {{'C', u'c', kA}}}, {"AltQ", {{'Q', u'q', kA}}}, {"Alt1", {{'1', u'1', kA}}},
      {"Alt0", {{'0', u'0', kA}}}, {"AltEquals", {{VK_OEM_PLUS, u'=', kA}}},
      {"AltSemicolon", {{VK_OEM_1, u';', kA}}}, {"AltSpace", {{VK_SPACE, u' ', kA}}},
      {"CtrlAltLetter", {{'E', 0, kCA}}},
  };
  return keys;
}

// The console: each key one KEY_EVENT_RECORD, as ReadConsoleInputW gives it.
TEST(WindowsKeysTest, TheConsoleGivesThePcKeyTable) {
  key_table::ExpectEveryRow<WinKeys>(NativeKeys(), {}, [](const WinKeys& keys,
                                                          KeyboardData& keyboard) {
    // A console record has no flag for auto-repeat, and key.repeat is not passed on, so the
    // presses of InsHeld arrive as identical records. This variable, kept from key to key, is what
    // lets a repeat be recognised; it starts at 0 again for each row.
    uint16_t lastDown = 0;
    for (const WinKey& key : WithModifiers(keys)) {
      KEY_EVENT_RECORD record{};
      record.bKeyDown = TRUE;
      // One press per record; a held key is sent as several records, not as one with a higher
      // count.
      record.wRepeatCount = 1;
      record.wVirtualKeyCode = key.virtualKey;
      record.uChar.UnicodeChar = static_cast<WCHAR>(key.character);
      // Modifiers are reported as the left-hand keys, so the right-hand Ctrl and Alt are not tried
      // here. ENHANCED_KEY is the console's name for an extended key.
      record.dwControlKeyState = (key.held.shift ? SHIFT_PRESSED : 0) |
                                 (key.held.ctrl ? LEFT_CTRL_PRESSED : 0) |
                                 (key.held.alt ? LEFT_ALT_PRESSED : 0) |
                                 (key.extended ? ENHANCED_KEY : 0);
      // The shift state is read once for each key, after the events of the keys before it. That is
      // why the modifiers' presses go first: in KeypadUpShifted the Shift has to be in the
      // keyboard before VK_UP is mapped.
      for (const KeyEvent& event : ConsoleKeyEvents(record, keyboard.ShiftState(), lastDown)) {
        keyboard.Apply(event);
      }
    }
  });
}

// The Win32 window: WM_KEYDOWN (WM_SYSKEYDOWN with Alt), and the WM_CHAR
// that TranslateMessage makes of a key MapWindowsKey did not take (WM_SYSCHAR
// with Alt, which the window drops).
TEST(WindowsKeysTest, TheWindowGivesThePcKeyTable) {
  key_table::ExpectEveryRow<WinKeys>(NativeKeys(), {}, [](const WinKeys& keys,
                                                          KeyboardData& keyboard) {
    for (const WinKey& key : WithModifiers(keys)) {
      // The layout of a key message's lParam: bit 24 for an extended key, bit 30 if the key was
      // already down, and a repeat count of 1 in the low bits. A repeated cursor key gives
      // 0x41000001.
      const int64_t flags = (key.extended ? 1 << 24 : 0) | (key.repeat ? 1 << 30 : 0) | 1;
      // The modifiers are passed separately because lParam does not say which of Shift and Ctrl
      // are held.
      const WindowsKey message = WindowMessageKey(true, key.virtualKey, flags, key.held.shift,
                                                  key.held.ctrl, key.held.alt);
      bool handled = false;
      for (const KeyEvent& event : MapWindowsKey(message, keyboard.ShiftState(), handled)) {
        keyboard.Apply(event);
      }
      // Alt alone makes a WM_SYSCHAR, but Ctrl with Alt is AltGr and makes an ordinary WM_CHAR.
      // EuroHasNoPlace therefore goes on to MapWindowsCharacter, while AltC stops here.
      const bool sysChar = key.held.alt && !key.held.ctrl;
      // A key that was taken must not also deliver its character: Enter carries '\r' in the map
      // and would otherwise be applied twice. The letter A is not taken, so its u'a' goes on to
      // the second stage.
      if (handled || key.character == 0 || sysChar) continue;
      for (const KeyEvent& event : MapWindowsCharacter(key.character, keyboard.ShiftState())) {
        keyboard.Apply(event);
      }
    }
  });
}

}  // namespace
}  // namespace vrz
