// The picture in pixels: lines, marks and the program's own 8 x 8 and
// 8 x 16 glyphs on a buffer of inks, then an indexed PNG (png_writer).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pc/fonts.h"
#include "vrz-courbe/curve_picture.h"
#include "vrz-courbe/png_writer.h"

namespace vrz::courbe {

namespace {

class RasterCanvas final : public Canvas {
 public:
  // `width` x `height` units, `scale` pixels a unit each way.
  RasterCanvas(int width, int height, int scale)
      : width_(width * std::clamp(scale, 1, 8)),
        height_(height * std::clamp(scale, 1, 8)),
        scale_(std::clamp(scale, 1, 8)),
        pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), Ink::kPaper) {}

  void Line(PicturePoint from, PicturePoint to, Ink ink, int width, Stroke stroke) override {
    if (!OnCanvas(from) || !OnCanvas(to)) return;
    // Bresenham on pixels; a dash is 6 units on, 4 off.
    int x = Pixel(from.x);
    int y = Pixel(from.y);
    const int x1 = Pixel(to.x);
    const int y1 = Pixel(to.y);
    const int dx = std::abs(x1 - x);
    const int dy = -std::abs(y1 - y);
    const int sx = x < x1 ? 1 : -1;
    const int sy = y < y1 ? 1 : -1;
    int error = dx + dy;
    for (int step = 0;; ++step) {
      if (stroke == Stroke::kSolid || step % (10 * scale_) < 6 * scale_) {
        Square(x, y, width * scale_, ink);
      }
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
    const int cx = Pixel(at.x);
    const int cy = Pixel(at.y);
    const int reach = 6 * scale_;
    const int inner = 16 * scale_ * scale_;
    const int outer = 30 * scale_ * scale_;
    for (int dy = -reach; dy <= reach; ++dy) {
      for (int dx = -reach; dx <= reach; ++dx) {
        const int r2 = dx * dx + dy * dy;
        if (r2 >= inner && r2 <= outer) Put(cx + dx, cy + dy, ink);
      }
    }
  }

  void Dot(PicturePoint at, Ink ink) override {
    if (!OnCanvas(at)) return;
    Square(Pixel(at.x), Pixel(at.y), 3 * scale_, ink);
  }

  void Box(PicturePoint at, Ink ink) override {
    const PicturePoint corners[] = {
        {at.x - 3, at.y - 3}, {at.x + 3, at.y - 3}, {at.x + 3, at.y + 3}, {at.x - 3, at.y + 3}};
    for (int i = 0; i < 4; ++i) Line(corners[i], corners[(i + 1) % 4], ink, 1, Stroke::kSolid);
  }

  void Text(PicturePoint at, std::string_view text, Ink ink, TextSize size,
            Anchor anchor) override {
    if (!OnCanvas(at)) return;
    const PictureBox box = TextBox(at, text, size, anchor);
    const int left = static_cast<int>(box.left);
    const int top = static_cast<int>(box.top);
    const int height = size == TextSize::kSmall ? 8 : 16;
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t character = static_cast<uint8_t>(text[i]);
      const uint8_t* rows = size == TextSize::kSmall ? Glyph8x8(character) : Glyph8x16(character);
      for (int row = 0; row < height; ++row) {
        for (int column = 0; column < 8; ++column) {
          if (rows[row] & (0x80 >> column)) {
            // Each dot of the glyph a square of scale x scale pixels.
            const int x = (left + 8 * static_cast<int>(i) + column) * scale_;
            const int y = (top + row) * scale_;
            for (int dy = 0; dy < scale_; ++dy) {
              for (int dx = 0; dx < scale_; ++dx) Put(x + dx, y + dy, ink);
            }
          }
        }
      }
    }
  }

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<Ink>& pixels() const { return pixels_; }

 private:
  // Near enough to draw: the layout keeps everything on the picture, so
  // this only turns away what no layout should give (NaN, overflow).
  static bool OnCanvas(PicturePoint at) {
    constexpr double kMargin = 4 * kClassPictureWidth;
    return at.x >= -kMargin && at.x <= kMargin && at.y >= -kMargin && at.y <= kMargin;
  }

  int Pixel(double unit) const { return static_cast<int>(std::lround(unit * scale_)); }

  void Put(int x, int y, Ink ink) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = ink;
  }

  // A pen `width` pixels wide, centred on the pixel (left-top for even
  // widths).
  void Square(int x, int y, int width, Ink ink) {
    const int start = -(width - 1) / 2;
    for (int dy = start; dy < start + width; ++dy) {
      for (int dx = start; dx < start + width; ++dx) Put(x + dx, y + dy, ink);
    }
  }

  int width_;
  int height_;
  int scale_;
  std::vector<Ink> pixels_;
};

// PNG bytes of the canvas's pixels, or empty when they cannot be coded.
std::string EncodePng(const RasterCanvas& canvas) {
  const std::vector<Ink>& pixels = canvas.pixels();
  std::vector<uint8_t> indices(pixels.size());
  uint8_t highest = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    indices[i] = static_cast<uint8_t>(pixels[i]);
    highest = std::max(highest, indices[i]);
  }
  // The inks up to the last one drawn: a single curve's fit in 4 bits a pixel.
  return IndexedPng(canvas.width(), canvas.height(), indices,
                    std::vector<uint32_t>(kInkColours, kInkColours + highest + 1));
}

RasterCanvas CurveRaster(const TitrationFile& file, const CurveAnalysis& analysis, int scale) {
  RasterCanvas canvas(kPictureWidth, kPictureHeight, scale);
  DrawCurve(canvas, file, analysis);
  return canvas;
}

RasterCanvas ClassRaster(const std::vector<ClassCurve>& curves, int scale) {
  RasterCanvas canvas(kClassPictureWidth, kClassPictureHeight, scale);
  DrawClass(canvas, curves);
  return canvas;
}

}  // namespace

std::vector<Ink> CurvePixels(const TitrationFile& file, const CurveAnalysis& analysis, int scale) {
  return CurveRaster(file, analysis, scale).pixels();
}

std::string CurvePng(const TitrationFile& file, const CurveAnalysis& analysis, int scale) {
  return EncodePng(CurveRaster(file, analysis, scale));
}

std::vector<Ink> ClassPixels(const std::vector<ClassCurve>& curves, int scale) {
  return ClassRaster(curves, scale).pixels();
}

std::string ClassPng(const std::vector<ClassCurve>& curves, int scale) {
  return EncodePng(ClassRaster(curves, scale));
}

}  // namespace vrz::courbe
