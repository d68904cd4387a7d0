/*
 * Lays out and draws titration curves on a Canvas, one analysed file in DrawCurve or a whole class
 * in DrawClass. The extents of the points become axes with round steps, and those axes turn
 * volumes, pH and slopes into picture positions. DrawCurve paints from back to front, then places
 * its labels one at a time by cost, and draws the dashed lines last because they are cut around
 * the finished labels. Text is measured as 8 pixels a byte, so strings must be in CP437, not
 * UTF-8, before they are measured, wrapped or shortened. DrawClass shares the axes and frame but
 * puts a legend beside the plot in place of labels.
 */
#include "vrz-courbe/curve_picture.h"

#include <algorithm>
#include <cmath>

#include "pc/cp437.h"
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
    0xE08A00,  // parallel tangents
    0xB00000,  // a warning: no jump, a pKa out of the measures
    // A class's curves: twelve colours far apart, dark enough on white.
    0x1F77B4,
    0xD62728,
    0x2CA02C,
    0xFF7F0E,
    0x9467BD,
    0x8C564B,
    0xE377C2,
    0x17BECF,
    0xA0A010,
    0x606060,
    0x000080,
    0x800000,
};

// Colours repeat after kClassColourCount curves; ClassMark changes the shape on each round to tell
// the repeats apart.
Ink ClassInk(size_t index) {
  return static_cast<Ink>(static_cast<int>(Ink::kClassFirst) +
                          static_cast<int>(index % kClassColourCount));
}

// The box takes in its last pixel, hence the -1 on the right and bottom. Large "pH" centred on
// (100, 50) is 16 by 16 and spans 92 to 107 across and 42 to 57 down. The label search relies on
// these bounds agreeing with what Canvas::Text paints.
PictureBox TextBox(PicturePoint at, std::string_view text, TextSize size, Anchor anchor) {
  const double height = size == TextSize::kSmall ? 8 : 16;
  const double width = 8.0 * static_cast<double>(text.size());
  double left = std::round(at.x);
  if (anchor == Anchor::kMiddle) left -= std::floor(width / 2);
  if (anchor == Anchor::kEnd) left -= width;
  const double top = std::round(at.y) - height / 2;
  return {left, top, left + width - 1, top + height - 1};
}

