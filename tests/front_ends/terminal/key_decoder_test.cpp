/*
 * Feeds byte strings to a KeyDecoder and checks which PC keys come out. Bytes go through Feed into
 * a list of presses, Timeout settles what is still held at the end, and PressPcKey turns each
 * press into KeyEvents under a given shift state. Describe renders events as text, so expected and
 * actual lists compare as strings. One table of cases is run twice, whole and byte by byte; other
 * tests cover the pending state, overlong input and bursts, and the last plays the shared PC key
 * table through a KeyboardData.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_ends/terminal/key_decoder.h"
#include "support/pc_key_table.h"

namespace vrz {
namespace {

// The expected code is the PC's character, after conversion from UTF-8: the bytes C3 A9 are
// expected as the single Char(0x82).
KeyEvent Char(uint8_t c) { return KeyEvent::Character(c); }
// Modifiers show in the scan code itself, not in a separate flag: left is expected as 0x4B, but
// ctrl+left as 0x73.
KeyEvent Ext(uint8_t scan) { return KeyEvent::Extended(scan); }
// Insert and break are event kinds of their own, which Describe prints by name. Both constants
// must stay defined above kCases: namespace-scope objects in one source file are initialised in
// order of definition, and the table copies these two.
const KeyEvent kIns = KeyEvent::Insert();
const KeyEvent kBreak = KeyEvent::Break();

// The key events of decoded presses with all locks off.
std::vector<KeyEvent> EventsOf(const std::vector<PcKeyPress>& presses) {
  std::vector<KeyEvent> keys;
  // The same vector is passed for each press, so the events gather in the order of the keys.
  for (const PcKeyPress& press : presses) PressPcKey(press, 0, keys);
  return keys;
}

// Gives the whole input to a fresh decoder in one Feed, then lets the time run out. The timeout
// matters for input that ends in the middle of something: a lone ESC becomes Char(27) only then,
// while the unfinished "\x1b[1;5" must yield nothing.
std::vector<KeyEvent> Decode(std::string_view bytes, bool thenTimeout = true) {
  KeyDecoder decoder;
  std::vector<PcKeyPress> presses;
  decoder.Feed(bytes, presses);
  if (thenTimeout) decoder.Timeout(presses);
  return EventsOf(presses);
}

// Writes a key as its scan code and character in two hex digits each, and other kinds as a word,
// with a space after each item. An empty list gives an empty string, which is what the cases whose
// input is dropped entirely compare against. For the kinds printed as words, no other field of the
// event takes part in the comparison.
std::string Describe(const std::vector<KeyEvent>& keys) {
  std::string text;
  for (const KeyEvent& key : keys) {
    char item[16];
    if (key.kind == KeyEvent::Kind::kKey) {
      std::snprintf(item, sizeof item, "%02X%02X ", key.scan, key.character);
    } else {
      std::snprintf(item, sizeof item, "%s ",
                    key.kind == KeyEvent::Kind::kInsert  ? "ins"
                    : key.kind == KeyEvent::Kind::kBreak ? "brk"
                                                         : "shift");
    }
    text += item;
  }
  return text;
}

// One row of the table: what the terminal sends and the events that must come of it once the
// timeout has passed. The name only labels a failure.
struct Case {
  const char* name;
  // Built from a C literal, so a zero byte would end it early. A literal is split after \x1b when
  // the next character is a hex digit, as in "\x1b" "c"; otherwise the compiler would read that
  // character as part of the escape.
  std::string bytes;
  std::vector<KeyEvent> keys;
};

// What terminals really send, key by key.
const std::vector<Case> kCases = {
    // Cursor block: xterm/VTE normal mode, application mode, tmux/screen,
    // rxvt and the Linux console.
    {"up normal", "\x1b[A", {Ext(0x48)}},
    {"down normal", "\x1b[B", {Ext(0x50)}},
    {"right normal", "\x1b[C", {Ext(0x4D)}},
    {"left normal", "\x1b[D", {Ext(0x4B)}},
    {"up application", "\x1bOA", {Ext(0x48)}},
    {"left application", "\x1bOD", {Ext(0x4B)}},
    {"home xterm", "\x1b[H", {Ext(0x47)}},
    {"end xterm", "\x1b[F", {Ext(0x4F)}},
    {"home application", "\x1bOH", {Ext(0x47)}},
    {"end application", "\x1bOF", {Ext(0x4F)}},
    {"home tmux/linux", "\x1b[1~", {Ext(0x47)}},
    {"end tmux/linux", "\x1b[4~", {Ext(0x4F)}},
    {"home rxvt", "\x1b[7~", {Ext(0x47)}},
    {"end rxvt", "\x1b[8~", {Ext(0x4F)}},
    {"page up", "\x1b[5~", {Ext(0x49)}},
    {"page down", "\x1b[6~", {Ext(0x51)}},
    {"insert", "\x1b[2~", {kIns}},
    {"delete", "\x1b[3~", {Ext(0x53)}},
    // Function keys.
    {"F1 xterm", "\x1bOP", {Ext(0x3B)}},
    {"F4 xterm", "\x1bOS", {Ext(0x3E)}},
    {"F1 rxvt", "\x1b[11~", {Ext(0x3B)}},
    {"F5", "\x1b[15~", {Ext(0x3F)}},
    {"F6", "\x1b[17~", {Ext(0x40)}},
    {"F10", "\x1b[21~", {Ext(0x44)}},
    {"F11", "\x1b[23~", {Ext(0x85)}},
    {"F1 linux", "\x1b[[A", {Ext(0x3B)}},
    {"F5 linux", "\x1b[[E", {Ext(0x3F)}},
    // Modifiers, xterm style and rxvt style.
    {"ctrl+left xterm", "\x1b[1;5D", {Ext(0x73)}},
    {"ctrl+right xterm", "\x1b[1;5C", {Ext(0x74)}},
    {"shift+up xterm", "\x1b[1;2A", {Ext(0x48)}},
    {"alt+up xterm", "\x1b[1;3A", {Ext(0x98)}},
    {"ctrl+home xterm", "\x1b[1;5H", {Ext(0x77)}},
    {"ctrl+page up xterm", "\x1b[5;5~", {Ext(0x84)}},
    {"ctrl+delete xterm", "\x1b[3;5~", {Ext(0x93)}},
    {"shift+F1 xterm", "\x1b[1;2P", {Ext(0x54)}},
    {"ctrl+F5 xterm", "\x1b[15;5~", {Ext(0x62)}},
    {"alt+F10 xterm", "\x1b[21;3~", {Ext(0x71)}},
    {"shift+up rxvt", "\x1b[a", {Ext(0x48)}},
    {"ctrl+left rxvt", "\x1bOd", {Ext(0x73)}},
    {"ctrl+home rxvt", "\x1b[7^", {Ext(0x77)}},
    {"shift+insert rxvt", "\x1b[2$", {kIns}},
    {"alt+up rxvt meta prefix", "\x1b\x1b[A", {Ext(0x98)}},
    {"shift+tab", "\x1b[Z", {Ext(0x0F)}},
    // Alt+letter and its kin.
    {"alt+c", "\x1b"
              "c",
     {Ext(0x2E)}},
    {"alt+C", "\x1b"
              "C",
     {Ext(0x2E)}},
    {"alt+q", "\x1bq", {Ext(0x10)}},
    {"alt+m", "\x1bm", {Ext(0x32)}},
    {"alt+1", "\x1b"
              "1",
     {Ext(0x78)}},
    {"alt+O on its own", "\x1bO", {Ext(0x18)}},
    {"alt+backspace", "\x1b\x7f", {Ext(0x0E)}},
    // Control keys.
    {"enter CR", "\r", {Char(13)}},
    {"enter LF", "\n", {Char(13)}},
    {"keypad enter application", "\x1bOM", {Char(13)}},
    {"backspace DEL", "\x7f", {Char(8)}},
    {"backspace BS", "\x08", {Char(8)}},
    {"ctrl+backspace kitty", "\x1b[127;5u", {Char(0x7F)}},
    {"ctrl+backspace modifyOtherKeys", "\x1b[27;5;127~", {Char(0x7F)}},
    {"esc alone", "\x1b", {Char(27)}},
    {"esc twice", "\x1b\x1b", {Char(27), Char(27)}},
    {"ctrl+c is the break key", "\x03", {kBreak}},
    {"ctrl keys reach the program", "\x13\x11\x04\x06\x16\x1a\x01",
     {Char(0x13), Char(0x11), Char(4), Char(6), Char(0x16), Char(0x1A), Char(1)}},
    {"tab", "\t", {Char(9)}},
    // Text: UTF-8 into CP437.
    {"ascii", "V=12.5", {Char('V'), Char('='), Char('1'), Char('2'), Char('.'), Char('5')}},
    {"french letters", "\xc3\xa9\xc3\xa8\xc3\xa0\xc3\xa7\xc2\xb0",
     {Char(0x82), Char(0x8A), Char(0x85), Char(0x87), Char(0xF8)}},
    {"shade and block", "\xe2\x96\x91\xe2\x96\x88", {Char(0xB0), Char(0xDB)}},
    {"character CP437 lacks is dropped", "a\xe2\x82\xac" "b", {Char('a'), Char('b')}},
    {"emoji dropped", "\xf0\x9f\x98\x80z", {Char('z')}},
    {"stray continuation dropped", "\x80x\xbf", {Char('x')}},
    {"truncated UTF-8 then ascii", "\xc3x", {Char('x')}},
    {"overlong form dropped", "\xc0\xaf\xe0\x80\xafk", {Char('k')}},
    {"surrogate dropped", "\xed\xa0\x80k", {Char('k')}},
    {"impossible lead dropped", "\xff\xfe" "k", {Char('k')}},
    // Garbage: nothing of it reaches the program.
    {"unknown CSI dropped", "\x1b[99~x", {Char('x')}},
    {"unknown final dropped", "\x1b[5;5zx", {Char('x')}},
    {"mouse report dropped", "\x1b[<0;12;5Mx", {Char('x')}},
    {"cursor report is no key", "\x1b[12;40Rx", {Char('x')}},
    {"broken CSI: control byte read anew", "\x1b[1\r", {Char(13)}},
    {"truncated CSI at timeout dropped", "\x1b[1;5", {}},
    {"bracketed paste markers dropped", "\x1b[200~ab\x1b[201~", {Char('a'), Char('b')}},
    {"keys back to back", "\x1b[A\x1b[Bq\x1bOP",
     {Ext(0x48), Ext(0x50), Char('q'), Ext(0x3B)}},
};

TEST(TerminalKeyDecoder, DecodesWhatTerminalsSend) {
  for (const Case& c : kCases) {
    // Comparing the descriptions rather than the vectors makes a mismatch print as readable key
    // codes.
    EXPECT_EQ(Describe(Decode(c.bytes)), Describe(c.keys)) << c.name;
  }
}

// The same bytes one at a time, as a slow link delivers them: the result
// must not depend on where reads split a sequence.
TEST(TerminalKeyDecoder, SplitReadsGiveTheSameKeys) {
  for (const Case& c : kCases) {
    // One decoder serves all the bytes of a case, since it has to carry a partial sequence from
    // one Feed to the next; a new one for each case keeps leftovers out of the following case.
    KeyDecoder decoder;
    std::vector<PcKeyPress> presses;
    // The view points at the loop's own copy of the byte, which is gone after this turn, so the
    // decoder must keep its own copy of whatever it holds over.
    for (char byte : c.bytes) decoder.Feed(std::string_view(&byte, 1), presses);
    // The timeout comes only after the last byte. Called between bytes, it would cut "\x1b[A"
    // short after its ESC.
    decoder.Timeout(presses);
    EXPECT_EQ(Describe(EventsOf(presses)), Describe(c.keys)) << c.name;
  }
}

// Follows the up key byte by byte. After ESC alone no press may be reported, as it could be the
// Esc key or the start of a sequence; "[" still leaves it open, and "A" completes it. No Timeout
// is called, so the final byte alone must release the key.
TEST(TerminalKeyDecoder, EscapeWaitsForTheNextBytes) {
  KeyDecoder decoder;
  std::vector<PcKeyPress> presses;
  decoder.Feed("\x1b", presses);
  EXPECT_TRUE(presses.empty());
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("[", presses);
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("A", presses);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(Describe(EventsOf(presses)), Describe({Ext(0x48)}));
}

TEST(TerminalKeyDecoder, EndlessSequenceIsDroppedNotHeld) {
  KeyDecoder decoder;
  std::vector<PcKeyPress> presses;
  // Ten thousand parameter digits and no final byte: the decoder has to give up by itself, before
  // any timeout.
  decoder.Feed("\x1b[" + std::string(10000, '1'), presses);
  EXPECT_FALSE(decoder.Pending());
  // If the sequence were still open, this x would be taken as part of it. Expecting exactly one x
  // also shows that none of the digits leaked out as typed text.
  decoder.Feed("x", presses);
  EXPECT_EQ(Describe(EventsOf(presses)), Describe({Char('x')}));
}

TEST(TerminalKeyDecoder, BurstOfTenThousandKeys) {
  std::string burst;
  // Mixes keys of three, two and one bytes in turn: up, é, 7. That makes 3334 ups and 3333 of each
  // of the others, 20001 bytes for 10000 keys.
  for (int i = 0; i < 10000; ++i) burst += (i % 3 == 0) ? "\x1b[A" : (i % 3 == 1) ? "\xc3\xa9" : "7";
  const std::vector<KeyEvent> keys = Decode(burst);
  // An ASSERT, because the lines below index up to keys[9999] and must not run on a shorter list.
  ASSERT_EQ(keys.size(), 10000u);
  EXPECT_EQ(keys[0], Ext(0x48));
  EXPECT_EQ(keys[1], Char(0x82));
  // 9999 is divisible by 3, so the last key is an up again; a lost or doubled key earlier on would
  // shift the pattern.
  EXPECT_EQ(keys[9999], Ext(0x48));
}

// The PC keyboard's table from what terminals send (xterm's modifier forms,
// CSI u where xterm has none, the keypad in application mode). The
// terminal's front end turns each press into key words with the PC's shift
// state as it is when the bytes come in, as done here.
TEST(TerminalKeyDecoder, GivesThePcKeyTable) {
  // Maps a row's name to the bytes that stand for it. Several rows share the same bytes, such as
  // Letter and CapsLetter, or KeypadDigit and KeypadEndNumOff: the bytes alone can't tell these
  // apart, only the state of the keyboard they are played into. Ctrl2 is built as std::string(1,
  // '\0') because the literal "\0" would give an empty string.
  const std::map<std::string, std::string> bytes = {
      {"Home", "\x1b[H"}, {"Up", "\x1b[A"}, {"PgUp", "\x1b[5~"}, {"Left", "\x1b[D"},
      {"Right", "\x1b[C"}, {"End", "\x1b[F"}, {"Down", "\x1b[B"}, {"PgDn", "\x1b[6~"},
      {"Del", "\x1b[3~"}, {"ShiftHome", "\x1b[1;2H"}, {"CtrlLeft", "\x1b[1;5D"},
      {"CtrlUp", "\x1b[1;5A"}, {"AltPgDn", "\x1b[6;3~"}, {"CtrlDel", "\x1b[3;5~"},
      {"Ins", "\x1b[2~"}, {"InsOff", "\x1b[2~"}, {"ShiftIns", "\x1b[2;2~"},
      {"CtrlIns", "\x1b[2;5~"}, {"AltInsHeld", "\x1b[2;3~\x1b[2;3~"},
      {"F1", "\x1bOP"}, {"F10", "\x1b[21~"}, {"F11", "\x1b[23~"}, {"F12", "\x1b[24~"},
      {"ShiftF1", "\x1b[1;2P"}, {"CtrlF12", "\x1b[24;5~"}, {"AltF3", "\x1b[1;3R"},
      {"Enter", "\r"}, {"CtrlEnter", "\x1b[13;5u"}, {"AltEnter", "\x1b\r"},
      {"Backspace", "\x7f"}, {"CtrlBackspace", "\x1b[127;5u"}, {"AltBackspace", "\x1b\x7f"},
      {"Esc", "\x1b"}, {"Tab", "\t"}, {"ShiftTab", "\x1b[Z"}, {"CtrlTab", "\x1b[9;5u"},
      {"AltTab", "\x1b\t"},
      {"KeypadDigit", "\x1bOq"}, {"KeypadPoint", "\x1bOn"}, {"KeypadFive", "\x1bOu"},
      {"KeypadEndNumOff", "\x1bOq"}, {"KeypadUpShifted", "\x1bO2x"},
      {"KeypadDigitShifted", "\x1bO2x"}, {"KeypadInsShifted", "\x1bO2p"},
      {"KeypadIns", "\x1bOp"}, {"KeypadDel", "\x1bOn"}, {"KeypadFiveNumOff", "\x1bOu"},
      {"KeypadCtrlLeft", "\x1bO5t"}, {"KeypadCtrlHomeNumOn", "\x1bO5w"},
      {"KeypadCtrlFive", "\x1bO5u"}, {"KeypadAlt", "\x1bO3w"},
      {"Letter", "a"}, {"ShiftLetter", "A"}, {"CapsLetter", "a"}, {"CapsShiftLetter", "A"},
      {"CapsDigit", "7"}, {"Space", " "}, {"EAcute", "\xc3\xa9"}, {"CapsEAcute", "\xc3\xa9"},
      {"CapsEGraveHasNoCapital", "\xc3\xa8"}, {"Degree", "\xc2\xb0"},
      {"EuroHasNoPlace", "\xe2\x82\xac"},
      {"CtrlA", "\x01"}, {"CtrlS", "\x13"}, {"CtrlD", "\x04"}, {"CtrlC", "\x03"},
      {"Ctrl2", std::string(1, '\0')}, {"CtrlBracket", "\x1b[91;5u"},
      {"AltC", "\x1b" "c"}, {"AltQ", "\x1bq"}, {"Alt1", "\x1b" "1"}, {"Alt0", "\x1b" "0"},
      {"AltEquals", "\x1b="}, {"AltSemicolon", "\x1b;"}, {"AltSpace", "\x1b "},
      {"CtrlAltLetter", "\x1b[101;7u"},
  };
  // Rows for which there are no bytes to send, each with the reason. No name stands in both maps.
  const std::map<std::string, std::string> cannot = {
      {"InsHeld", "a terminal repeats a held key as presses"},
      {"KeypadInsHeld", "a terminal repeats a held key as presses"},
      {"CapsLock", "a terminal sends nothing for the locks"},
      {"CapsLockOff", "a terminal sends nothing for the locks"},
      {"CapsLockHeld", "a terminal sends nothing for the locks"},
      {"NumLock", "a terminal sends nothing for the locks"},
      {"ScrollLock", "a terminal sends nothing for the locks"},
      {"CtrlPause", "the terminal's break is Ctrl+C (its signal character)"},
      {"Pause", "a terminal sends nothing for Pause"},
  };
  key_table::ExpectEveryRow<std::string>(bytes, cannot, [](const std::string& b,
                                                           KeyboardData& keyboard) {
    // A new decoder for each call, so nothing held from one row reaches the next.
    KeyDecoder decoder;
    std::vector<PcKeyPress> presses;
    decoder.Feed(b, presses);
    // The Esc row needs this: its single ESC byte stays pending until the timeout.
    decoder.Timeout(presses);
    for (const PcKeyPress& press : presses) {
      // The shift state is read anew for each press, after the events of the press before have
      // been applied, so a key that changes the state affects the next one. Within one press it is
      // read once, before any of its events are applied. AltInsHeld, whose bytes hold two presses,
      // goes through here twice.
      for (const KeyEvent& event : PressPcKey(press, keyboard.ShiftState())) keyboard.Apply(event);
    }
  });
}

}  // namespace
}  // namespace vrz
