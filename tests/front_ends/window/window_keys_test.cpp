/*
 * Builds window key events by hand, passes them through MapWindowKey and checks what the resulting
 * KeyEvents do to a KeyboardData: the key words queued, the shift byte and the break request. No
 * SDL window or event queue takes part; SDL supplies only its constants. Events go in one at a
 * time and in order, because each is mapped with the shift state its predecessors left. One table
 * holds cases peculiar to the window, another gives the events for the key table in
 * support/pc_key_table.h, and two last tests work on a full key buffer.
 */
#include "front_ends/window/window_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <map>
#include <vector>

#include "support/pc_key_table.h"

namespace vrz {
namespace {

using K = KeyboardData;

// The scancode stays unknown unless a test gives one, so such a press can be recognised only by
// its keycode. The modifier word is SDL's, not the PC's shift byte.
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

// The modifier word is the state after the release: in ShiftReleased it is KMOD_NONE, and the left
// Shift bit must go while Num Lock stays.
WindowKey Up(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
  WindowKey key = Down(sym, mod);
  key.type = WindowKey::Type::kUp;
  return key;
}

// Text typed by `press` (the window passes on the press's fields with it).
WindowKey Text(const char* utf8, WindowKey press = WindowKey{}) {
  // Starting from a copy of the press keeps its keycode, scancode and modifiers, which tell a
  // mapped text how it was typed. With the default press the text stands alone, as in
  // TwoCharacters.
  WindowKey key = press;
  key.type = WindowKey::Type::kText;
  // Cleared even when the press is an auto-repeat, so a text event is never marked as a repeat.
  key.repeat = false;
  // One byte is kept back for the terminator. A longer text is cut by bytes, which may fall inside
  // a UTF-8 sequence.
  const size_t length = std::min(std::strlen(utf8), key.text.size() - 1);
  std::memcpy(key.text.data(), utf8, length);
  key.text[length] = '\0';
  return key;
}

// Takes the whole SDL modifier word, held keys included, so that a case can check that only the
// locks are taken from it.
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

// A typed character is a key word with a zero high byte: '@' is 0x0040. Comparing whole words thus
// also checks that no scan code is attached.
uint16_t Character(uint8_t c) { return c; }

struct Case {
  const char* name;
  std::vector<WindowKey> events;
  // Written before the first event; its lock bits are the PC's own and may disagree with the
  // desktop's locks in the events.
  uint8_t shiftBefore;
  std::vector<uint16_t> words;  // key words queued, oldest first
  // Compared as a whole byte, so a case must list each bit expected to remain, not just those its
  // events change.
  uint8_t shiftAfter;
  bool breakRequested = false;
};

// What the window does with each event it takes.
void Apply(const WindowKey& key, KeyboardData& keyboard) {
  // The shift state is read once per window key, before any of its events is applied. All events
  // from one key therefore come from the same state, and the next key sees the changes.
  for (const KeyEvent& event : MapWindowKey(key, keyboard.ShiftState())) keyboard.Apply(event);
}

// Empties the queue, oldest word first, so a second call straight after gives nothing.
std::vector<uint16_t> Drain(KeyboardData& keyboard) {
  std::vector<uint16_t> words;
  uint16_t word;
  while (keyboard.PopKey(word)) words.push_back(word);
  return words;
}

// These are the desktop's locks as SDL reports them. The PC's locks are K::kCapsLock and
// K::kNumLock, and many cases set the two against each other.
const uint16_t kCaps = KMOD_CAPS;
const uint16_t kNum = KMOD_NUM;

// What is the window's own: the held keys and the locks as SDL reports
// them, the desktop's layout and lock against the PC's, broken text.
const std::vector<Case>& Cases() {
  // In TwoCharacters the literal is split before the "a" because a hex escape takes every hex
  // digit after it and would swallow that letter. The bytes C3 A7 are ç, queued as 0x87, and "a"
  // follows as its own word.
  static const std::vector<Case> cases = {
      // AltGr types what the layout gives (the "@" of a French keyboard).
      {"AltGrAt",
       {Down(SDLK_0, KMOD_MODE), Text("@", Down(SDLK_0, KMOD_MODE))}, 0, {Character('@')}, 0},
      // Alt with a key of the layout that has no Alt code types nothing.
      {"AltLayoutLetter", {Down(0xE9, KMOD_LALT), Text("\xC3\xA9", Down(0xE9, KMOD_LALT))}, 0,
       {}, K::kAlt},
      {"CtrlSemicolonText",
       {Down(SDLK_SEMICOLON, KMOD_LCTRL), Text(";", Down(SDLK_SEMICOLON, KMOD_LCTRL))}, 0, {},
       K::kCtrl},
      {"TwoCharacters", {Text("\xC3\xA7" "a")}, 0, {Character(0x87), Character('a')}, 0},
      {"BrokenUtf8", {Text("\xC3")}, 0, {}, 0},
      {"BrokenUtf8ThenText", {Text("\xC3x\xFFy")}, 0, {Character('x'), Character('y')}, 0},
      // The PC's Caps Lock decides the case, whatever the desktop applied.
      {"CapsForcedOff", {Text("A", Down(SDLK_a, kCaps))}, 0, {Character('a')}, 0},
      {"CapsBothOn", {Text("A", Down(SDLK_a, kCaps))}, K::kCapsLock, {Character('A')},
       K::kCapsLock},
      {"CapsNotOnLayoutDigits", {Text("2", Down(0xE9, KMOD_LSHIFT))}, K::kCapsLock,
       {Character('2')}, K::kCapsLock},
      {"CapsDigitUnchanged", {Text("7", Down(SDLK_7, kCaps))}, 0, {Character('7')}, 0},
      {"CapsLetterOfNoLetterKey", {Text("a", Down(SDLK_SEMICOLON))}, K::kCapsLock,
       {Character('a')}, K::kCapsLock},
      // The lock states read when the window opens: masked out of SDL's
      // modifier word, the other bits of the PC's byte left alone.
      {"LocksAtStart", {Locks(kCaps | kNum | KMOD_LSHIFT | KMOD_LCTRL)}, K::kInsert, {},
       K::kInsert | K::kCapsLock | K::kNumLock},
      {"LocksAtStartOff", {Locks(KMOD_NONE)}, K::kCapsLock | K::kNumLock, {}, 0},
      {"LocksAtStartNumOnly", {Locks(kNum | KMOD_RALT)}, K::kCapsLock, {}, K::kNumLock},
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

// The PC keyboard's table from SDL's key and text events, as the window's
// thread posts them (the text with the fields of the press that typed it).
TEST(WindowKeys, GiveThePcKeyTable) {
  using Events = std::vector<WindowKey>;
  // One fresh press, then the given number of repeats, with no release: Held(SDLK_INSERT, 2) makes
  // three events.
  const auto Held = [](SDL_Keycode sym, int repeats) {
    Events events{Down(sym)};
    for (int i = 0; i < repeats; ++i) {
      events.push_back(Down(sym, KMOD_NONE, SDL_SCANCODE_UNKNOWN, true));
    }
    return events;
  };
  // The press comes first and its text second, as for a real key. A pair may queue one word at
  // most for its character, so neither event may repeat the other's work.
  const auto Typing = [](SDL_Keycode sym, uint16_t mod, const char* text) {
    return Events{Down(sym, mod), Text(text, Down(sym, mod))};
  };
  const auto KeypadTyping = [](SDL_Scancode scancode, uint16_t mod, const char* text) {
    return Events{Keypad(scancode, mod), Text(text, Keypad(scancode, mod))};
  };
  // Keyed by row name, so names must be unique: a map keeps one entry for each. Some rows have the
  // same events, such as Letter and CapsLetter or KeypadDigit and KeypadEndNumOff; only what the
  // shared table holds for them sets them apart.
  const std::map<std::string, Events> events = {
      {"Home", {Down(SDLK_HOME)}}, {"Up", {Down(SDLK_UP)}}, {"PgUp", {Down(SDLK_PAGEUP)}},
      {"Left", {Down(SDLK_LEFT)}}, {"Right", {Down(SDLK_RIGHT)}}, {"End", {Down(SDLK_END)}},
      {"Down", {Down(SDLK_DOWN)}}, {"PgDn", {Down(SDLK_PAGEDOWN)}}, {"Del", {Down(SDLK_DELETE)}},
      {"ShiftHome", {Down(SDLK_HOME, KMOD_LSHIFT)}}, {"CtrlLeft", {Down(SDLK_LEFT, KMOD_LCTRL)}},
      {"CtrlUp", {Down(SDLK_UP, KMOD_RCTRL)}}, {"AltPgDn", {Down(SDLK_PAGEDOWN, KMOD_LALT)}},
      {"CtrlDel", {Down(SDLK_DELETE, KMOD_LCTRL)}},
      {"Ins", {Down(SDLK_INSERT)}}, {"InsOff", {Down(SDLK_INSERT)}},
      {"ShiftIns", {Down(SDLK_INSERT, KMOD_RSHIFT)}}, {"InsHeld", Held(SDLK_INSERT, 2)},
      {"CtrlIns", {Down(SDLK_INSERT, KMOD_LCTRL)}},
      {"AltInsHeld",
       {Down(SDLK_INSERT, KMOD_LALT), Down(SDLK_INSERT, KMOD_LALT, SDL_SCANCODE_UNKNOWN, true)}},
      {"F1", {Down(SDLK_F1)}}, {"F10", {Down(SDLK_F10)}}, {"F11", {Down(SDLK_F11)}},
      {"F12", {Down(SDLK_F12)}}, {"ShiftF1", {Down(SDLK_F1, KMOD_LSHIFT)}},
      {"CtrlF12", {Down(SDLK_F12, KMOD_RCTRL)}}, {"AltF3", {Down(SDLK_F3, KMOD_LALT)}},
      {"Enter", {Down(SDLK_RETURN)}}, {"CtrlEnter", {Down(SDLK_RETURN, KMOD_LCTRL)}},
      {"AltEnter", {Down(SDLK_RETURN, KMOD_LALT)}}, {"Backspace", {Down(SDLK_BACKSPACE)}},
      {"CtrlBackspace", {Down(SDLK_BACKSPACE, KMOD_RCTRL)}},
      {"AltBackspace", {Down(SDLK_BACKSPACE, KMOD_LALT)}}, {"Esc", {Down(SDLK_ESCAPE)}},
      {"Tab", {Down(SDLK_TAB)}}, {"ShiftTab", {Down(SDLK_TAB, KMOD_RSHIFT)}},
      {"CtrlTab", {Down(SDLK_TAB, KMOD_LCTRL)}}, {"AltTab", {Down(SDLK_TAB, KMOD_LALT)}},
      {"CapsLock", {Down(SDLK_CAPSLOCK, kCaps)}}, {"CapsLockOff", {Down(SDLK_CAPSLOCK)}},
      {"CapsLockHeld",
       {Down(SDLK_CAPSLOCK, kCaps), Down(SDLK_CAPSLOCK, kCaps, SDL_SCANCODE_CAPSLOCK, true)}},
      {"NumLock", {Down(SDLK_NUMLOCKCLEAR, kNum)}}, {"ScrollLock", {Down(SDLK_SCROLLLOCK)}},
      {"CtrlPause", {Down(SDLK_PAUSE, KMOD_LCTRL, SDL_SCANCODE_PAUSE)}},
      {"Pause", {Down(SDLK_PAUSE, KMOD_NONE, SDL_SCANCODE_PAUSE)}},
      // The desktop's Num Lock on: SDL sends the digit's text too.
      {"KeypadDigit", KeypadTyping(SDL_SCANCODE_KP_1, kNum, "1")},
      {"KeypadPoint", KeypadTyping(SDL_SCANCODE_KP_PERIOD, kNum, ".")},
      {"KeypadFive", KeypadTyping(SDL_SCANCODE_KP_5, kNum, "5")},
      {"KeypadEndNumOff", KeypadTyping(SDL_SCANCODE_KP_1, kNum, "1")},
      {"KeypadUpShifted", {Keypad(SDL_SCANCODE_KP_8, KMOD_LSHIFT | kNum)}},
      {"KeypadDigitShifted", {Keypad(SDL_SCANCODE_KP_8, KMOD_LSHIFT)}},
      {"KeypadInsShifted", {Keypad(SDL_SCANCODE_KP_0, KMOD_LSHIFT)}},
      {"KeypadIns", {Keypad(SDL_SCANCODE_KP_0)}},
      {"KeypadInsHeld",
       {Keypad(SDL_SCANCODE_KP_0), Down(SDLK_KP_0, KMOD_NONE, SDL_SCANCODE_KP_0, true)}},
      {"KeypadDel", {Keypad(SDL_SCANCODE_KP_PERIOD)}},
      {"KeypadFiveNumOff", {Keypad(SDL_SCANCODE_KP_5)}},
      {"KeypadCtrlLeft", {Keypad(SDL_SCANCODE_KP_4, KMOD_LCTRL)}},
      {"KeypadCtrlHomeNumOn", {Keypad(SDL_SCANCODE_KP_7, KMOD_LCTRL | kNum)}},
      {"KeypadCtrlFive", {Keypad(SDL_SCANCODE_KP_5, KMOD_LCTRL)}},
      {"KeypadAlt", KeypadTyping(SDL_SCANCODE_KP_7, KMOD_LALT | kNum, "7")},
      {"Letter", Typing(SDLK_a, KMOD_NONE, "a")}, {"ShiftLetter", Typing(SDLK_a, KMOD_LSHIFT, "A")},
      {"CapsLetter", Typing(SDLK_a, KMOD_NONE, "a")},
      {"CapsShiftLetter", Typing(SDLK_a, KMOD_LSHIFT, "A")},
      {"CapsDigit", Typing(SDLK_7, KMOD_NONE, "7")}, {"Space", Typing(SDLK_SPACE, KMOD_NONE, " ")},
      // The French layout: é on a key of its own, ° with Shift on ")".
      {"EAcute", Typing(0xE9, KMOD_NONE, "\xC3\xA9")},
      {"CapsEAcute", Typing(0xE9, KMOD_NONE, "\xC3\xA9")},
      {"CapsEGraveHasNoCapital", Typing(0xE8, KMOD_NONE, "\xC3\xA8")},
      {"Degree", Typing(SDLK_RIGHTPAREN, KMOD_LSHIFT, "\xC2\xB0")},
      {"EuroHasNoPlace", Typing(SDLK_e, KMOD_MODE, "\xE2\x82\xAC")},
      {"CtrlA", {Down(SDLK_a, KMOD_LCTRL)}}, {"CtrlS", {Down(SDLK_s, KMOD_LCTRL)}},
      {"CtrlD", {Down(SDLK_d, KMOD_RCTRL)}}, {"CtrlC", {Down(SDLK_c, KMOD_LCTRL)}},
      {"Ctrl2", {Down(SDLK_2, KMOD_LCTRL)}}, {"CtrlBracket", {Down(SDLK_LEFTBRACKET, KMOD_LCTRL)}},
      {"AltC", Typing(SDLK_c, KMOD_LALT, "c")}, {"AltQ", Typing(SDLK_q, KMOD_LALT | kCaps, "Q")},
      {"Alt1", Typing(SDLK_1, KMOD_LALT, "1")}, {"Alt0", Typing(SDLK_0, KMOD_LALT, "0")},
      {"AltEquals", Typing(SDLK_EQUALS, KMOD_LALT, "=")},
      {"AltSemicolon", Typing(SDLK_SEMICOLON, KMOD_LALT, ";")},
      {"AltSpace", Typing(SDLK_SPACE, KMOD_LALT, " ")},
      {"CtrlAltLetter", Typing(SDLK_e, KMOD_LCTRL | KMOD_LALT, "e")},
  };
  key_table::ExpectEveryRow<Events>(events, {}, [](const Events& keys, KeyboardData& keyboard) {
    // The order matters: a press of Ins or a lock key can change the state the next event is
    // mapped with.
    for (const WindowKey& key : keys) Apply(key, keyboard);
  });
}

class WindowKeyMapping : public testing::TestWithParam<Case> {};

TEST_P(WindowKeyMapping, GivesThePcKeysAndShiftState) {
  const Case& c = GetParam();
  KeyboardData keyboard;
  // Must come before the events, since Apply reads this state for the first mapping.
  keyboard.WriteShiftWord(c.shiftBefore);
  for (const WindowKey& key : c.events) Apply(key, keyboard);
  // Checks number, order and full value of the words; an empty list means the events must queue
  // nothing.
  EXPECT_EQ(Drain(keyboard), c.words);
  EXPECT_EQ(keyboard.ShiftState(), c.shiftAfter);
  // Every row of Cases() leaves the expected value at false, so this checks that none of them
  // requests a break.
  EXPECT_EQ(keyboard.BreakRequested(), c.breakRequested);
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(SdlEvents, WindowKeyMapping, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(WindowKeyFlood, TheBufferKeepsFifteenKeysAndDropsTheRest) {
  KeyboardData keyboard;
  // Marked as a repeat from the start, like a key already held down.
  const WindowKey press = Down(SDLK_x, KMOD_NONE, SDL_SCANCODE_X, true);
  for (int i = 0; i < 40; ++i) {
    Apply(press, keyboard);
    Apply(Text("x", press), keyboard);
  }
  // Forty pairs overfill the buffer, and fifteen words remain. The parentheses matter: braces
  // would make a vector of two elements, 15 and 'x'.
  EXPECT_EQ(Drain(keyboard), std::vector<uint16_t>(15, Character('x')));
}

TEST(WindowKeyFlood, InsKeepsTogglingWhenTheBufferIsFull) {
  // The BIOS toggles Insert as Ins goes down even when it cannot queue the key.
  KeyboardData keyboard;
  // Fills the buffer directly, without the mapping, so that Ins is the first key to find no room.
  for (int i = 0; i < 15; ++i) keyboard.PushKey('a');
  Apply(Down(SDLK_INSERT), keyboard);
  // The toggle happens at once here, whereas the terminal front end holds an Ins back until its
  // word fits.
  EXPECT_EQ(keyboard.ShiftState(), K::kInsert);
  // Still fifteen: the word for Ins was dropped, and only its toggle took effect.
  EXPECT_EQ(Drain(keyboard).size(), 15u);
}

}  // namespace
}  // namespace vrz
