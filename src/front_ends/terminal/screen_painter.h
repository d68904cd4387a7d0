#pragma once

#include <array>
#include <string>

#include "pc/video.h"

namespace vrz {

// Brings a terminal from what it shows to a new state of the 80 x 25 text
// screen with ECMA-48 sequences, writing only the cells that changed. The
// screen sits at the terminal's top left corner. PC colours go through the
// terminal's own 16-colour palette (SGR 30-37, 90-97 and 40-47), blink
// through SGR 5, CP437 through UTF-8.
class ScreenPainter {
 public:
  // The terminal shows nothing known (just cleared, resized): the next
  // Paint writes every cell.
  void Invalidate();
  // Appends to `out` the bytes that make the terminal show `screen`, with
  // the cursor at the screen's cursor when `showCursor`, else hidden.
  void Paint(const TextScreen& screen, bool showCursor, std::string& out);
  // Appends what hides the cursor, unless it is hidden already.
  void HideCursor(std::string& out);

  // The SGR sequence that sets `attribute` from `from` (-1: unknown).
  static void AppendAttribute(int from, uint8_t attribute, std::string& out);

 private:
  void MoveTo(int column, int row, std::string& out);
  void PutCell(const TextCell& cell, std::string& out);

  std::array<TextCell, TextScreen::kColumns * TextScreen::kRows> shown_{};
  bool valid_ = false;
  int attribute_ = -1;  // the terminal's current colours, -1 unknown
  int column_ = -1;     // the terminal's cursor, -1 unknown
  int row_ = -1;
  int cursorShown_ = -1;  // -1 unknown
};

}  // namespace vrz