// Enough decimals to tell neighbouring ticks apart: a step of 0.5 gives 1, 0.02 gives 2. The 1e-9
// stops a rounding error in log10 from giving 0.1 a second decimal.
int Axis::Decimals() const {
  return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

namespace {

// 1, 2 or 5 times a power of ten, at least `rough`.
double NiceStep(double rough) {
  // Written as a negation so that NaN is caught along with zero and negative values.
  if (!(rough > 0)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  // For a rough step of 0.3 the power is 0.1 and the candidates 0.1, 0.2 and 0.5 are tried in
  // turn, so 0.5 is returned. The small tolerance keeps a value that is already round, give or
  // take a rounding error, from moving up to the next factor.
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= rough * (1 - 1e-9)) return factor * power;
  }
  return 10 * power;
}

// An axis covering lo..hi in about `ticks` steps, its ends on ticks.
Axis MakeAxis(double lo, double hi, int ticks, double from, double to) {
  // Bounds that are not finite fall back to 0..1, and an empty or reversed range is widened to one
  // unit, so the step below is never derived from a zero span.
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0, hi = 1;
  if (!(hi > lo)) hi = lo + 1;
  Axis axis;
  axis.step = NiceStep((hi - lo) / ticks);
  // The ends move outwards to whole steps: 0 to 23 in about 10 ticks asks for 2.3, gets a step of
  // 5 and ends at 25. The 1e-9 keeps an end already on a tick from gaining a spare step.
  axis.lo = std::floor(lo / axis.step + 1e-9) * axis.step;
  axis.hi = std::ceil(hi / axis.step - 1e-9) * axis.step;
  if (!(axis.hi > axis.lo)) axis.hi = axis.lo + axis.step;
  axis.from = from;
  axis.to = to;
  return axis;
}

template <typename Visit>
void ForEachTick(const Axis& axis, Visit visit) {
  // Ticks are computed from a whole count rather than by repeated addition, so rounding errors do
  // not build up along the axis. A count that is NaN, negative or above 100 draws no ticks at all.
  const double count = std::round((axis.hi - axis.lo) / axis.step);
  if (!(count >= 0 && count <= 100)) return;
  for (int i = 0; i <= static_cast<int>(count); ++i) visit(axis.lo + i * axis.step);
}

// The points the analysis kept, or the raw ones when cleaning failed, so a rejected file still
// gets a picture. The result is a reference into one of the arguments, which must outlive it.
const std::vector<Measurement>& DrawnPoints(const TitrationFile& file,
                                            const CurveAnalysis& analysis) {
  return analysis.cleaned.ok ? analysis.cleaned.points : file.points;
}

// The volume and pH extents of `points`, 0 to 14 at least in pH.
struct Extents {
  // Starting the volumes at 0 keeps the origin on the axis even when the first measure comes
  // later. Take only widens the extents, so DrawClass can call it for one file after another.
  double firstVolume = 0;
  double lastVolume = 0;
  double lowestPh = 0;
  double highestPh = 14;
  void Take(const std::vector<Measurement>& points) {
    for (const Measurement& point : points) {
      firstVolume = std::min(firstVolume, point.volume);
      lastVolume = std::max(lastVolume, point.volume);
      lowestPh = std::min(lowestPh, point.ph);
      highestPh = std::max(highestPh, point.ph);
    }
  }
};

// The segment clipped to the box (Liang-Barsky); false when none of it is
// inside.
bool Clip(PicturePoint& from, PicturePoint& to, const PictureBox& box) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  double enter = 0;
  double leave = 1;
  // With the segment written as from + t * (to - from), each edge demands t * p <= q. A negative p
  // raises the entry bound, a positive one lowers the exit bound. From (0, 5) to (10, 5) in a box
  // from x = 2 to 6 and y = 0 to 10, enter becomes 0.2 and leave 0.6, which keeps x from 2 to 6.
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {from.x - box.left, box.right - from.x, from.y - box.top, box.bottom - from.y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so it is either wholly on the wrong side or not
    // limited by it; dividing would be by zero.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
  }
  if (!(enter <= leave)) return false;
  // Both new ends are measured from the old start, so it has to be kept before `from` is
  // overwritten.
  const PicturePoint start = from;
  from = {start.x + enter * dx, start.y + enter * dy};
  to = {start.x + leave * dx, start.y + leave * dy};
  return true;
}

// The ends are taken by value, so the clipping inside leaves the caller's segment alone.
bool Crosses(PicturePoint from, PicturePoint to, const PictureBox& box) {
  return Clip(from, to, box);
}

