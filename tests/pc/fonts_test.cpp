#include "pc/fonts.h"

#include <gtest/gtest.h>

#include <bit>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vrz {
namespace {

struct FontSize {
  const char* name;
  int height;
  const uint8_t* (*glyph)(uint8_t);
};

void PrintTo(const FontSize& font, std::ostream* out) { *out << font.name; }

std::vector<uint8_t> Rows(const FontSize& font, uint8_t character) {
  const uint8_t* glyph = font.glyph(character);
  return {glyph, glyph + font.height};
}

int InkCount(const std::vector<uint8_t>& rows) {
  int count = 0;
  for (uint8_t row : rows) count += std::popcount(row);
  return count;
}

int FirstInkRow(const std::vector<uint8_t>& rows) {
  for (size_t y = 0; y < rows.size(); ++y)
    if (rows[y]) return static_cast<int>(y);
  return -1;
}

int LastInkRow(const std::vector<uint8_t>& rows) {
  for (size_t y = rows.size(); y-- > 0;)
    if (rows[y]) return static_cast<int>(y);
  return -1;
}

bool Blank(uint8_t character) { return character == 0 || character == ' ' || character == 0xFF; }

class FontTest : public ::testing::TestWithParam<FontSize> {};

TEST_P(FontTest, SolidBlockUnderscoreAndBlanks) {
  const FontSize& font = GetParam();
  for (uint8_t row : Rows(font, 219)) EXPECT_EQ(row, 0xFF);
  // The underscore is the bottom row only, and all of it, so that a run of
  // them draws one unbroken line.
  const std::vector<uint8_t> underscore = Rows(font, '_');
  EXPECT_EQ(underscore.back(), 0xFF);
  EXPECT_EQ(InkCount(underscore), 8);
  for (uint8_t blank : {uint8_t{0}, uint8_t{' '}, uint8_t{0xFF}}) {
    EXPECT_EQ(InkCount(Rows(font, blank)), 0) << int{blank};
  }
}

TEST_P(FontTest, HouseHasRoofHollowWallsAndFloor) {
  const std::vector<uint8_t> house = Rows(GetParam(), 127);
  const int top = FirstInkRow(house);
  const int bottom = LastInkRow(house);
  ASSERT_GE(bottom - top, 4);
  EXPECT_LE(std::popcount(house[top]), 2) << "roof ends in a point";
  EXPECT_GE(std::popcount(house[bottom]), 5) << "solid floor";
  const uint8_t wall = house[bottom - 1];
  EXPECT_EQ(std::popcount(wall), 2) << "hollow inside";
  EXPECT_EQ(house[bottom - 1], house[bottom - 2]) << "straight walls";
  // The walls stand at the ends of the floor.
  EXPECT_EQ(std::countl_zero(wall), std::countl_zero(house[bottom]));
  EXPECT_EQ(std::countr_zero(wall), std::countr_zero(house[bottom]));
}

TEST_P(FontTest, ShadesCoverTheirShareAndTile) {
  const FontSize& font = GetParam();
  const struct {
    uint8_t character;
    int dotsPerRow;
  } shades[] = {{0xB0, 2}, {0xB1, 4}, {0xB2, 6}};
  for (const auto& shade : shades) {
    SCOPED_TRACE(int{shade.character});
    const std::vector<uint8_t> rows = Rows(font, shade.character);
    for (int y = 0; y < font.height; ++y) {
      EXPECT_EQ(std::popcount(rows[y]), shade.dotsPerRow);
      // Period 4 across (so cells side by side continue the pattern) and 2
      // down (the cell height is even, so stacked cells do too).
      EXPECT_EQ(rows[y] >> 4, rows[y] & 0x0F);
      if (y >= 2) {
        EXPECT_EQ(rows[y], rows[y - 2]);
      }
    }
    EXPECT_NE(rows[0], rows[1]);
  }
  // The light shade is scattered dots: none touches another.
  const std::vector<uint8_t> light = Rows(font, 0xB0);
  for (int y = 0; y < font.height; ++y) {
    EXPECT_EQ(light[y] & (light[y] << 1), 0);
    if (y > 0) {
      EXPECT_EQ(light[y] & light[y - 1], 0);
    }
  }
}

TEST_P(FontTest, HalfBlocks) {
  const FontSize& font = GetParam();
  const int half = font.height / 2;
  for (int y = 0; y < font.height; ++y) {
    EXPECT_EQ(font.glyph(0xDC)[y], y >= half ? 0xFF : 0x00);
    EXPECT_EQ(font.glyph(0xDF)[y], y < half ? 0xFF : 0x00);
    EXPECT_EQ(font.glyph(0xDD)[y], 0xF0);
    EXPECT_EQ(font.glyph(0xDE)[y], 0x0F);
  }
}

TEST_P(FontTest, EveryVisibleCharacterHasInk) {
  const FontSize& font = GetParam();
  for (int c = 0; c < 256; ++c) {
    if (Blank(static_cast<uint8_t>(c))) continue;
    EXPECT_GT(InkCount(Rows(font, static_cast<uint8_t>(c))), 0) << "character " << c;
  }
}

TEST_P(FontTest, PrintableAsciiAndAccentedLettersAreAllDistinct) {
  const FontSize& font = GetParam();
  std::set<std::vector<uint8_t>> seen;
  std::vector<int> characters;
  for (int c = 0x21; c < 0x7F; ++c) characters.push_back(c);
  for (int c = 0x80; c <= 0xA5; ++c) characters.push_back(c);
  for (int c : characters) {
    EXPECT_TRUE(seen.insert(Rows(font, static_cast<uint8_t>(c))).second)
        << "character " << c << " looks like another";
  }
}

// Each accented letter with its base letter and where its mark goes.
struct Accented {
  uint8_t character;
  char base;
  bool markBelow;
};
constexpr Accented kAccented[] = {
    {0x82, 'e', false}, {0x8A, 'e', false}, {0x88, 'e', false}, {0x89, 'e', false},
    {0x85, 'a', false}, {0x83, 'a', false}, {0x84, 'a', false}, {0xA0, 'a', false},
    {0x86, 'a', false}, {0x87, 'c', true},  {0x97, 'u', false}, {0x96, 'u', false},
    {0x81, 'u', false}, {0xA3, 'u', false}, {0x93, 'o', false}, {0x94, 'o', false},
    {0x95, 'o', false}, {0xA2, 'o', false}, {0x8C, 'i', false}, {0x8B, 'i', false},
    {0x8D, 'i', false}, {0xA1, 'i', false}, {0x98, 'y', false}, {0xA4, 'n', false},
    {0x80, 'C', true},  {0x90, 'E', false}, {0x8E, 'A', false}, {0x8F, 'A', false},
    {0x99, 'O', false}, {0x9A, 'U', false}, {0xA5, 'N', false},
};

TEST_P(FontTest, AccentedLettersCarryTheirMark) {
  const FontSize& font = GetParam();
  for (const Accented& letter : kAccented) {
    SCOPED_TRACE(int{letter.character});
    const std::vector<uint8_t> accented = Rows(font, letter.character);
    const std::vector<uint8_t> base = Rows(font, static_cast<uint8_t>(letter.base));
    EXPECT_NE(accented, base);
    if (letter.base == 'i') continue;  // the dot of i is above it already
    if (letter.markBelow) {
      EXPECT_GT(LastInkRow(accented), LastInkRow(base)) << "cedilla below the letter";
    } else {
      const int baseTop = FirstInkRow(base);
      if (baseTop > 0) {
        EXPECT_LT(FirstInkRow(accented), baseTop) << "accent above the letter";
      } else {
        // A capital that fills the cell's top row is lowered under its mark.
        EXPECT_NE(accented[0], base[0]);
        EXPECT_EQ(LastInkRow(accented), LastInkRow(base));
      }
    }
  }
}

// Arms of a box-drawing character: up, down, left, right; 0 none, 1 single,
// 2 double.
struct Box {
  uint8_t character;
  int up, down, left, right;
};
constexpr Box kBoxes[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
    {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
    {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
    {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
    {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
    {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
    {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
    {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
    {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

// The pixels a glyph has on one edge, as an 8- or 16-bit mask.
uint32_t TopEdge(const std::vector<uint8_t>& rows) { return rows.front(); }
uint32_t BottomEdge(const std::vector<uint8_t>& rows) { return rows.back(); }
uint32_t ColumnEdge(const std::vector<uint8_t>& rows, uint8_t bit) {
  uint32_t mask = 0;
  for (size_t y = 0; y < rows.size(); ++y)
    if (rows[y] & bit) mask |= 1u << y;
  return mask;
}
uint32_t LeftEdge(const std::vector<uint8_t>& rows) { return ColumnEdge(rows, 0x80); }
uint32_t RightEdge(const std::vector<uint8_t>& rows) { return ColumnEdge(rows, 0x01); }

// Separate runs of set bits: one line crossing an edge, or two.
int Runs(uint32_t mask) {
  int runs = 0;
  for (; mask; mask &= mask + (mask & -mask)) ++runs;
  return runs;
}

TEST_P(FontTest, BoxDrawingLinesReachTheEdgesOfTheirArms) {
  const FontSize& font = GetParam();
  for (const Box& box : kBoxes) {
    SCOPED_TRACE(int{box.character});
    const std::vector<uint8_t> rows = Rows(font, box.character);
    EXPECT_EQ(Runs(TopEdge(rows)), box.up);
    EXPECT_EQ(Runs(BottomEdge(rows)), box.down);
    EXPECT_EQ(Runs(LeftEdge(rows)), box.left);
    EXPECT_EQ(Runs(RightEdge(rows)), box.right);
  }
}

TEST_P(FontTest, BoxDrawingJoinsEveryNeighbourOfTheSameWeight) {
  // An arm of a given weight crosses an edge at the same pixels in every
  // character, and the facing arm of the neighbour meets it there: so any
  // two characters placed side by side or one over the other join.
  const FontSize& font = GetParam();
  uint32_t vertical[3] = {};
  uint32_t horizontal[3] = {};
  for (const Box& box : kBoxes) {
    SCOPED_TRACE(int{box.character});
    const std::vector<uint8_t> rows = Rows(font, box.character);
    const struct {
      int weight;
      uint32_t edge;
      uint32_t* expected;
    } arms[] = {{box.up, TopEdge(rows), vertical},
                {box.down, BottomEdge(rows), vertical},
                {box.left, LeftEdge(rows), horizontal},
                {box.right, RightEdge(rows), horizontal}};
    for (const auto& arm : arms) {
      if (arm.weight == 0) continue;
      uint32_t& expected = arm.expected[arm.weight];
      if (expected == 0) expected = arm.edge;
      EXPECT_EQ(arm.edge, expected);
    }
  }
  // A single line lies between the two of a double one.
  for (uint32_t* masks : {vertical, horizontal}) {
    ASSERT_NE(masks[1], 0u);
    ASSERT_NE(masks[2], 0u);
    const uint32_t lowDouble = masks[2] & -masks[2];
    EXPECT_GT(masks[1], lowDouble);
    EXPECT_LT(masks[1], masks[2] - lowDouble);
  }
}

TEST_P(FontTest, LineAndCornerSpotChecks) {
  const FontSize& font = GetParam();
  // The single horizontal line runs the whole width on one row.
  const std::vector<uint8_t> dash = Rows(font, 0xC4);
  EXPECT_EQ(InkCount(dash), 8);
  EXPECT_EQ(std::popcount(dash[FirstInkRow(dash)]), 8);
  // The single vertical line runs the whole height in one column.
  const std::vector<uint8_t> bar = Rows(font, 0xB3);
  EXPECT_EQ(InkCount(bar), font.height);
  for (uint8_t row : bar) EXPECT_EQ(row, bar[0]);
  // The cross is the two put together.
  const std::vector<uint8_t> cross = Rows(font, 0xC5);
  for (int y = 0; y < font.height; ++y) EXPECT_EQ(cross[y], dash[y] | bar[y]);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, FontTest,
                         ::testing::Values(FontSize{"8x8", 8, &Glyph8x8},
                                           FontSize{"8x16", 16, &Glyph8x16}),
                         [](const auto& info) { return std::string("Font") + info.param.name; });

TEST(FontTest, DigitsAndPointSitOnTheBaseline) {
  // The live pH is drawn in the 8 x 8 font: digits share a baseline and the
  // point sits on it.
  const std::vector<uint8_t> point(Glyph8x8('.'), Glyph8x8('.') + 8);
  for (char digit = '0'; digit <= '9'; ++digit) {
    const std::vector<uint8_t> rows(Glyph8x8(digit), Glyph8x8(digit) + 8);
    EXPECT_EQ(LastInkRow(rows), LastInkRow(point)) << digit;
  }
}

}  // namespace
}  // namespace vrz
