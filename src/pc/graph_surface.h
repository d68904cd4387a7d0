#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "pc/echo_surface.h"
#include "pc/front_end.h"
#include "pc/video.h"

namespace vrz {

// The 640 x 480 16-colour graph surface of the acquisition screen. Pixel
// coordinates are signed 16-bit values, (0, 0) at the top left; everything
// drawn is clipped to the screen. If opening failed, the next operation
// writes "Graphics error: graphics not initialized" and ends with status 1.
class GraphSurface final : public EchoSurface {
 public:
  // Shows one line of a failure message where the user reads it (the text
  // console, for the machine that owns both).
  using ShowFailureLine = std::function<void(std::string_view line)>;

  GraphSurface(Video& video, FrontEnd& frontEnd, ShowFailureLine showFailureLine);

  // The built-in display driver: its number, or negative when the surface is
  // already open.
  int RegisterDisplayDriver();
  void OpenSurface();
  void CloseSurface();
  bool IsOpen() const { return open_; }

  void UseColour(int colour);
  void UseTextSize(int size);
  void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  void DrawText(int16_t x, int16_t y, std::string_view text);

  // The console's line input, while the surface is open: one 8 x 16 text
  // cell, glyph on black.
  bool TakesEcho() const override { return open_; }
  void EchoCell(int column, int row, uint8_t character, uint8_t colour) override;

  int colour() const { return colour_; }
  int textSize() const { return textSize_; }

 private:
  void RequireOpen();
  void PutPixel(int x, int y);

  Video& video_;
  FrontEnd& frontEnd_;
  ShowFailureLine showFailureLine_;
  bool open_ = false;
  bool failed_ = false;
  uint8_t colour_ = 15;
  int textSize_ = 1;
};

}  // namespace vrz
