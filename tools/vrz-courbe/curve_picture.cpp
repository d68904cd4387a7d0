#include "vrz-courbe/curve_picture.h"

#include <algorithm>
#include <cmath>

#include "vrz-courbe/decimal_text.h"

namespace vrz::courbe {

const uint32_t kInkColours[kInkCount] = {
    0xFFFFFF,  // paper
    0x202020,  // axes and text
    0xD8D8D8,  // grid
    0x1F4FB4,  // pH curve and its points
    0xC8281E,  // derivative
    0x1B8A2E,  // equivalence
    0x8A2BB0,  // half-equivalence
};

namespace {

constexpr double kLeft = 64;
constexpr double kRight = kPictureWidth - 72;
constexpr double kTop = 56;
constexpr double kBottom = kPictureHeight - 80;

// One axis: values lo..hi on pixels from..to, ticks every step.
struct Axis {
  double lo = 0;
  double hi = 1;
  double step = 1;
  double from = 0;
  double to = 1;

  double Pixel(double value) const { return from + (value - lo) * (to - from) / (hi - lo); }
  int Decimals() const {
    return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  }
};

// 1, 2 or 5 times a power of ten, at least `rough`.
double NiceStep(double rough) {
  if (!(rough > 0)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= rough * (1 - 1e-9)) return factor * power;
  }
  return 10 * power;
}

// An axis covering lo..hi in about `ticks` steps, its ends on ticks.
Axis MakeAxis(double lo, double hi, int ticks, double from, double to) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0, hi = 1;
  if (!(hi > lo)) hi = lo + 1;
  Axis axis;
  axis.step = NiceStep((hi - lo) / ticks);
  axis.lo = std::floor(lo / axis.step + 1e-9) * axis.step;
  axis.hi = std::ceil(hi / axis.step - 1e-9) * axis.step;
  if (!(axis.hi > axis.lo)) axis.hi = axis.lo + axis.step;
  axis.from = from;
  axis.to = to;
  return axis;
}

template <typename Visit>
void ForEachTick(const Axis& axis, Visit visit) {
  const double count = std::round((axis.hi - axis.lo) / axis.step);
  if (!(count >= 0 && count <= 100)) return;
  for (int i = 0; i <= static_cast<int>(count); ++i) visit(axis.lo + i * axis.step);
}

// A label beside a marked point, kept inside the plot, on the side where
// the curve is not: on the left above a rising curve (below a falling one),
// or when it does not fit there, on the right below it (above).
void MarkLabel(Canvas& canvas, PicturePoint at, std::string_view text, Ink ink, bool rising) {
  const double width = 8.0 * static_cast<double>(text.size());
  const bool fitsLeft = at.x - 24 - width >= kLeft + 4;
  const double y = std::clamp(at.y + (fitsLeft == rising ? -14 : 14), kTop + 10, kBottom - 10);
  canvas.Text({fitsLeft ? at.x - 24 : at.x + 24, y}, text, ink, TextSize::kLarge,
              fitsLeft ? Anchor::kEnd : Anchor::kStart);
}

// A point marked with dashed lines down to the volume axis and across to
// the pH axis.
void MarkPoint(Canvas& canvas, PicturePoint at, Ink ink) {
  canvas.Line({at.x, kBottom}, at, ink, 1, Stroke::kDashed);
  canvas.Line({kLeft, at.y}, at, ink, 1, Stroke::kDashed);
  canvas.Ring(at, ink);
}

}  // namespace