// Boxes that merely touch count as overlapping.
bool Overlap(const PictureBox& a, const PictureBox& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

PictureBox Grown(const PictureBox& box, double by) {
  return {box.left - by, box.top - by, box.right + by, box.bottom + by};
}

using Segment = std::pair<PicturePoint, PicturePoint>;

// An upright or level segment with the parts inside `boxes` left out.
std::vector<Segment> CutAround(const Segment& segment, const std::vector<PictureBox>& boxes) {
  // Reduces both cases to one dimension: `fixed` is the coordinate the segment keeps, lo..hi the
  // stretch it covers. The pieces come back running from low to high, whichever way the segment
  // was given.
  const bool upright = segment.first.x == segment.second.x;
  const double fixed = upright ? segment.first.x : segment.first.y;
  double lo = upright ? segment.first.y : segment.first.x;
  double hi = upright ? segment.second.y : segment.second.x;
  if (lo > hi) std::swap(lo, hi);
  std::vector<std::pair<double, double>> pieces = {{lo, hi}};
  for (const PictureBox& box : boxes) {
    const double across0 = upright ? box.left : box.top;
    const double across1 = upright ? box.right : box.bottom;
    if (fixed < across0 || fixed > across1) continue;
    const double cut0 = upright ? box.top : box.left;
    const double cut1 = upright ? box.bottom : box.right;
    std::vector<std::pair<double, double>> kept;
    // Each box cuts what the earlier boxes left, with a gap of one pixel on either side. A level
    // piece from 0 to 100 and a box from 40 to 60 leave 0 to 39 and 61 to 100; a remainder with no
    // length is dropped.
    for (const auto& [a, b] : pieces) {
      if (cut1 < a || cut0 > b) {
        kept.push_back({a, b});
        continue;
      }
      if (cut0 - 1 > a) kept.push_back({a, cut0 - 1});
      if (cut1 + 1 < b) kept.push_back({cut1 + 1, b});
    }
    pieces = std::move(kept);
  }
  std::vector<Segment> cut;
  for (const auto& [a, b] : pieces) {
    cut.push_back(upright ? Segment{{fixed, a}, {fixed, b}} : Segment{{a, fixed}, {b, fixed}});
  }
  return cut;
}

// A marked point and its label.
struct Mark {
  PicturePoint at;
  std::string text;  // CP437
  Ink ink;
};

// The words of `text` in lines of at most `limit` characters.
std::vector<std::string> Wrapped(const std::string& text, size_t limit) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The extra 1 is the space that would join the word to the line.
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
    // A word longer than the limit is cut to it and the rest is lost, so no word can push a line
    // past the limit.
    line += (line.empty() ? "" : " ") + word.substr(0, limit);
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The lines written above the plot: why there is no jump, the pKa that
// fall outside the measures.
std::vector<std::string> Notes(const CurveAnalysis& analysis) {
  constexpr size_t kNoteLimit = 90;
  std::vector<std::string> notes;
  if (analysis.cleaned.ok && analysis.jumps.empty()) {
    // Converted before wrapping, so that the limit counts characters and not UTF-8 bytes.
    notes = Wrapped(Cp437FromUtf8(NoJumpText(analysis.noJump)), kNoteLimit);
  }
  for (const HalfEquivalence& half : analysis.pkas) {
    if (!half.measured) {
      notes.push_back("pKa" + (analysis.jumps.size() > 1 ? std::to_string(half.index) : "") +
                      " : demi-\x82quivalence (V = " + FixedDecimal(half.volume, 2) +
                      " mL) avant la premi\x8Are mesure");
    }
  }
  // Each note takes 16 pixels from the top of the plot in FrameFor, so three notes cost it 48 at
  // most.
  if (notes.size() > 3) notes.resize(3);
  return notes;
}

// "mL" with a raised "-1" (the font has no superscript minus), anchored
// in the middle at `at`.
void UnitLabel(Canvas& canvas, PicturePoint at, const std::string& before, Ink ink) {
  // Canvas::Text centres one string in one size, so the label is centred here by hand as three
  // pieces. Both sizes are 8 pixels wide a character: "dpH/dV (mL" with "-1" and ")" has 13
  // characters, so it is 104 wide and starts 52 left of the middle.
  const std::string power = "-1";
  const std::string after = ")";
  const double width = 8.0 * static_cast<double>(before.size() + power.size() + after.size());
  const double left = at.x - std::floor(width / 2);
  canvas.Text({left, at.y}, before, ink, TextSize::kLarge, Anchor::kStart);
  const double powerLeft = left + 8.0 * static_cast<double>(before.size());
  canvas.Text({powerLeft, at.y - 5}, power, ink, TextSize::kSmall, Anchor::kStart);
  canvas.Text({powerLeft + 8.0 * static_cast<double>(power.size()), at.y}, after, ink,
              TextSize::kLarge, Anchor::kStart);
}

// The title, the grid and the volume and pH axes with their ticks.
void DrawFrame(Canvas& canvas, std::string_view title, double pictureWidth, const Axis& volume,
               const Axis& ph, double left, double right, double top, double bottom) {
  // Characters that fit with 8 pixels spare at either side; a longer title is cut, not wrapped.
  const size_t titleLimit = static_cast<size_t>((pictureWidth - 16) / 8);
  canvas.Text({pictureWidth / 2.0, 22}, title.substr(0, titleLimit), Ink::kAxis, TextSize::kLarge,
              Anchor::kMiddle);
  ForEachTick(volume, [&](double v) {
    const double x = volume.Unit(v);
    canvas.Line({x, top}, {x, bottom}, Ink::kGrid, 1, Stroke::kSolid);
    canvas.Line({x, bottom}, {x, bottom + 4}, Ink::kAxis, 1, Stroke::kSolid);
    canvas.Text({x, bottom + 13}, FixedDecimal(v, volume.Decimals()), Ink::kAxis, TextSize::kSmall,
                Anchor::kMiddle);
  });
  ForEachTick(ph, [&](double p) {
    const double y = ph.Unit(p);
    canvas.Line({left, y}, {right, y}, Ink::kGrid, 1, Stroke::kSolid);
    canvas.Line({left - 4, y}, {left, y}, Ink::kAxis, 1, Stroke::kSolid);
    canvas.Text({left - 8, y}, FixedDecimal(p, ph.Decimals()), Ink::kAxis, TextSize::kSmall,
                Anchor::kEnd);
  });
  // Drawn after the grid so that the border covers the ends of its lines; the first corner is
  // repeated to close the rectangle.
  canvas.Polyline({{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}},
                  Ink::kAxis, 1);
  canvas.Text({(left + right) / 2, bottom + 34}, "V (mL)", Ink::kAxis, TextSize::kLarge,
              Anchor::kMiddle);
  canvas.Text({left, top - 16}, "pH", Ink::kAxis, TextSize::kLarge, Anchor::kMiddle);
}

}  // namespace

