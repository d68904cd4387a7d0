#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vrz-courbe/equivalence.h"
#include "vrz-courbe/titration_file.h"

namespace vrz::courbe {

// The picture for a lab report: pH = f(V) with its points on the left
// axis, dpH/dV on the right one, the equivalence point and, for a weak acid
// or base, the half-equivalence (pKa) marked and labelled. Drawn once on a
// Canvas, which either rasterises it (PNG) or writes it as SVG.

enum class Ink : uint8_t { kPaper, kAxis, kGrid, kCurve, kDerivative, kEquivalence, kHalf };
inline constexpr int kInkCount = 7;
// RGB of each ink, in Ink order.
extern const uint32_t kInkColours[kInkCount];

enum class Stroke { kSolid, kDashed };
enum class Anchor { kStart, kMiddle, kEnd };
// The program's glyphs: 8 x 8 for tick labels, 8 x 16 for the rest.
enum class TextSize { kSmall, kLarge };

struct PicturePoint {
  double x = 0;
  double y = 0;
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void Line(PicturePoint from, PicturePoint to, Ink ink, int width, Stroke stroke) = 0;
  virtual void Polyline(const std::vector<PicturePoint>& points, Ink ink, int width) = 0;
  // A measured point: a "+" of 9 x 9 pixels.
  virtual void Cross(PicturePoint at, Ink ink) = 0;
  // A marked point: a ring of 11 pixels across.
  virtual void Ring(PicturePoint at, Ink ink) = 0;
  // A slope: a square of 3 x 3 pixels.
  virtual void Dot(PicturePoint at, Ink ink) = 0;
  // CP437 text, 8 pixels a character, its middle row at at.y.
  virtual void Text(PicturePoint at, std::string_view text, Ink ink, TextSize size,
                    Anchor anchor) = 0;
};

inline constexpr int kPictureWidth = 800;
inline constexpr int kPictureHeight = 600;

void DrawCurve(Canvas& canvas, const TitrationFile& file, const Equivalence& equivalence);

// The whole picture as PNG bytes (indexed colours), or empty if it could
// not be coded.
std::string CurvePng(const TitrationFile& file, const Equivalence& equivalence);
std::string CurveSvg(const TitrationFile& file, const Equivalence& equivalence);

// The picture's pixels, one ink a pixel, row by row (for the PNG and the
// tests).
std::vector<Ink> CurvePixels(const TitrationFile& file, const Equivalence& equivalence);

}  // namespace vrz::courbe
