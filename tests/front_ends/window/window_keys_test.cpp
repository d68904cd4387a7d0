#include "front_ends/window/window_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vrz {
namespace {

using K = KeyboardData;

WindowKey Down(SDL_Keycode sym, uint16_t mod = KMOD_NONE,
               SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN, bool repeat = false) {
  WindowKey key;
  key.type = WindowKey::Type::kDown;
  key.sym = sym;
  key.scancode = scancode;
  key.mod = mod;
  key.repeat = repeat;
  return key;
}

WindowKey Up(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
  WindowKey key = Down(sym, mod);
  key.type = WindowKey::Type::kUp;
  return key;
}

// Text typed by `press` (the window passes on the press's fields with it).
WindowKey Text(const char* utf8, WindowKey press = WindowKey{}) {
  WindowKey key = press;
  key.type = WindowKey::Type::kText;
  key.repeat = false;
  const size_t length = std::min(std::strlen(utf8), key.text.size() - 1);
  std::memcpy(key.text.data(), utf8, length);
  key.text[length] = '\0';
  return key;
}

WindowKey Locks(uint16_t mod) {
  WindowKey key;
  key.type = WindowKey::Type::kLockState;
  key.mod = mod;
  return key;
}

WindowKey FocusLost() {
  WindowKey key;
  key.type = WindowKey::Type::kFocusLost;
  return key;
}

WindowKey Keypad(SDL_Scancode scancode, uint16_t mod = KMOD_NONE) {
  // SDL names keypad keys by their digit whatever Num Lock says.
  return Down(SDL_SCANCODE_TO_KEYCODE(scancode), mod, scancode);
}

uint16_t Character(uint8_t c) { return c; }
uint16_t Extended(uint8_t scan) { return static_cast<uint16_t>(scan << 8); }

struct Case {
  const char* name;
  std::vector<WindowKey> events;
  uint8_t shiftBefore;
  std::vector<uint16_t> words;  // key words queued, oldest first
  uint8_t shiftAfter;
  bool breakRequested = false;
};

// What the window does with each event it takes.
void Apply(const WindowKey& key, KeyboardData& keyboard) {
  for (const KeyEvent& event : MapWindowKey(key, keyboard.ShiftState())) keyboard.Apply(event);
}

std::vector<uint16_t> Drain(KeyboardData& keyboard) {
  std::vector<uint16_t> words;
  uint16_t word;
  while (keyboard.PopKey(word)) words.push_back(word);
  return words;
}

const uint16_t kCaps = KMOD_CAPS;
const uint16_t kNum = KMOD_NUM;

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // The cursor block and Delete, as the BIOS gives them.
      {"Home", {Down(SDLK_HOME)}, 0, {Extended(0x47)}, 0},
      {"Up", {Down(SDLK_UP)}, 0, {Extended(0x48)}, 0},
      {"PgUp", {Down(SDLK_PAGEUP)}, 0, {Extended(0x49)}, 0},
      {"Left", {Down(SDLK_LEFT)}, 0, {Extended(0x4B)}, 0},
      {"Right", {Down(SDLK_RIGHT)}, 0, {Extended(0x4D)}, 0},
      {"End", {Down(SDLK_END)}, 0, {Extended(0x4F)}, 0},
      {"Down", {Down(SDLK_DOWN)}, 0, {Extended(0x50)}, 0},
      {"PgDn", {Down(SDLK_PAGEDOWN)}, 0, {Extended(0x51)}, 0},
      {"Del", {Down(SDLK_DELETE)}, 0, {Extended(0x53)}, 0},
      {"CtrlLeft", {Down(SDLK_LEFT, KMOD_LCTRL)}, 0, {Extended(0x73)}, K::kCtrl},
      {"AltPgDn", {Down(SDLK_PAGEDOWN, KMOD_LALT)}, 0, {Extended(0xA1)}, K::kAlt},
      {"ShiftHome", {Down(SDLK_HOME, KMOD_LSHIFT)}, 0, {Extended(0x47)}, K::kLeftShift},
      {"CtrlIns", {Down(SDLK_INSERT, KMOD_LCTRL)}, 0, {Extended(0x92)}, K::kCtrl},
      {"AltInsHeld",
       {Down(SDLK_INSERT, KMOD_LALT), Down(SDLK_INSERT, KMOD_LALT, SDL_SCANCODE_UNKNOWN, true)},
       0, {Extended(0xA2), Extended(0xA2)}, K::kAlt},
      // Ins toggles Insert as it goes down, once however long it is held.
      {"Ins", {Down(SDLK_INSERT)}, 0, {Extended(0x52)}, K::kInsert},
      {"InsOff", {Down(SDLK_INSERT)}, K::kInsert | K::kNumLock, {Extended(0x52)}, K::kNumLock},
      {"InsHeld",
       {Down(SDLK_INSERT), Down(SDLK_INSERT, KMOD_NONE, SDL_SCANCODE_UNKNOWN, true)},
       0,
       {Extended(0x52)},
       K::kInsert},
      // Function keys, plain and shifted.
      {"F1", {Down(SDLK_F1)}, 0, {Extended(0x3B)}, 0},
      {"F10", {Down(SDLK_F10)}, 0, {Extended(0x44)}, 0},
      {"ShiftF1", {Down(SDLK_F1, KMOD_LSHIFT)}, 0, {Extended(0x54)}, K::kLeftShift},
      {"F12", {Down(SDLK_F12)}, 0, {Extended(0x86)}, 0},
      {"F11", {Down(SDLK_F11)}, 0, {Extended(0x85)}, 0},
      {"CtrlF12", {Down(SDLK_F12, KMOD_RCTRL)}, 0, {Extended(0x8A)}, K::kCtrl},
      {"AltF3", {Down(SDLK_F3, KMOD_LALT)}, 0, {Extended(0x6A)}, K::kAlt},
      // Control keys.
      {"Enter", {Down(SDLK_RETURN)}, 0, {Character(13)}, 0},
      {"CtrlEnter", {Down(SDLK_RETURN, KMOD_LCTRL)}, 0, {Character(10)}, K::kCtrl},
      {"KeypadEnter", {Keypad(SDL_SCANCODE_KP_ENTER)}, 0, {Character(13)}, 0},
      {"Backspace", {Down(SDLK_BACKSPACE)}, 0, {Character(8)}, 0},
      {"CtrlBackspace", {Down(SDLK_BACKSPACE, KMOD_RCTRL)}, 0, {Character(0x7F)}, K::kCtrl},
      {"Esc", {Down(SDLK_ESCAPE)}, 0, {Character(27)}, 0},
      {"Tab", {Down(SDLK_TAB)}, 0, {Character(9)}, 0},
      {"ShiftTab", {Down(SDLK_TAB, KMOD_RSHIFT)}, 0, {Extended(0x0F)}, K::kRightShift},
      {"CtrlS", {Down(SDLK_s, KMOD_LCTRL)}, 0, {Character(0x13)}, K::kCtrl},
      {"CtrlD", {Down(SDLK_d, KMOD_LCTRL)}, 0, {Character(4)}, K::kCtrl},
      {"CtrlA", {Down(SDLK_a, KMOD_LCTRL)}, 0, {Character(1)}, K::kCtrl},
      // The break key queues nothing.
      {"CtrlC", {Down(SDLK_c, KMOD_LCTRL)}, 0, {}, K::kCtrl, true},
      {"CtrlPause", {Down(SDLK_PAUSE, KMOD_LCTRL, SDL_SCANCODE_PAUSE)}, 0, {}, K::kCtrl, true},
      {"PauseAlone", {Down(SDLK_PAUSE, KMOD_NONE, SDL_SCANCODE_PAUSE)}, 0, {}, 0},
      // Alt+letter is 0 and the letter's scan code; the text SDL also sends is not typed.
      {"AltC", {Down(SDLK_c, KMOD_LALT), Text("c", Down(SDLK_c, KMOD_LALT))}, 0,
       {Extended(0x2E)}, K::kAlt},
      {"AltQ", {Down(SDLK_q, KMOD_LALT)}, 0, {Extended(0x10)}, K::kAlt},
      {"Alt1", {Down(SDLK_1, KMOD_LALT)}, 0, {Extended(0x78)}, K::kAlt},
      {"Alt0", {Down(SDLK_0, KMOD_LALT)}, 0, {Extended(0x81)}, K::kAlt},
      {"AltEquals", {Down(SDLK_EQUALS, KMOD_LALT)}, 0, {Extended(0x83)}, K::kAlt},
      // Alt with other keys of the layout types their text.
      {"AltSemicolon",
       {Down(SDLK_SEMICOLON, KMOD_LALT), Text(";", Down(SDLK_SEMICOLON, KMOD_LALT))}, 0,
       {Character(';')}, K::kAlt},
      {"CtrlAltLetter", {Down(SDLK_e, KMOD_LCTRL | KMOD_LALT)}, 0, {}, K::kCtrl | K::kAlt},
      {"CtrlAltDigit", {Down(SDLK_2, KMOD_LCTRL | KMOD_LALT)}, 0, {}, K::kCtrl | K::kAlt},
      // AltGr types what the layout gives (the "@" of a French keyboard).
      {"AltGrAt",
       {Down(SDLK_0, KMOD_MODE), Text("@", Down(SDLK_0, KMOD_MODE))}, 0, {Character('@')}, 0},
      // Typed text in CP437.
      {"Letter", {Down(SDLK_a), Text("a", Down(SDLK_a))}, 0, {Character('a')}, 0},
      {"Space", {Text(" ", Down(SDLK_SPACE))}, 0, {Character(' ')}, 0},
      {"EAcute", {Text("\xC3\xA9")}, 0, {Character(0x82)}, 0},
      {"Degree", {Text("\xC2\xB0")}, 0, {Character(0xF8)}, 0},
      {"EuroHasNoPlace", {Text("\xE2\x82\xAC")}, 0, {}, 0},
      {"TwoCharacters", {Text("\xC3\xA7" "a")}, 0, {Character(0x87), Character('a')}, 0},
      {"BrokenUtf8", {Text("\xC3")}, 0, {}, 0},
      // The PC's Caps Lock decides the case, whatever the desktop applied.
      {"CapsForcedOff", {Text("A", Down(SDLK_a, kCaps))}, 0, {Character('a')}, 0},
      {"CapsForcedOn", {Text("a", Down(SDLK_a))}, K::kCapsLock, {Character('A')}, K::kCapsLock},
      {"CapsBothOn", {Text("A", Down(SDLK_a, kCaps))}, K::kCapsLock, {Character('A')},
       K::kCapsLock},
      {"CapsShiftedUpper", {Text("A", Down(SDLK_a, KMOD_LSHIFT))}, 0, {Character('A')}, 0},
      {"CapsShiftReverses", {Text("A", Down(SDLK_a, KMOD_LSHIFT))}, K::kCapsLock,
       {Character('a')}, K::kCapsLock},
      {"CapsNotOnLayoutDigits", {Text("2", Down(0xE9, KMOD_LSHIFT))}, K::kCapsLock,
       {Character('2')}, K::kCapsLock},
      {"CapsAccented", {Text("\xC3\xA9")}, K::kCapsLock, {Character(0x90)}, K::kCapsLock},
      {"CapsNoCapitalInCp437", {Text("\xC3\xA8")}, K::kCapsLock, {Character(0x8A)},
       K::kCapsLock},
      {"CapsDigitUnchanged", {Text("7", Down(SDLK_7, kCaps))}, 0, {Character('7')}, 0},
      // Lock keys toggle the PC's bits once per press.
      {"CapsLockKey", {Down(SDLK_CAPSLOCK, kCaps)}, 0, {}, K::kCapsLock},
      {"CapsLockKeyOff", {Down(SDLK_CAPSLOCK)}, K::kCapsLock | K::kInsert, {}, K::kInsert},
      {"CapsLockRepeat",
       {Down(SDLK_CAPSLOCK, kCaps, SDL_SCANCODE_CAPSLOCK, true)}, 0, {}, 0},
      {"NumLockKey", {Down(SDLK_NUMLOCKCLEAR, kNum)}, 0, {}, K::kNumLock},
      {"ScrollLockKey", {Down(SDLK_SCROLLLOCK)}, K::kNumLock, {}, K::kNumLock | K::kScrollLock},
      // The lock states read when the window opens: masked out of SDL's
      // modifier word, the other bits of the PC's byte left alone.
      {"LocksAtStart", {Locks(kCaps | kNum | KMOD_LSHIFT | KMOD_LCTRL)}, K::kInsert, {},
       K::kInsert | K::kCapsLock | K::kNumLock},
      {"LocksAtStartOff", {Locks(KMOD_NONE)}, K::kCapsLock | K::kNumLock, {}, 0},
      {"LocksAtStartNumOnly", {Locks(kNum | KMOD_RALT)}, K::kCapsLock, {}, K::kNumLock},
      // The keypad follows the PC's Num Lock; Shift reverses it.
      {"KeypadDigit",
       {Keypad(SDL_SCANCODE_KP_1, kNum), Text("1", Keypad(SDL_SCANCODE_KP_1, kNum))},
       K::kNumLock, {Character('1')}, K::kNumLock},
      {"KeypadPoint", {Keypad(SDL_SCANCODE_KP_PERIOD)}, K::kNumLock, {Character('.')},
       K::kNumLock},
      {"KeypadEndWithNumOff",
       {Keypad(SDL_SCANCODE_KP_1, kNum), Text("1", Keypad(SDL_SCANCODE_KP_1, kNum))}, 0,
       {Extended(0x4F)}, 0},
      {"KeypadUpShifted", {Keypad(SDL_SCANCODE_KP_8, KMOD_LSHIFT)}, K::kNumLock,
       {Extended(0x48)}, K::kNumLock | K::kLeftShift},
      {"KeypadIns", {Keypad(SDL_SCANCODE_KP_0)}, 0, {Extended(0x52)}, K::kInsert},
      {"KeypadInsHeld",
       {Keypad(SDL_SCANCODE_KP_0), Down(SDLK_KP_0, KMOD_NONE, SDL_SCANCODE_KP_0, true)}, 0,
       {Extended(0x52)}, K::kInsert},
      {"KeypadCtrlLeftStaysLeft", {Keypad(SDL_SCANCODE_KP_4, KMOD_LCTRL)}, 0, {Extended(0x4B)},
       K::kCtrl},
      {"KeypadDel", {Keypad(SDL_SCANCODE_KP_PERIOD)}, 0, {Extended(0x53)}, 0},
      {"KeypadFiveWithNumOff", {Keypad(SDL_SCANCODE_KP_5)}, 0, {}, 0},
      // Held keys set their bits while held.
      {"ShiftHeld", {Down(SDLK_LSHIFT, KMOD_LSHIFT)}, K::kNumLock, {}, K::kNumLock | K::kLeftShift},
      {"ShiftReleased", {Down(SDLK_LSHIFT, KMOD_LSHIFT), Up(SDLK_LSHIFT)}, K::kNumLock, {},
       K::kNumLock},
      {"BothShifts", {Down(SDLK_RSHIFT, KMOD_LSHIFT | KMOD_RSHIFT)}, 0, {},
       K::kLeftShift | K::kRightShift},
      {"CtrlAltHeld", {Down(SDLK_LALT, KMOD_LCTRL | KMOD_LALT)}, 0, {}, K::kCtrl | K::kAlt},
      {"FocusLostReleasesAll", {Down(SDLK_LALT, KMOD_LCTRL | KMOD_LALT), FocusLost()},
       K::kCapsLock, {}, K::kCapsLock},
  };
  return cases;
}