CurveFrame FrameFor(const TitrationFile& file, const CurveAnalysis& analysis) {
  Extents extents;
  extents.Take(DrawnPoints(file, analysis));
  CurveFrame frame;
  // The plot gives up room for the notes here, while DrawCurve writes them. Both call Notes with
  // the same analysis, so the count reserved and the count drawn agree.
  const double top = kPlotTop + 16.0 * static_cast<double>(Notes(analysis).size());
  frame.volume = MakeAxis(extents.firstVolume, extents.lastVolume, 10, kPlotLeft, kPlotRight);
  frame.ph = MakeAxis(extents.lowestPh, extents.highestPh, 8, kPlotBottom, top);
  // The direction flips the derivative of a falling curve so that its peak points up. The first
  // jump decides; without one, a last pH below the first does. Otherwise the value CurveFrame
  // starts with is kept.
  if (!analysis.jumps.empty()) {
    frame.direction = analysis.jumps.front().rising ? 1 : -1;
  } else if (const std::vector<Measurement>& points = DrawnPoints(file, analysis);
             !points.empty() && points.back().ph < points.front().ph) {
    frame.direction = -1;
  }
  // Starting at 0 keeps the zero line on the axis. A falling curve with a slope of -12 is counted
  // as 12. With no finite slope both stay 0 and MakeAxis supplies a range one unit long.
  double lowestSlope = 0;
  double highestSlope = 0;
  for (const Slope& slope : analysis.derivative) {
    if (!std::isfinite(slope.slope)) continue;
    lowestSlope = std::min(lowestSlope, frame.direction * slope.slope);
    highestSlope = std::max(highestSlope, frame.direction * slope.slope);
  }
  frame.derivative = MakeAxis(lowestSlope, highestSlope, 8, kPlotBottom, top);
  return frame;
}

