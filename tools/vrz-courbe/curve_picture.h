#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vrz-courbe/analysis.h"
#include "vrz-courbe/titration_file.h"

namespace vrz::courbe {

// The picture for a lab report: pH = f(V) with its points on the left
// axis, dpH/dV on the right one, each equivalence point, the parallel
// tangents of each jump and each pKa read at a half-equivalence marked and
// labelled; why there is no jump when there is none. And the picture of a
// class: every curve overlaid, a colour and a legend entry a file. Drawn
// once on a Canvas, which either rasterises it (PNG) or writes it as SVG.

enum class Ink : uint8_t {
  kPaper,
  kAxis,
  kGrid,
  kCurve,
  kDerivative,
  kEquivalence,
  kHalf,
  kTangent,
  kWarning,
  kClassFirst,  // the class's curves: kClassColourCount inks from here
};
inline constexpr int kClassColourCount = 12;
inline constexpr int kInkCount = static_cast<int>(Ink::kClassFirst) + kClassColourCount;
// RGB of each ink, in Ink order.
extern const uint32_t kInkColours[kInkCount];

// The ink of the class's curve `index` (they come round again after
// kClassColourCount, with another mark).
Ink ClassInk(size_t index);

enum class Stroke { kSolid, kDashed };
enum class Anchor { kStart, kMiddle, kEnd };
// The program's glyphs: 8 x 8 for tick labels, 8 x 16 for the rest.
enum class TextSize { kSmall, kLarge };

struct PicturePoint {
  double x = 0;
  double y = 0;
};

// A rectangle in picture units, edges included.
struct PictureBox {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

// Where a text lands: 8 units a character, 8 or 16 high, its middle row at
// at.y.
PictureBox TextBox(PicturePoint at, std::string_view text, TextSize size, Anchor anchor);

// Drawn in picture units (the layout's 800 x 600, or the class's), which
// the canvas may scale.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void Line(PicturePoint from, PicturePoint to, Ink ink, int width, Stroke stroke) = 0;
  virtual void Polyline(const std::vector<PicturePoint>& points, Ink ink, int width) = 0;
  // A measured point: a "+" of 9 x 9 units.
  virtual void Cross(PicturePoint at, Ink ink) = 0;
  // A marked point: a ring of 11 units across.
  virtual void Ring(PicturePoint at, Ink ink) = 0;
  // A slope: a square of 3 x 3 units.
  virtual void Dot(PicturePoint at, Ink ink) = 0;
  // A hollow square of 7 x 7 units (a class's curves past the colours).
  virtual void Box(PicturePoint at, Ink ink) = 0;
  // CP437 text (see TextBox).
  virtual void Text(PicturePoint at, std::string_view text, Ink ink, TextSize size,
                    Anchor anchor) = 0;
};

inline constexpr int kPictureWidth = 800;
inline constexpr int kPictureHeight = 600;
inline constexpr int kClassPictureWidth = 1000;
inline constexpr int kClassPictureHeight = 600;

// The plot's frame in picture units.
inline constexpr double kPlotLeft = 64;
inline constexpr double kPlotRight = kPictureWidth - 72;
inline constexpr double kPlotTop = 56;
inline constexpr double kPlotBottom = kPictureHeight - 80;

// One axis: values lo..hi on units from..to, ticks every step.
struct Axis {
  double lo = 0;
  double hi = 1;
  double step = 1;
  double from = 0;
  double to = 1;

  double Unit(double value) const { return from + (value - lo) * (to - from) / (hi - lo); }
  int Decimals() const;
};

// The axes of one titration's picture.
struct CurveFrame {
  Axis volume;
  Axis ph;
  Axis derivative;
  // The derivative is drawn in the curve's direction (its jumps as peaks):
  // -dpH/dV for a falling curve.
  double direction = 1;
};
CurveFrame FrameFor(const TitrationFile& file, const CurveAnalysis& analysis);

// What the layout placed, for the tests: the boxes of the labels beside the
// marks, and the dashed lines from the marks to the axes as drawn (cut
// where a label stands).
struct PictureLayout {
  std::vector<PictureBox> labels;
  std::vector<std::pair<PicturePoint, PicturePoint>> dashes;
};

PictureLayout DrawCurve(Canvas& canvas, const TitrationFile& file, const CurveAnalysis& analysis);

// The whole picture as PNG bytes (indexed colours), `scale` pixels a unit,
// or empty if it could not be coded.
std::string CurvePng(const TitrationFile& file, const CurveAnalysis& analysis, int scale = 1);
std::string CurveSvg(const TitrationFile& file, const CurveAnalysis& analysis, int scale = 1);

// The picture's pixels, one ink a pixel, row by row (for the PNG and the
// tests).
std::vector<Ink> CurvePixels(const TitrationFile& file, const CurveAnalysis& analysis,
                             int scale = 1);

// One curve of a class.
struct ClassCurve {
  std::string name;  // the file's name, UTF-8, as the legend shows it
  const TitrationFile* file = nullptr;
  const CurveAnalysis* analysis = nullptr;
};

void DrawClass(Canvas& canvas, const std::vector<ClassCurve>& curves);
std::string ClassPng(const std::vector<ClassCurve>& curves, int scale = 1);
std::string ClassSvg(const std::vector<ClassCurve>& curves, int scale = 1);
std::vector<Ink> ClassPixels(const std::vector<ClassCurve>& curves, int scale = 1);

}  // namespace vrz::courbe
