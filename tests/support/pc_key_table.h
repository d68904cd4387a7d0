#pragma once

// The PC keyboard's rules as a table of key presses and what the BIOS
// queues for them. tests/pc runs it through PressPcKey; each front end's
// test runs the same rows from its own native events (SDL key events,
// Windows messages and console records, terminal bytes), so that a key
// means the same on every front end.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pc/keyboard_data.h"
#include "pc/pc_keys.h"

namespace vrz::key_table {

struct Row {
  std::string name;
  std::vector<PcKeyPress> presses;  // one key held gives the press, then its repeats
  uint8_t shiftBefore = 0;          // the first shift-state byte before
  std::vector<uint16_t> words;      // key words queued, oldest first
  uint8_t locksAfter = 0;           // lock bits of the shift state after (Insert to Scroll Lock)
  bool breakRequested = false;
};

inline constexpr uint8_t kLocks = KeyboardData::kInsert | KeyboardData::kCapsLock |
                                  KeyboardData::kNumLock | KeyboardData::kScrollLock;
inline constexpr uint8_t kIns = KeyboardData::kInsert;
inline constexpr uint8_t kCaps = KeyboardData::kCapsLock;
inline constexpr uint8_t kNum = KeyboardData::kNumLock;
inline constexpr uint8_t kScroll = KeyboardData::kScrollLock;

inline constexpr PcModifiers kPlain{};
inline constexpr PcModifiers kShift{true, false, false};
inline constexpr PcModifiers kCtrl{false, true, false};
inline constexpr PcModifiers kAlt{false, false, true};
inline constexpr PcModifiers kCtrlAlt{false, true, true};

inline uint16_t Char(uint8_t c) { return c; }
inline uint16_t Ext(uint8_t scan) { return static_cast<uint16_t>(scan << 8); }
inline PcKeyPress Key(PcKey key, PcModifiers m = kPlain) { return PcKeyPress::Key(key, m); }
inline PcKeyPress Repeat(PcKey key, PcModifiers m = kPlain) {
  return PcKeyPress::Key(key, m, true);
}
inline PcKeyPress Typed(char32_t c, PcModifiers m = kPlain) {
  return PcKeyPress::Character(c, m);
}

inline const std::vector<Row>& Rows() {
  using enum PcKey;
  static const std::vector<Row> rows = {
      // The grey cursor block: Shift changes nothing, Ctrl and Alt have codes.
      {"Home", {Key(kHome)}, 0, {Ext(0x47)}},
      {"Up", {Key(kUp)}, 0, {Ext(0x48)}},
      {"PgUp", {Key(kPageUp)}, 0, {Ext(0x49)}},
      {"Left", {Key(kLeft)}, 0, {Ext(0x4B)}},
      {"Right", {Key(kRight)}, 0, {Ext(0x4D)}},
      {"End", {Key(kEnd)}, 0, {Ext(0x4F)}},
      {"Down", {Key(kDown)}, 0, {Ext(0x50)}},
      {"PgDn", {Key(kPageDown)}, 0, {Ext(0x51)}},
      {"Del", {Key(kDelete)}, 0, {Ext(0x53)}},
      {"ShiftHome", {Key(kHome, kShift)}, 0, {Ext(0x47)}},
      {"CtrlLeft", {Key(kLeft, kCtrl)}, 0, {Ext(0x73)}},
      {"CtrlUp", {Key(kUp, kCtrl)}, kNum, {Ext(0x8D)}, kNum},
      {"AltPgDn", {Key(kPageDown, kAlt)}, 0, {Ext(0xA1)}},
      {"CtrlDel", {Key(kDelete, kCtrl)}, 0, {Ext(0x93)}},
      // Ins toggles Insert as it goes down, once however long it is held;
      // Ctrl+Ins and Alt+Ins are keys like the others and repeat.
      {"Ins", {Key(kInsert)}, 0, {Ext(0x52)}, kIns},
      {"InsOff", {Key(kInsert)}, kIns | kNum, {Ext(0x52)}, kNum},
      {"ShiftIns", {Key(kInsert, kShift)}, 0, {Ext(0x52)}, kIns},
      {"InsHeld", {Key(kInsert), Repeat(kInsert), Repeat(kInsert)}, 0, {Ext(0x52)}, kIns},
      {"CtrlIns", {Key(kInsert, kCtrl)}, 0, {Ext(0x92)}},
      {"AltInsHeld", {Key(kInsert, kAlt), Repeat(kInsert, kAlt)}, 0, {Ext(0xA2), Ext(0xA2)}},
      // Function keys under each modifier.
      {"F1", {Key(kF1)}, 0, {Ext(0x3B)}},
      {"F10", {Key(kF10)}, 0, {Ext(0x44)}},
      {"F11", {Key(kF11)}, 0, {Ext(0x85)}},
      {"F12", {Key(kF12)}, 0, {Ext(0x86)}},
      {"ShiftF1", {Key(kF1, kShift)}, 0, {Ext(0x54)}},
      {"CtrlF12", {Key(kF12, kCtrl)}, 0, {Ext(0x8A)}},
      {"AltF3", {Key(kF3, kAlt)}, 0, {Ext(0x6A)}},
      // The keys of their own.
      {"Enter", {Key(kEnter)}, 0, {Char(13)}},
      {"CtrlEnter", {Key(kEnter, kCtrl)}, 0, {Char(10)}},
      {"AltEnter", {Key(kEnter, kAlt)}, 0, {Ext(0x1C)}},
      {"Backspace", {Key(kBackspace)}, 0, {Char(8)}},
      {"CtrlBackspace", {Key(kBackspace, kCtrl)}, 0, {Char(0x7F)}},
      {"AltBackspace", {Key(kBackspace, kAlt)}, 0, {Ext(0x0E)}},
      {"Esc", {Key(kEscape)}, 0, {Char(27)}},
      {"Tab", {Key(kTab)}, 0, {Char(9)}},
      {"ShiftTab", {Key(kTab, kShift)}, 0, {Ext(0x0F)}},
      {"CtrlTab", {Key(kTab, kCtrl)}, 0, {Ext(0x94)}},
      {"AltTab", {Key(kTab, kAlt)}, 0, {Ext(0xA5)}},
      // The locks toggle on the press, never on a repeat.
      {"CapsLock", {Key(kCapsLock)}, kNum, {}, kNum | kCaps},
      {"CapsLockOff", {Key(kCapsLock)}, kCaps | kIns, {}, kIns},
      {"CapsLockHeld", {Key(kCapsLock), Repeat(kCapsLock)}, 0, {}, kCaps},
      {"NumLock", {Key(kNumLock)}, 0, {}, kNum},
      {"ScrollLock", {Key(kScrollLock)}, kNum, {}, kNum | kScroll},
      // Ctrl+Pause is the break; Pause alone is nothing here.
      {"CtrlPause", {Key(kPause, kCtrl)}, 0, {}, 0, true},
      {"Pause", {Key(kPause)}, 0, {}},
      // The keypad: the PC's Num Lock, reversed by Shift, chooses digit or
      // cursor key; Ctrl gives the cursor keys' Ctrl codes.
      {"KeypadDigit", {Key(kKeypad1)}, kNum, {Char('1')}, kNum},
      {"KeypadPoint", {Key(kKeypadPoint)}, kNum, {Char('.')}, kNum},
      {"KeypadFive", {Key(kKeypad5)}, kNum, {Char('5')}, kNum},
      {"KeypadEndNumOff", {Key(kKeypad1)}, 0, {Ext(0x4F)}},
      {"KeypadUpShifted", {Key(kKeypad8, kShift)}, kNum, {Ext(0x48)}, kNum},
      {"KeypadDigitShifted", {Key(kKeypad8, kShift)}, 0, {Char('8')}},
      {"KeypadInsShifted", {Key(kKeypad0, kShift)}, kNum, {Ext(0x52)}, kNum | kIns},
      {"KeypadIns", {Key(kKeypad0)}, 0, {Ext(0x52)}, kIns},
      {"KeypadInsHeld", {Key(kKeypad0), Repeat(kKeypad0)}, 0, {Ext(0x52)}, kIns},
      {"KeypadDel", {Key(kKeypadPoint)}, 0, {Ext(0x53)}},
      {"KeypadFiveNumOff", {Key(kKeypad5)}, 0, {}},
      {"KeypadCtrlLeft", {Key(kKeypad4, kCtrl)}, 0, {Ext(0x73)}},
      {"KeypadCtrlHomeNumOn", {Key(kKeypad7, kCtrl)}, kNum, {Ext(0x77)}, kNum},
      {"KeypadCtrlFive", {Key(kKeypad5, kCtrl)}, 0, {Ext(0x8F)}},
      {"KeypadAlt", {Key(kKeypad7, kAlt)}, kNum, {}, kNum},
      // Typed characters in CP437; a letter's case is Caps Lock reversed by
      // Shift, whatever case the host's own lock gave.
      {"Letter", {Typed('a')}, 0, {Char('a')}},
      {"ShiftLetter", {Typed('A', kShift)}, 0, {Char('A')}},
      {"CapsLetter", {Typed('a')}, kCaps, {Char('A')}, kCaps},
      {"CapsShiftLetter", {Typed('A', kShift)}, kCaps, {Char('a')}, kCaps},
      {"CapsDigit", {Typed('7')}, kCaps, {Char('7')}, kCaps},
      {"Space", {Typed(' ')}, 0, {Char(' ')}},
      {"EAcute", {Typed(U'\u00e9')}, 0, {Char(0x82)}},
      {"CapsEAcute", {Typed(U'\u00e9')}, kCaps, {Char(0x90)}, kCaps},
      {"CapsEGraveHasNoCapital", {Typed(U'\u00e8')}, kCaps, {Char(0x8A)}, kCaps},
      {"Degree", {Typed(U'\u00b0')}, 0, {Char(0xF8)}},
      {"EuroHasNoPlace", {Typed(U'\u20ac')}, 0, {}},
      // Ctrl with a character key: control codes; Ctrl+C is the break.
      {"CtrlA", {Typed('a', kCtrl)}, 0, {Char(1)}},
      {"CtrlS", {Typed('s', kCtrl)}, 0, {Char(0x13)}},
      {"CtrlD", {Typed('d', kCtrl)}, 0, {Char(4)}},
      {"CtrlC", {Typed('c', kCtrl)}, 0, {}, 0, true},
      {"Ctrl2", {Typed('2', kCtrl)}, 0, {Ext(0x03)}},
      {"CtrlBracket", {Typed('[', kCtrl)}, 0, {Char(0x1B)}},
      // Alt with a character key: its Alt code, by the US layout's key.
      {"AltC", {Typed('c', kAlt)}, 0, {Ext(0x2E)}},
      {"AltQ", {Typed('q', kAlt)}, kCaps, {Ext(0x10)}, kCaps},
      {"Alt1", {Typed('1', kAlt)}, 0, {Ext(0x78)}},
      {"Alt0", {Typed('0', kAlt)}, 0, {Ext(0x81)}},
      {"AltEquals", {Typed('=', kAlt)}, 0, {Ext(0x83)}},
      {"AltSemicolon", {Typed(';', kAlt)}, 0, {Ext(0x27)}},
      {"AltSpace", {Typed(' ', kAlt)}, 0, {Char(' ')}},
      // Ctrl and Alt together is AltGr on many layouts: nothing of its own.
      {"CtrlAltLetter", {Typed('e', kCtrlAlt)}, 0, {}},
  };
  return rows;
}

struct Outcome {
  std::vector<uint16_t> words;
  uint8_t locks = 0;
  bool breakRequested = false;
  bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << "words {";
  for (uint16_t word : o.words) out << " " << std::hex << word;
  return out << " } locks " << std::hex << static_cast<int>(o.locks)
             << (o.breakRequested ? " break" : "");
}

inline Outcome Expected(const Row& row) {
  return {row.words, row.locksAfter, row.breakRequested};
}

// What the keyboard data holds after a row's keys: the queued words (taken
// out), the lock bits and the break.
inline Outcome Taken(KeyboardData& keyboard) {
  Outcome outcome;
  uint16_t word;
  while (keyboard.PopKey(word)) outcome.words.push_back(word);
  outcome.locks = keyboard.ShiftState() & kLocks;
  outcome.breakRequested = keyboard.BreakRequested();
  return outcome;
}

// Runs every row through a front end: `native` holds, by row name, what
// feeds the front end's keyboard data for that row (its own events);
// `cannot` the rows the front end has no events for, with the reason. A row
// in neither fails, so that a new rule reaches every front end's test.
template <typename Events>
void ExpectEveryRow(const std::map<std::string, Events>& native,
                    const std::map<std::string, std::string>& cannot,
                    const std::function<void(const Events&, KeyboardData&)>& feed) {
  std::set<std::string> names;
  for (const Row& row : Rows()) {
    names.insert(row.name);
    const auto found = native.find(row.name);
    if (found == native.end()) {
      EXPECT_TRUE(cannot.contains(row.name)) << row.name << " has no native events";
      continue;
    }
    EXPECT_FALSE(cannot.contains(row.name)) << row.name << " is given and said impossible";
    KeyboardData keyboard;
    keyboard.WriteShiftWord(row.shiftBefore);
    feed(found->second, keyboard);
    EXPECT_EQ(Taken(keyboard), Expected(row)) << row.name;
  }
  for (const auto& [name, events] : native) EXPECT_TRUE(names.contains(name)) << name;
  for (const auto& [name, why] : cannot) EXPECT_TRUE(names.contains(name)) << name;
}

}  // namespace vrz::key_table