PictureLayout DrawCurve(Canvas& canvas, const TitrationFile& file, const CurveAnalysis& analysis) {
  const std::vector<Measurement>& points = DrawnPoints(file, analysis);
  const CurveFrame frame = FrameFor(file, analysis);
  const Axis& volume = frame.volume;
  const Axis& ph = frame.ph;
  const Axis& derivative = frame.derivative;
  // Read back from the axis, because FrameFor has already lowered the top of the plot for the
  // notes.
  const double top = ph.to;
  const PictureBox plot{kPlotLeft, top, kPlotRight, kPlotBottom};
  auto at = [&](double v, double p) { return PicturePoint{volume.Unit(v), ph.Unit(p)}; };

  std::vector<Slope> slopes = analysis.derivative;
  // Slopes that are not finite have no position; the line then joins their neighbours directly.
  // Whether any slope is left also decides if the right-hand axis and the legend entry are drawn.
  std::erase_if(slopes, [](const Slope& slope) { return !std::isfinite(slope.slope); });

  const std::string_view title = file.comment.empty() ? std::string_view("Titrage pH-m\x82trique")
                                                      : std::string_view(file.comment);
  DrawFrame(canvas, title, kPictureWidth, volume, ph, kPlotLeft, kPlotRight, top, kPlotBottom);
  const std::vector<std::string> notes = Notes(analysis);
  for (size_t i = 0; i < notes.size(); ++i) {
    canvas.Text({kPictureWidth / 2.0, 40 + 16.0 * static_cast<double>(i)}, notes[i], Ink::kWarning,
                TextSize::kLarge, Anchor::kMiddle);
  }
  if (!slopes.empty()) {
    ForEachTick(derivative, [&](double d) {
      const double y = derivative.Unit(d);
      canvas.Line({kPlotRight, y}, {kPlotRight + 4, y}, Ink::kDerivative, 1, Stroke::kSolid);
      canvas.Text({kPlotRight + 8, y}, FixedDecimal(d, derivative.Decimals()), Ink::kDerivative,
                  TextSize::kSmall, Anchor::kStart);
    });
    // The sign in the heading must follow the direction applied to the slopes below, or the axis
    // would show the wrong sign for a falling curve.
    UnitLabel(canvas, {kPlotRight, top - 16}, frame.direction > 0 ? "dpH/dV (mL" : "-dpH/dV (mL",
              Ink::kDerivative);
  }

  // The derivative under the curve, so the measured points stay on top.
  std::vector<Segment> lines;  // what a label would rather not cover
  std::vector<PicturePoint> line;
  for (const Slope& slope : slopes) {
    line.push_back({volume.Unit(slope.volume), derivative.Unit(frame.direction * slope.slope)});
  }
  canvas.Polyline(line, Ink::kDerivative, 1);
  for (const PicturePoint& p : line) canvas.Dot(p, Ink::kDerivative);
  for (size_t i = 1; i < line.size(); ++i) lines.push_back({line[i - 1], line[i]});

  // The parallel tangents, thin, over the jump and a little either side.
  bool anyTangents = false;
  for (const Jump& jump : analysis.jumps) {
    const ParallelTangents& tangents = jump.tangents;
    if (!tangents.found) continue;
    anyTangents = true;
    const double lo = std::min(tangents.before.volume, tangents.after.volume);
    const double hi = std::max(tangents.before.volume, tangents.after.volume);
    // A tenth of the distance between the two contact points, but no less than half a volume step:
    // 2 mL apart on an axis stepped by 5 gives 2.5 rather than 0.2, so the lines stay long enough
    // to see.
    const double margin = std::max(0.1 * (hi - lo), volume.step / 2);
    for (const TangentLine& tangent : {tangents.before, tangents.after, tangents.middle}) {
      // The tangent through its own contact point, extended to any volume.
      auto phAt = [&](double v) { return tangent.ph + tangent.slope * (v - tangent.volume); };
      PicturePoint from = at(lo - margin, phAt(lo - margin));
      PicturePoint to = at(hi + margin, phAt(hi + margin));
      // Steep tangents soon leave the pH range, so they are cut at the plot's edge; one with no
      // part inside is skipped.
      if (!Clip(from, to, plot)) continue;
      canvas.Line(from, to, Ink::kTangent, 1, Stroke::kSolid);
      lines.push_back({from, to});
    }
    canvas.Box(at(tangents.volume, tangents.ph), Ink::kTangent);
  }

  std::vector<PicturePoint> curve;
  for (const Measurement& point : points) curve.push_back(at(point.volume, point.ph));
  canvas.Polyline(curve, Ink::kCurve, 1);
  for (const PicturePoint& p : curve) canvas.Cross(p, Ink::kCurve);

  // Each equivalence and each pKa, with dashed lines to the axes.
  std::vector<Mark> marks;
  // Labels are numbered when there is more than one jump; Notes follows the same rule for its pKa.
  const bool several = analysis.jumps.size() > 1;
  for (size_t i = 0; i < analysis.jumps.size(); ++i) {
    const Jump& jump = analysis.jumps[i];
    marks.push_back({at(jump.volume, jump.ph),
                     "E" + (several ? std::to_string(i + 1) : std::string()) +
                         " : V = " + FixedDecimal(jump.volume, 2) + " \xF1 " +
                         FixedDecimal(jump.uncertainty, 2) +
                         " mL ; pH = " + FixedDecimal(jump.ph, 2),
                     Ink::kEquivalence});
  }
  size_t measuredPkas = 0;
  // Adds 1 for each true flag. A pKa that was not measured gets no mark, since Notes reports it
  // above the plot.
  for (const HalfEquivalence& half : analysis.pkas) measuredPkas += half.measured;
  for (const HalfEquivalence& half : analysis.pkas) {
    if (!half.measured) continue;
    marks.push_back({at(half.volume, half.pka),
                     "pKa" + (several ? std::to_string(half.index) : "") + " = " +
                         FixedDecimal(half.pka, 2) + " (V = " + FixedDecimal(half.volume, 2) +
                         " mL)",
                     Ink::kHalf});
  }
  // Two entries for each mark, the upright line and then the level one. The drawing loop below
  // finds them again as 2 * i + k, so the order and the pairing must be kept.
  std::vector<Segment> dashes;
  for (const Mark& mark : marks) {
    dashes.push_back({{mark.at.x, kPlotBottom}, mark.at});
    dashes.push_back({{kPlotLeft, mark.at.y}, mark.at});
  }
  for (size_t i = 1; i < curve.size(); ++i) lines.push_back({curve[i - 1], curve[i]});

  // Each label where it covers the least: never out of the plot, on
  // another label, on a dashed line or on a mark if any place avoids it;
  // then the curve, then the derivative and the tangents.
  PictureLayout layout;
  // Labels are settled in the order of the marks and are not moved again, so a later label has to
  // make way for the earlier ones.
  for (const Mark& mark : marks) {
    double best = INFINITY;
    PictureBox chosen{};
    PicturePoint chosenAt{};
    Anchor chosenAnchor = Anchor::kEnd;
    int order = 0;
    // Beside the mark (left, then right), or centred over or under it,
    // clear of its ring; nearest first.
    struct Place {
      Anchor anchor;
      double dy;
    };
    std::vector<Place> places;
    // 42 candidates: seven distances, above and below, at three anchors. At 14 the padded box
    // begins about 4 pixels from the mark's height, just clear of its own level dashed line.
    // Centred labels sit 8 further out because they lie directly over or under the ring.
    for (const double dy : {14.0, 30.0, 46.0, 62.0, 78.0, 94.0, 126.0}) {
      for (const double sign : {-1.0, 1.0}) {
        places.push_back({Anchor::kEnd, sign * dy});
        places.push_back({Anchor::kStart, sign * dy});
        places.push_back({Anchor::kMiddle, sign * (dy + 8)});
      }
    }
    for (const Place& candidate : places) {
      {
        const Anchor anchor = candidate.anchor;
        const double dx = anchor == Anchor::kEnd ? -16 : anchor == Anchor::kStart ? 16 : 0;
        const PicturePoint place{mark.at.x + dx, mark.at.y + candidate.dy};
        const PictureBox box = TextBox(place, mark.text, TextSize::kLarge, anchor);
        const PictureBox room = Grown(box, 2);
        // Nearer is better: one row further costs about a curve crossed.
        double cost = 0.01 * order++ + 0.8 * std::fabs(candidate.dy) / 16;
        // A penalty and not a refusal: when no candidate fits, the cheapest is still taken, so a
        // mark is not left without a label.
        if (box.left < plot.left + 2 || box.right > plot.right - 2 || box.top < plot.top + 2 ||
            box.bottom > plot.bottom - 2) {
          cost += 10000;
        }
        for (const PictureBox& other : layout.labels) cost += Overlap(room, other) ? 1000 : 0;
        for (const Segment& dash : dashes) cost += Crosses(dash.first, dash.second, room) ? 12 : 0;
        for (const Mark& other : marks) {
          cost +=
              Overlap(room, Grown({other.at.x, other.at.y, other.at.x, other.at.y}, 7)) ? 100 : 0;
        }
        // Counted by segment, so a label over a closely measured stretch pays for each short piece
        // it touches.
        for (const Segment& segment : lines) {
          cost += Crosses(segment.first, segment.second, room) ? 1 : 0;
        }
        if (cost < best) {
          best = cost;
          chosen = box;
          chosenAt = place;
          chosenAnchor = anchor;
        }
      }
    }
    canvas.Text(chosenAt, mark.text, mark.ink, TextSize::kLarge, chosenAnchor);
    layout.labels.push_back(chosen);
  }
  // A dashed line never crosses a label: where one must pass, it stops.
  std::vector<PictureBox> keepOut;
  // The same 2 pixels of padding as in the search. This has to wait until all labels are placed,
  // since a line may pass under the label of another mark.
  for (const PictureBox& label : layout.labels) keepOut.push_back(Grown(label, 2));
  for (size_t i = 0; i < marks.size(); ++i) {
    for (size_t k = 0; k < 2; ++k) {
      for (const Segment& piece : CutAround(dashes[2 * i + k], keepOut)) {
        canvas.Line(piece.first, piece.second, marks[i].ink, 1, Stroke::kDashed);
        layout.dashes.push_back(piece);
      }
    }
    // The ring follows its own dashed lines so that it lies over their meeting point.
    canvas.Ring(marks[i].at, marks[i].ink);
  }

  // Legend, its entries one after the other.
  const double legendY = kPictureHeight - 16;
  double x = kPlotLeft;
  auto entry = [&](std::string_view text, Ink ink, auto swatch) {
    swatch({x + 8, legendY});
    canvas.Text({x + 20, legendY}, text, ink, TextSize::kLarge, Anchor::kStart);
    // 20 pixels for the swatch, 8 a character, then a gap of 24: the nine characters of the first
    // entry move x on by 116.
    x += 20 + 8.0 * static_cast<double>(text.size()) + 24;
  };
  entry("pH mesur\x82", Ink::kCurve, [&](PicturePoint p) { canvas.Cross(p, Ink::kCurve); });
  if (!slopes.empty()) {
    // The literal is split because "e" is a hexadecimal digit and would otherwise be read as part
    // of the escape before it.
    entry(
        "d\x82riv\x82"
        "e",
        Ink::kDerivative, [&](PicturePoint p) {
          canvas.Line({p.x - 10, p.y}, {p.x + 8, p.y}, Ink::kDerivative, 1, Stroke::kSolid);
          canvas.Dot(p, Ink::kDerivative);
        });
  }
  if (!analysis.jumps.empty()) {
    entry("\x82quivalence", Ink::kEquivalence,
          [&](PicturePoint p) { canvas.Ring(p, Ink::kEquivalence); });
  }
  if (anyTangents) {
    entry("tangentes", Ink::kTangent, [&](PicturePoint p) {
      canvas.Line({p.x - 10, p.y + 3}, {p.x + 8, p.y - 3}, Ink::kTangent, 1, Stroke::kSolid);
      canvas.Box(p, Ink::kTangent);
    });
  }
  if (measuredPkas > 0) {
    entry("demi-\x82quivalence", Ink::kHalf, [&](PicturePoint p) { canvas.Ring(p, Ink::kHalf); });
  }
  return layout;
}

