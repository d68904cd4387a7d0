#include "pc/pc_keys.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace vrz
