#include "front_ends/terminal/screen_painter.h"

#include "pc/cp437.h"

namespace vrz {

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// Cells shown as a blank: the PC shows 0 and 255 as blanks too.
bool IsBlank(const TextCell& cell) {
  return cell.character == ' ' || cell.character == 0 || cell.character == 0xFF;
}

// Below this many blank cells up to the row's end, writing them costs less
// than erasing to the end of the line.
constexpr int kShortestErase = 4;
// A gap of unchanged cells this short is written again rather than jumped.
constexpr int kLongestRewrite = 4;

}  // namespace

void ScreenPainter::Invalidate() {
  valid_ = false;
  attribute_ = -1;
  column_ = -1;
  row_ = -1;
  cursorShown_ = -1;
}

void ScreenPainter::AppendAttribute(int from, uint8_t attribute, std::string& out) {
  if (from == attribute) return;
  const int colour = attribute & 0x0F;
  const int colourCode = colour < 8 ? 30 + kAnsiColour[colour] : 90 + kAnsiColour[colour - 8];
  const int backgroundCode = 40 + kAnsiColour[(attribute >> 4) & 0x07];
  const bool blink = (attribute & 0x80) != 0;
  if (from < 0 || ((from & 0x80) != 0 && !blink)) {
    out += blink ? "\x1b[0;5;" : "\x1b[0;";
    out += std::to_string(colourCode);
    out += ';';
    out += std::to_string(backgroundCode);
    out += 'm';
    return;
  }
  std::string parts;
  if ((from & 0x0F) != colour) parts += std::to_string(colourCode);
  if (((from >> 4) & 0x07) != ((attribute >> 4) & 0x07)) {
    if (!parts.empty()) parts += ';';
    parts += std::to_string(backgroundCode);
  }
  if (blink && (from & 0x80) == 0) {
    if (!parts.empty()) parts += ';';
    parts += '5';
  }
  out += "\x1b[";
  out += parts;
  out += 'm';
}

void ScreenPainter::MoveTo(int column, int row, std::string& out) {
  if (column == column_ && row == row_) return;
  if (column == 1 && row == 1) {
    out += "\x1b[H";
  } else {
    out += "\x1b[";
    out += std::to_string(row);
    out += ';';
    out += std::to_string(column);
    out += 'H';
  }
  column_ = column;
  row_ = row;
}

void ScreenPainter::PutCell(const TextCell& cell, std::string& out) {
  AppendAttribute(attribute_, cell.attribute, out);
  attribute_ = cell.attribute;
  AppendCp437AsUtf8(out, cell.character);
  shown_[static_cast<size_t>((row_ - 1) * TextScreen::kColumns + (column_ - 1))] = cell;
  // Past the last column a terminal waits to wrap: where its cursor is then
  // differs between terminals, so it is taken as unknown.
  column_ = column_ < TextScreen::kColumns ? column_ + 1 : -1;
}

void ScreenPainter::Paint(const TextScreen& screen, bool showCursor, std::string& out) {
  constexpr int kColumns = TextScreen::kColumns;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    const auto changed = [&](int column) {
      return !valid_ || !(screen.At(column, row) == shown_[static_cast<size_t>(
                                                         (row - 1) * kColumns + (column - 1))]);
    };
    // Where the row's run of blanks in one attribute starts, up to its end.
    const TextCell& last = screen.At(kColumns, row);
    int tailStart = kColumns + 1;
    if (IsBlank(last)) {
      tailStart = kColumns;
      while (tailStart > 1 && IsBlank(screen.At(tailStart - 1, row)) &&
             screen.At(tailStart - 1, row).attribute == last.attribute) {
        --tailStart;
      }
    }
    int column = 1;
    while (column <= kColumns) {
      if (!changed(column)) {
        ++column;
        continue;
      }
      if (column >= tailStart && kColumns - column + 1 >= kShortestErase) {
        MoveTo(column, row, out);
        AppendAttribute(attribute_, last.attribute, out);
        attribute_ = last.attribute;
        out += "\x1b[K";
        for (int c = column; c <= kColumns; ++c) {
          shown_[static_cast<size_t>((row - 1) * kColumns + (c - 1))] = screen.At(c, row);
        }
        break;
      }
      if (row_ == row && column_ > 0 && column_ < column && column - column_ <= kLongestRewrite) {
        while (column_ < column) PutCell(screen.At(column_, row), out);
      }
      MoveTo(column, row, out);
      PutCell(screen.At(column, row), out);
      ++column;
    }
  }
  valid_ = true;
  if (showCursor) {
    MoveTo(screen.cursorColumn, screen.cursorRow, out);
    if (cursorShown_ != 1) out += "\x1b[?25h";
    cursorShown_ = 1;
  } else {
    HideCursor(out);
  }
}

void ScreenPainter::HideCursor(std::string& out) {
  if (cursorShown_ != 0) out += "\x1b[?25l";
  cursorShown_ = 0;
}

}  // namespace vrz