void DrawCurve(Canvas& canvas, const TitrationFile& file, const Equivalence& equivalence) {
  const std::vector<Measurement>& points = file.points;
  double firstVolume = 0;
  double lastVolume = 0;
  double lowestPh = 0;
  double highestPh = 14;
  for (const Measurement& point : points) {
    firstVolume = std::min(firstVolume, point.volume);
    lastVolume = std::max(lastVolume, point.volume);
    lowestPh = std::min(lowestPh, point.ph);
    highestPh = std::max(highestPh, point.ph);
  }
  const Axis volume = MakeAxis(firstVolume, lastVolume, 10, kLeft, kRight);
  const Axis ph = MakeAxis(lowestPh, highestPh, 8, kBottom, kTop);

  // The slope in the curve's direction, so that the jump is a peak; one
  // that overflows (volumes a hair apart) is left out.
  const double direction = equivalence.rising ? 1 : -1;
  std::vector<Slope> slopes = Derivative(points);
  std::erase_if(slopes, [](const Slope& slope) { return !std::isfinite(slope.slope); });
  double lowestSlope = 0;
  double highestSlope = 0;
  for (const Slope& slope : slopes) {
    lowestSlope = std::min(lowestSlope, direction * slope.slope);
    highestSlope = std::max(highestSlope, direction * slope.slope);
  }
  const Axis derivative = MakeAxis(lowestSlope, highestSlope, 8, kBottom, kTop);

  // Title, grid, axes.
  constexpr size_t kTitleLimit = (kPictureWidth - 16) / 8;
  const std::string_view title = file.comment.empty() ? std::string_view("Titrage pH-m\x82trique")
                                                      : std::string_view(file.comment);
  canvas.Text({kPictureWidth / 2.0, 22}, title.substr(0, kTitleLimit), Ink::kAxis, TextSize::kLarge,
              Anchor::kMiddle);
  ForEachTick(volume, [&](double v) {
    const double x = volume.Pixel(v);
    canvas.Line({x, kTop}, {x, kBottom}, Ink::kGrid, 1, Stroke::kSolid);
    canvas.Line({x, kBottom}, {x, kBottom + 4}, Ink::kAxis, 1, Stroke::kSolid);
    canvas.Text({x, kBottom + 13}, FixedDecimal(v, volume.Decimals()), Ink::kAxis, TextSize::kSmall,
                Anchor::kMiddle);
  });
  ForEachTick(ph, [&](double p) {
    const double y = ph.Pixel(p);
    canvas.Line({kLeft, y}, {kRight, y}, Ink::kGrid, 1, Stroke::kSolid);
    canvas.Line({kLeft - 4, y}, {kLeft, y}, Ink::kAxis, 1, Stroke::kSolid);
    canvas.Text({kLeft - 8, y}, FixedDecimal(p, ph.Decimals()), Ink::kAxis, TextSize::kSmall,
                Anchor::kEnd);
  });
  if (!slopes.empty()) {
    ForEachTick(derivative, [&](double d) {
      const double y = derivative.Pixel(d);
      canvas.Line({kRight, y}, {kRight + 4, y}, Ink::kDerivative, 1, Stroke::kSolid);
      canvas.Text({kRight + 8, y}, FixedDecimal(d, derivative.Decimals()), Ink::kDerivative,
                  TextSize::kSmall, Anchor::kStart);
    });
  }
  canvas.Polyline(
      {{kLeft, kTop}, {kRight, kTop}, {kRight, kBottom}, {kLeft, kBottom}, {kLeft, kTop}},
      Ink::kAxis, 1);
  canvas.Text({(kLeft + kRight) / 2, kBottom + 34}, "V (mL)", Ink::kAxis, TextSize::kLarge,
              Anchor::kMiddle);
  canvas.Text({kLeft, kTop - 16}, "pH", Ink::kAxis, TextSize::kLarge, Anchor::kMiddle);
  if (!slopes.empty()) {
    canvas.Text({kRight, kTop - 16}, equivalence.rising ? "dpH/dV" : "-dpH/dV", Ink::kDerivative,
                TextSize::kLarge, Anchor::kMiddle);
  }

  // The derivative under the curve, so the measured points stay on top.
  std::vector<PicturePoint> line;
  for (const Slope& slope : slopes) {
    line.push_back({volume.Pixel(slope.volume), derivative.Pixel(direction * slope.slope)});
  }
  canvas.Polyline(line, Ink::kDerivative, 1);
  for (const PicturePoint& at : line) canvas.Dot(at, Ink::kDerivative);
  line.clear();
  for (const Measurement& point : points) {
    line.push_back({volume.Pixel(point.volume), ph.Pixel(point.ph)});
  }
  canvas.Polyline(line, Ink::kCurve, 1);
  for (const PicturePoint& at : line) canvas.Cross(at, Ink::kCurve);

  if (equivalence.verdict == EquivalenceVerdict::kFound) {
    const PicturePoint at{volume.Pixel(equivalence.volume), ph.Pixel(equivalence.ph)};
    MarkPoint(canvas, at, Ink::kEquivalence);
    MarkLabel(canvas, at,
              "E : V = " + FixedDecimal(equivalence.volume, 2) +
                  " mL ; pH = " + FixedDecimal(equivalence.ph, 2),
              Ink::kEquivalence, equivalence.rising);
    if (equivalence.weak) {
      const PicturePoint half{volume.Pixel(equivalence.halfVolume), ph.Pixel(equivalence.pka)};
      MarkPoint(canvas, half, Ink::kHalf);
      MarkLabel(canvas, half,
                "pKa = " + FixedDecimal(equivalence.pka, 2) +
                    " (V = " + FixedDecimal(equivalence.halfVolume, 2) + " mL)",
                Ink::kHalf, equivalence.rising);
    }
  }

  // Legend.
  const double legendY = kPictureHeight - 16;
  canvas.Cross({kLeft + 6, legendY}, Ink::kCurve);
  canvas.Text({kLeft + 18, legendY}, "pH mesur\x82", Ink::kCurve, TextSize::kLarge, Anchor::kStart);
  if (!slopes.empty()) {
    canvas.Line({kLeft + 150, legendY}, {kLeft + 174, legendY}, Ink::kDerivative, 1,
                Stroke::kSolid);
    canvas.Dot({kLeft + 162, legendY}, Ink::kDerivative);
    canvas.Text({kLeft + 182, legendY},
                "d\x82riv\x82"
                "e",
                Ink::kDerivative, TextSize::kLarge, Anchor::kStart);
  }
  if (equivalence.verdict == EquivalenceVerdict::kFound) {
    canvas.Ring({kLeft + 300, legendY}, Ink::kEquivalence);
    canvas.Text({kLeft + 312, legendY}, "\x82quivalence", Ink::kEquivalence, TextSize::kLarge,
                Anchor::kStart);
    if (equivalence.weak) {
      canvas.Ring({kLeft + 440, legendY}, Ink::kHalf);
      canvas.Text({kLeft + 452, legendY}, "demi-\x82quivalence", Ink::kHalf, TextSize::kLarge,
                  Anchor::kStart);
    }
  }
}

}  // namespace vrz::courbe
