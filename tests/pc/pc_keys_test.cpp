#include "pc/pc_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/cp437.h"
#include "pc/keyboard_data.h"
#include "support/pc_key_table.h"

namespace vrz {
namespace {

constexpr PcModifiers kPlain{};
constexpr PcModifiers kShift{true, false, false};
constexpr PcModifiers kCtrl{false, true, false};
constexpr PcModifiers kAlt{false, false, true};

PcKey FunctionKey(int number) {
  return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + number - 1);
}

// The function keys run in four rows of consecutive codes, F11 and F12 in a
// row of their own after the cursor block's Ctrl codes.
TEST(PcKeys, FunctionKeysUnderEachModifier) {
  struct Row {
    PcModifiers modifiers;
    int f1, f11;
  };
  const Row rows[] = {
      {kPlain, 0x3B, 0x85}, {kShift, 0x54, 0x87}, {kCtrl, 0x5E, 0x89}, {kAlt, 0x68, 0x8B}};
  for (const Row& row : rows) {
    for (int number = 1; number <= 12; ++number) {
      const int expected = number <= 10 ? row.f1 + number - 1 : row.f11 + number - 11;
      EXPECT_EQ(ExtendedCode(FunctionKey(number), row.modifiers), expected)
          << "F" << number << " from row " << row.f1;
    }
  }
}

// Shift leaves the cursor block alone; Alt moves each key 0x50 up; Ctrl
// has codes of its own.
TEST(PcKeys, CursorBlockUnderEachModifier) {
  struct Key {
    PcKey key;
    int plain, ctrl;
  };
  const Key keys[] = {
      {PcKey::kHome, 0x47, 0x77},  {PcKey::kUp, 0x48, 0x8D},    {PcKey::kPageUp, 0x49, 0x84},
      {PcKey::kLeft, 0x4B, 0x73},  {PcKey::kRight, 0x4D, 0x74}, {PcKey::kEnd, 0x4F, 0x75},
      {PcKey::kDown, 0x50, 0x91},  {PcKey::kPageDown, 0x51, 0x76},
      {PcKey::kInsert, 0x52, 0x92}, {PcKey::kDelete, 0x53, 0x93},
  };
  for (const Key& k : keys) {
    EXPECT_EQ(ExtendedCode(k.key, kPlain), k.plain) << k.plain;
    EXPECT_EQ(ExtendedCode(k.key, kShift), k.plain) << k.plain;
    EXPECT_EQ(ExtendedCode(k.key, kCtrl), k.ctrl) << k.plain;
    EXPECT_EQ(ExtendedCode(k.key, kAlt), k.plain + 0x50) << k.plain;
    EXPECT_EQ(ExtendedCode(k.key, PcModifiers{true, true, true}), k.plain + 0x50) << k.plain;
    EXPECT_EQ(ExtendedCode(k.key, PcModifiers{true, true, false}), k.ctrl) << k.plain;
  }
}

TEST(PcKeys, KeypadLegendsWithNumLockOff) {
  const std::string legends = "789461230.";
  const PcKey keys[] = {PcKey::kHome, PcKey::kUp,   PcKey::kPageUp,   PcKey::kLeft,
                        PcKey::kRight, PcKey::kEnd, PcKey::kDown,     PcKey::kPageDown,
                        PcKey::kInsert, PcKey::kDelete};
  for (size_t i = 0; i < legends.size(); ++i) {
    EXPECT_EQ(KeypadCursorKey(legends[i]), keys[i]) << legends[i];
  }
  EXPECT_EQ(KeypadCursorKey('5'), std::nullopt);
  EXPECT_EQ(KeypadCursorKey('+'), std::nullopt);
}

// Alt gives the code of the key, whichever of its two characters it types.
TEST(PcKeys, AltCodesFollowTheKeyNotTheCharacter) {
  const std::string unshifted = "abcdefghijklmnopqrstuvwxyz1234567890-=[];'`\\,./";
  const std::string shifted = "ABCDEFGHIJKLMNOPQRSTUVWXYZ!@#$%^&*()_+{}:\"~|<>?";
  const int codes[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26,
                       0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D,
                       0x15, 0x2C, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81,
                       0x82, 0x83, 0x1A, 0x1B, 0x27, 0x28, 0x29, 0x2B, 0x33, 0x34, 0x35};
  ASSERT_EQ(unshifted.size(), std::size(codes));
  ASSERT_EQ(shifted.size(), std::size(codes));
  for (size_t i = 0; i < unshifted.size(); ++i) {
    EXPECT_EQ(AltCode(static_cast<uint8_t>(unshifted[i])), codes[i]) << unshifted[i];
    EXPECT_EQ(AltCode(static_cast<uint8_t>(shifted[i])), codes[i]) << shifted[i];
  }
  EXPECT_EQ(AltCode(' '), 0);
  EXPECT_EQ(AltCode('\r'), 0);
  EXPECT_EQ(AltCode(0x82), 0);
}

// The rules of the PC keyboard, each row one key press (or a key held) and
// what the BIOS makes of it. The front ends' tests run the same rows.
TEST(PcKeys, EachPressGivesWhatTheBiosQueues) {
  for (const key_table::Row& row : key_table::Rows()) {
    KeyboardData keyboard;
    keyboard.WriteShiftWord(row.shiftBefore);
    for (const PcKeyPress& press : row.presses) {
      for (const KeyEvent& event : PressPcKey(press, keyboard.ShiftState())) keyboard.Apply(event);
    }
    EXPECT_EQ(key_table::Taken(keyboard), key_table::Expected(row)) << row.name;
  }
}

// Held Shift, Ctrl and Alt are the front ends' to report; the rule reads
// only the locks from the shift state, so a held bit changes nothing.
TEST(PcKeys, HeldKeyBitsDoNotChangeThePress) {
  const uint8_t held = KeyboardData::kLeftShift | KeyboardData::kCtrl | KeyboardData::kAlt;
  for (const key_table::Row& row : key_table::Rows()) {
    EXPECT_EQ(PressPcKey(row.presses.front(), row.shiftBefore),
              PressPcKey(row.presses.front(), static_cast<uint8_t>(row.shiftBefore | held)))
        << row.name;
  }
}

TEST(PcKeys, CapitalLettersAreThoseWithTwoCasesInCp437) {
  for (char32_t c : {U'A', U'Z', U'\u00c9', U'\u00c7', U'\u00d1'}) {
    EXPECT_TRUE(IsCapitalLetter(c)) << static_cast<uint32_t>(c);
  }
  for (char32_t c : {U'a', U'1', U'\u00e9', U'\u00c8', U'\u00df', U'@', U'\u20ac'}) {
    EXPECT_FALSE(IsCapitalLetter(c)) << static_cast<uint32_t>(c);
  }
}

// Every UTF-8 text the program takes in is read by one rule: a malformed
// piece is its longest start that could begin a character, and the byte that
// broke it is read anew.
TEST(Utf8, ReadsCharactersAndMalformedPieces) {
  using Kind = Utf8Step::Kind;
  struct Case {
    std::string bytes;
    Kind kind;
    char32_t character;
    size_t used;
  } cases[] = {
      {"a", Kind::kCharacter, 'a', 1},
      {"\xC3\xA9x", Kind::kCharacter, 0xE9, 2},
      {"\xE2\x96\x91", Kind::kCharacter, 0x2591, 3},
      {"\xF0\x9F\x98\x80", Kind::kCharacter, 0x1F600, 4},
      {"\xC3", Kind::kIncomplete, 0, 0},
      {"\xE2\x82", Kind::kIncomplete, 0, 0},
      {"\xE2\x82x", Kind::kMalformed, 0, 2},
      {"\xC3x", Kind::kMalformed, 0, 1},
      {"\x80", Kind::kMalformed, 0, 1},
      {"\xC0\xAF", Kind::kMalformed, 0, 1},       // overlong "/"
      {"\xE0\x80\xAF", Kind::kMalformed, 0, 1},  // overlong
      {"\xED\xA0\x80", Kind::kMalformed, 0, 1},  // surrogate
      {"\xF4\x90\x80\x80", Kind::kMalformed, 0, 1},  // past U+10FFFF
      {"\xFF", Kind::kMalformed, 0, 1},
  };
  for (const Case& c : cases) {
    const Utf8Step step = ReadUtf8(c.bytes);
    EXPECT_EQ(step.kind, c.kind) << c.bytes;
    EXPECT_EQ(step.character, c.character) << c.bytes;
    EXPECT_EQ(step.used, c.used) << c.bytes;
  }
}

}  // namespace
}  // namespace vrz
