// The picture as SVG text, at the raster's size and on the same layout.
#include <algorithm>
#include <cstdio>

#include "vrz-courbe/curve_picture.h"
#include "vrz-courbe/decimal_text.h"
#include "vrz-courbe/titration_file.h"

namespace vrz::courbe {

namespace {

// The buffer holds exactly `#`, six hexadecimal digits and the closing NUL: 0x0000FF gives
// #0000FF. The ink's value is its index in kInkColours, as in the raster's palette.
std::string Colour(Ink ink) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X",
                static_cast<unsigned>(kInkColours[static_cast<int>(ink)]));
  return text;
}

// Coordinates with a point, whatever the locale.
std::string Number(double value) {
  return FixedDecimal(value, 1, '.');
}

// Goes through the text once, so the `&` of an entity just added is not escaped again. Bytes of
// 0x80 and above pass unchanged, which leaves UTF-8 characters whole.
std::string XmlEscaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
        break;
    }
  }
  return escaped;
}

class SvgCanvas final : public Canvas {
 public:
  // `width` x `height` units, shown `scale` times that size.
  SvgCanvas(int width, int height, int scale) {
    // The same bounds as the raster's, so both pictures have the same size for any scale: 0 counts
    // as 1 and 20 as 8.
    scale = std::clamp(scale, 1, 8);
    // Only the outer size is multiplied; the viewBox stays in units, so the drawing methods never
    // deal with the scale. A canvas of 100 x 50 at scale 3 is shown 300 x 150 with a viewBox of
    // 100 x 50. The paper comes first because SVG paints in document order.
    svg_ =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        std::to_string(width * scale) + "\" height=\"" + std::to_string(height * scale) +
        "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\">\n" +
        "<rect width=\"100%\" height=\"100%\" fill=\"" + Colour(Ink::kPaper) + "\"/>\n";
  }

  void Line(PicturePoint from, PicturePoint to, Ink ink, int width, Stroke stroke) override {
    svg_ += "<line x1=\"" + Number(from.x) + "\" y1=\"" + Number(from.y) + "\" x2=\"" +
            Number(to.x) + "\" y2=\"" + Number(to.y) + "\"" + Pen(ink, width);
    if (stroke == Stroke::kDashed) svg_ += " stroke-dasharray=\"6 4\"";
    svg_ += "/>\n";
  }

  void Polyline(const std::vector<PicturePoint>& points, Ink ink, int width) override {
    // A single point makes no segment, and the raster draws nothing for it either.
    if (points.size() < 2) return;
    svg_ += "<polyline fill=\"none\"" + Pen(ink, width) + " points=\"";
    for (size_t i = 0; i < points.size(); ++i) {
      if (i > 0) svg_ += ' ';
      svg_ += Number(points[i].x) + "," + Number(points[i].y);
    }
    svg_ += "\"/>\n";
  }

  // Two strokes of 8 units through the point: at (10, 20) the path is M6.0 20.0h8M10.0 16.0v8.
  void Cross(PicturePoint at, Ink ink) override {
    svg_ += "<path d=\"M" + Number(at.x - 4) + " " + Number(at.y) + "h8M" + Number(at.x) + " " +
            Number(at.y - 4) + "v8\"" + Pen(ink, 2) + "/>\n";
  }

  // The raster fills distances from 4 to about 5.5 units; this 1-unit stroke runs from 4.3 to 5.3,
  // within that band.
  void Ring(PicturePoint at, Ink ink) override {
    svg_ += "<circle cx=\"" + Number(at.x) + "\" cy=\"" + Number(at.y) +
            "\" r=\"4.8\" fill=\"none\"" + Pen(ink, 1) + "/>\n";
  }

  void Box(PicturePoint at, Ink ink) override {
    svg_ += "<rect x=\"" + Number(at.x - 3) + "\" y=\"" + Number(at.y - 3) +
            "\" width=\"6\" height=\"6\" fill=\"none\"" + Pen(ink, 1) + "/>\n";
  }

  // Half of the 3-unit side is taken off each way to centre the square, like the raster's pen.
  void Dot(PicturePoint at, Ink ink) override {
    svg_ += "<rect x=\"" + Number(at.x - 1.5) + "\" y=\"" + Number(at.y - 1.5) +
            "\" width=\"3\" height=\"3\" fill=\"" + Colour(ink) + "\"/>\n";
  }

  void Text(PicturePoint at, std::string_view text, Ink ink, TextSize size,
            Anchor anchor) override {
    // Monospace at 0.6 em a character keeps the raster's 8 pixels.
    const double fontSize = size == TextSize::kSmall ? 12 : 13.3;
    // Indexed by the value of the Anchor, so the order must follow that enum.
    static constexpr const char* kAnchors[] = {"start", "middle", "end"};
    // SVG places text by its baseline, so 0.35 of the font size is added to bring the middle of
    // the letters near `at.y`: 4.2 units for small text. The conversion to UTF-8 comes before the
    // escaping, which works on its result.
    svg_ += "<text x=\"" + Number(at.x) + "\" y=\"" + Number(at.y + 0.35 * fontSize) +
            "\" font-family=\"monospace\" font-size=\"" + Number(fontSize) + "\" text-anchor=\"" +
            kAnchors[static_cast<int>(anchor)] + "\" fill=\"" + Colour(ink) + "\">" +
            XmlEscaped(Cp437ToUtf8(text)) + "</text>\n";
  }

  // Adds the closing tag to a copy, so `svg_` itself stays open.
  std::string Finish() { return svg_ + "</svg>\n"; }

 private:
  // Begins with a space because callers put it straight after a closing quote.
  static std::string Pen(Ink ink, int width) {
    return " stroke=\"" + Colour(ink) + "\" stroke-width=\"" + std::to_string(width) + "\"";
  }

  // The document so far, without its closing tag. Each drawing call appends to it, so later shapes
  // cover earlier ones.
  std::string svg_;
};

}  // namespace

// DrawCurve lays the picture out through the Canvas interface, as it does for the raster, so a
// change of layout reaches both formats.
std::string CurveSvg(const TitrationFile& file, const CurveAnalysis& analysis, int scale) {
  SvgCanvas canvas(kPictureWidth, kPictureHeight, scale);
  DrawCurve(canvas, file, analysis);
  return canvas.Finish();
}

std::string ClassSvg(const std::vector<ClassCurve>& curves, int scale) {
  SvgCanvas canvas(kClassPictureWidth, kClassPictureHeight, scale);
  DrawClass(canvas, curves);
  return canvas.Finish();
}

}  // namespace vrz::courbe
