// The picture in pixels: lines, marks and the program's own 8 x 8 and
// 8 x 16 glyphs on a buffer of inks, then an indexed PNG (png_writer).
#include <cmath>
#include <cstdlib>

#include "pc/fonts.h"
#include "vrz-courbe/curve_picture.h"
#include "vrz-courbe/png_writer.h"

namespace vrz::courbe {

namespace {

class RasterCanvas final : public Canvas {
 public:
  RasterCanvas() : pixels_(static_cast<size_t>(kPictureWidth) * kPictureHeight, Ink::kPaper) {}

  void Line(PicturePoint from, PicturePoint to, Ink ink, int width, Stroke stroke) override {
    if (!OnCanvas(from) || !OnCanvas(to)) return;
    // Bresenham; a dash is 6 pixels on, 4 off.
    int x = static_cast<int>(std::lround(from.x));
    int y = static_cast<int>(std::lround(from.y));
    const int x1 = static_cast<int>(std::lround(to.x));
    const int y1 = static_cast<int>(std::lround(to.y));
    const int dx = std::abs(x1 - x);
    const int dy = -std::abs(y1 - y);
    const int sx = x < x1 ? 1 : -1;
    const int sy = y < y1 ? 1 : -1;
    int error = dx + dy;
    for (int step = 0;; ++step) {
      if (stroke == Stroke::kSolid || step % 10 < 6) Square(x, y, width, ink);
      if (x == x1 && y == y1) break;
      const int twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x += sx;
      }
      if (twice <= dx) {
        error += dx;
        y += sy;
      }
    }
  }

  void Polyline(const std::vector<PicturePoint>& points, Ink ink, int width) override {
    for (size_t i = 1; i < points.size(); ++i)
      Line(points[i - 1], points[i], ink, width, Stroke::kSolid);
  }

  void Cross(PicturePoint at, Ink ink) override {
    Line({at.x - 4, at.y}, {at.x + 4, at.y}, ink, 2, Stroke::kSolid);
    Line({at.x, at.y - 4}, {at.x, at.y + 4}, ink, 2, Stroke::kSolid);
  }

  void Ring(PicturePoint at, Ink ink) override {
    if (!OnCanvas(at)) return;
    const int cx = static_cast<int>(std::lround(at.x));
    const int cy = static_cast<int>(std::lround(at.y));
    for (int dy = -6; dy <= 6; ++dy) {
      for (int dx = -6; dx <= 6; ++dx) {
        const int r2 = dx * dx + dy * dy;
        if (r2 >= 16 && r2 <= 30) Put(cx + dx, cy + dy, ink);
      }
    }
  }

  void Dot(PicturePoint at, Ink ink) override {
    if (!OnCanvas(at)) return;
    Square(static_cast<int>(std::lround(at.x)) - 1, static_cast<int>(std::lround(at.y)) - 1, 3,
           ink);
  }

  void Text(PicturePoint at, std::string_view text, Ink ink, TextSize size,
            Anchor anchor) override {
    if (!OnCanvas(at)) return;
    const int height = size == TextSize::kSmall ? 8 : 16;
    const int width = 8 * static_cast<int>(text.size());
    int left = static_cast<int>(std::lround(at.x));
    if (anchor == Anchor::kMiddle) left -= width / 2;
    if (anchor == Anchor::kEnd) left -= width;
    const int top = static_cast<int>(std::lround(at.y)) - height / 2;
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t character = static_cast<uint8_t>(text[i]);
      const uint8_t* rows = size == TextSize::kSmall ? Glyph8x8(character) : Glyph8x16(character);
      for (int row = 0; row < height; ++row) {
        for (int column = 0; column < 8; ++column) {
          if (rows[row] & (0x80 >> column)) {
            Put(left + 8 * static_cast<int>(i) + column, top + row, ink);
          }
        }
      }
    }
  }

  const std::vector<Ink>& pixels() const { return pixels_; }

 private:
  // Near enough to draw: the layout keeps everything on the picture, so
  // this only turns away what no layout should give (NaN, overflow).
  static bool OnCanvas(PicturePoint at) {
    constexpr double kMargin = 4 * kPictureWidth;
    return at.x >= -kMargin && at.x <= kMargin && at.y >= -kMargin && at.y <= kMargin;
  }

  void Put(int x, int y, Ink ink) {
    if (x < 0 || y < 0 || x >= kPictureWidth || y >= kPictureHeight) return;
    pixels_[static_cast<size_t>(y) * kPictureWidth + static_cast<size_t>(x)] = ink;
  }

  // A pen `width` pixels wide, centred on the pixel (left-top for even
  // widths).
  void Square(int x, int y, int width, Ink ink) {
    const int start = -(width - 1) / 2;
    for (int dy = start; dy < start + width; ++dy) {
      for (int dx = start; dx < start + width; ++dx) Put(x + dx, y + dy, ink);
    }
  }

  std::vector<Ink> pixels_;
};

}  // namespace

std::vector<Ink> CurvePixels(const TitrationFile& file, const Equivalence& equivalence) {
  RasterCanvas canvas;
  DrawCurve(canvas, file, equivalence);
  return canvas.pixels();
}

std::string CurvePng(const TitrationFile& file, const Equivalence& equivalence) {
  const std::vector<Ink> pixels = CurvePixels(file, equivalence);
  std::vector<uint8_t> indices(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) indices[i] = static_cast<uint8_t>(pixels[i]);
  return IndexedPng(kPictureWidth, kPictureHeight, indices,
                    std::vector<uint32_t>(kInkColours, kInkColours + kInkCount));
}

}  // namespace vrz::courbe