class WindowKeyMapping : public testing::TestWithParam<Case> {};

TEST_P(WindowKeyMapping, GivesThePcKeysAndShiftState) {
  const Case& c = GetParam();
  KeyboardData keyboard;
  keyboard.WriteShiftWord(c.shiftBefore);
  for (const WindowKey& key : c.events) Apply(key, keyboard);
  EXPECT_EQ(Drain(keyboard), c.words);
  EXPECT_EQ(keyboard.ShiftState(), c.shiftAfter);
  EXPECT_EQ(keyboard.BreakRequested(), c.breakRequested);
}

INSTANTIATE_TEST_SUITE_P(SdlEvents, WindowKeyMapping, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(WindowKeyFlood, TheBufferKeepsFifteenKeysAndDropsTheRest) {
  KeyboardData keyboard;
  const WindowKey press = Down(SDLK_x, KMOD_NONE, SDL_SCANCODE_X, true);
  for (int i = 0; i < 40; ++i) {
    Apply(press, keyboard);
    Apply(Text("x", press), keyboard);
  }
  EXPECT_EQ(Drain(keyboard), std::vector<uint16_t>(15, Character('x')));
}

TEST(WindowKeyFlood, InsKeepsTogglingWhenTheBufferIsFull) {
  // The BIOS toggles Insert as Ins goes down even when it cannot queue the key.
  KeyboardData keyboard;
  for (int i = 0; i < 15; ++i) keyboard.PushKey('a');
  Apply(Down(SDLK_INSERT), keyboard);
  EXPECT_EQ(keyboard.ShiftState(), K::kInsert);
  EXPECT_EQ(Drain(keyboard).size(), 15u);
}

}  // namespace
}  // namespace vrz