// ---------------------------------------------------------------------------
// A class: every curve on one pair of axes.

namespace {

// The plot stops 40 pixels short of the legend column, which takes the rest of the wider class
// picture.
constexpr double kClassPlotRight = 744;
constexpr double kLegendLeft = 784;

// The mark of the class's curve `index`: a cross for the first colours, a
// hollow square, then a dot.
void ClassMark(Canvas& canvas, size_t index, PicturePoint at) {
  const Ink ink = ClassInk(index);
  // The shape changes each time the colours have run through once; after three such rounds colour
  // and shape both repeat.
  switch ((index / kClassColourCount) % 3) {
    case 0:
      canvas.Cross(at, ink);
      break;
    case 1:
      canvas.Box(at, ink);
      break;
    default:
      canvas.Dot(at, ink);
      break;
  }
}

}  // namespace

void DrawClass(Canvas& canvas, const std::vector<ClassCurve>& curves) {
  Extents extents;
  // The file and analysis pointers are followed without a check, here and below, so neither may be
  // null. One Extents gathers all the curves, which is what lets them share a pair of axes.
  for (const ClassCurve& curve : curves) extents.Take(DrawnPoints(*curve.file, *curve.analysis));
  const Axis volume =
      MakeAxis(extents.firstVolume, extents.lastVolume, 10, kPlotLeft, kClassPlotRight);
  const Axis ph = MakeAxis(extents.lowestPh, extents.highestPh, 8, kPlotBottom, kPlotTop);
  DrawFrame(
      canvas,
      std::to_string(curves.size()) + " titrages superpos\x82s : pH = f(V) et \x82quivalences",
      kClassPictureWidth, volume, ph, kPlotLeft, kClassPlotRight, kPlotTop, kPlotBottom);
  for (size_t i = 0; i < curves.size(); ++i) {
    std::vector<PicturePoint> line;
    for (const Measurement& point : DrawnPoints(*curves[i].file, *curves[i].analysis)) {
      line.push_back({volume.Unit(point.volume), ph.Unit(point.ph)});
    }
    canvas.Polyline(line, ClassInk(i), 1);
    for (const PicturePoint& p : line) ClassMark(canvas, i, p);
  }
  // The equivalences on top of every curve.
  for (size_t i = 0; i < curves.size(); ++i) {
    for (const Jump& jump : curves[i].analysis->jumps) {
      // The ring takes its curve's colour, the only thing that ties it to a line of the legend.
      canvas.Ring({volume.Unit(jump.volume), ph.Unit(jump.ph)}, ClassInk(i));
    }
  }

  // The legend: a line a file, its mark and its first equivalence; the
  // smaller font when there are many.
  const bool small = curves.size() > 26;
  const double row = small ? 10 : 16;
  const size_t rows = static_cast<size_t>((kPlotBottom - kPlotTop - 24) / row);
  // When the curves outnumber the rows, the last row is given up to the count of the rest: with 40
  // rows and 45 curves, 39 are listed and the last row announces 6 more.
  const size_t shown = curves.size() <= rows ? curves.size() : rows - 1;
  const size_t limit = static_cast<size_t>((kClassPictureWidth - kLegendLeft - 24) / 8);
  canvas.Text({kLegendLeft, kPlotTop - 16}, "Fichier : Veq1 (mL)", Ink::kAxis, TextSize::kLarge,
              Anchor::kStart);
  for (size_t i = 0; i < shown; ++i) {
    const double y = kPlotTop + 8 + row * static_cast<double>(i);
    canvas.Line({kLegendLeft, y}, {kLegendLeft + 16, y}, ClassInk(i), 1, Stroke::kSolid);
    ClassMark(canvas, i, {kLegendLeft + 8, y});
    // Converted first, so that the cut below falls between characters and not inside a UTF-8
    // sequence.
    std::string text = Cp437FromUtf8(curves[i].name);
    const std::vector<Jump>& jumps = curves[i].analysis->jumps;
    const std::string volumeText =
        jumps.empty() ? " : -" : " : " + FixedDecimal(jumps.front().volume, 2);
    // The name is shortened, never the volume. With a limit of 20 and " : 12.34" taking 8, the
    // name keeps 11 characters and one goes to the cut mark. The comparison guards the unsigned
    // subtraction from wrapping when the volume alone fills the line.
    if (text.size() + volumeText.size() > limit) {
      text = text.substr(0, limit > volumeText.size() + 1 ? limit - volumeText.size() - 1 : 0) +
             "\xAF";
    }
    canvas.Text({kLegendLeft + 24, y}, text + volumeText, ClassInk(i),
                small ? TextSize::kSmall : TextSize::kLarge, Anchor::kStart);
  }
  if (shown < curves.size()) {
    canvas.Text({kLegendLeft, kPlotTop + 8 + row * static_cast<double>(shown)},
                "... et " + std::to_string(curves.size() - shown) + " autres", Ink::kAxis,
                small ? TextSize::kSmall : TextSize::kLarge, Anchor::kStart);
  }
  const double legendY = kPictureHeight - 16;
  canvas.Ring({kPlotLeft + 8, legendY}, Ink::kAxis);
  canvas.Text({kPlotLeft + 20, legendY},
              "\x82quivalences de chaque titrage (leurs valeurs : le tableau de la classe)",
              Ink::kAxis, TextSize::kLarge, Anchor::kStart);
}

}  // namespace vrz::courbe
