#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "front_ends/windows/windows_keys.h"
#include "pc/keyboard_data.h"

namespace vrz {
namespace {

constexpr uint8_t kNum = KeyboardData::kNumLock;
constexpr uint8_t kCaps = KeyboardData::kCapsLock;
constexpr uint8_t kShifted = KeyboardData::kLeftShift;

WindowsKey Down(uint16_t virtualKey, bool extended = false) {
  WindowsKey key;
  key.virtualKey = virtualKey;
  key.extended = extended;
  return key;
}
WindowsKey With(WindowsKey key, bool shift, bool ctrl, bool alt) {
  key.shift = shift;
  key.ctrl = ctrl;
  key.alt = alt;
  return key;
}

// Keys that type no character on a PC become their PC key words; the
// keypad follows the program's Num Lock, not Windows's.
TEST(WindowsKeysTest, KeysWithoutCharactersBecomePcKeys) {
  struct Case {
    const char* name;
    WindowsKey key;
    uint8_t shiftState;
    std::vector<KeyEvent> events;
  };
  WindowsKey rightShiftUp = Down(VK_SHIFT);
  rightShiftUp.down = false;
  rightShiftUp.scanCode = 0x36;
  WindowsKey heldCaps = Down(VK_CAPITAL);
  heldCaps.repeat = true;
  const Case cases[] = {
      {"F1", Down(VK_F1), 0, {KeyEvent::Extended(0x3B)}},
      {"Shift+F1", With(Down(VK_F1), true, false, false), 0, {KeyEvent::Extended(0x54)}},
      {"Alt+F10", With(Down(VK_F10), false, false, true), 0, {KeyEvent::Extended(0x71)}},
      {"cursor up", Down(VK_UP, true), kNum, {KeyEvent::Extended(0x48)}},
      {"Delete", Down(VK_DELETE, true), 0, {KeyEvent::Extended(0x53)}},
      {"Insert", Down(VK_INSERT, true), 0, {KeyEvent::Insert()}},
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
    bool handled = false;
    EXPECT_EQ(MapWindowsKey(c.key, c.shiftState, handled), c.events) << c.name;
    EXPECT_TRUE(handled) << c.name;
  }
}

// Keys that type a character leave it to the character that Windows makes.
TEST(WindowsKeysTest, CharacterKeysAreLeftToTheirCharacters) {
  for (const WindowsKey& key : {Down('A'), Down(VK_RETURN), Down(VK_BACK), Down(VK_ESCAPE),
                                Down(VK_TAB), With(Down('2'), false, true, true),
                                With(Down('E'), true, false, false)}) {
    bool handled = true;
    EXPECT_EQ(MapWindowsKey(key, 0, handled), std::vector<KeyEvent>{}) << key.virtualKey;
    EXPECT_FALSE(handled) << key.virtualKey;
  }
  WindowsKey up = Down('A');
  up.down = false;
  bool handled = false;
  EXPECT_TRUE(MapWindowsKey(up, 0, handled).empty());
}

// A letter's case is the BIOS's: Caps Lock reversed by Shift; CP437 for the
// rest; Ctrl+C is the break.
TEST(WindowsKeysTest, CharactersTakeTheProgramsCaseAndCp437) {
  struct Case {
    char16_t character;
    uint8_t shiftState;
    std::vector<KeyEvent> events;
  };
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
    EXPECT_EQ(MapWindowsCharacter(c.character, c.shiftState), c.events)
        << static_cast<int>(c.character);
  }
}

}  // namespace
}  // namespace vrz
