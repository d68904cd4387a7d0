/*
 * Turns raw text into a one-line credit and draws the fixed parts of the acquisition graph: axes,
 * ticks, labels and prompts. The origin (20, 280) and the 20 pixels per pH unit and per ml are
 * also built into the measurement loop's plotting, so a change of scale must be made in both.
 */
#include "data/number_text.h"
#include "pc/cp437.h"
#include "sequence/program.h"

namespace vrz {

std::string CreditLineFromText(std::string_view text) {
  for (unsigned char c : text) {
    // The whole text is checked, so a control byte on a later line also brings back the default.
    // Bytes from 0x80 up pass, as UTF-8 needs them.
    if (c == 0 || c == 0x7F || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
      return std::string(kDefaultCreditLine);  // binary, not a line of text
    }
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string first(text.substr(0, text.find('\n')));
  for (char& c : first) {
    if (c == '\t' || c == '\r') c = ' ';
  }
  // Converted before the cut to width: in code page 437 a character is one byte, so resize cannot
  // split one.
  std::string line = Cp437FromUtf8(first);
  const size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return std::string(kDefaultCreditLine);
  line = line.substr(start, line.find_last_not_of(' ') + 1 - start);
  if (line.size() > kCreditLineWidth) line.resize(kCreditLineWidth);
  return line;
}

void DrawAcquisitionScreen(Console& console, GraphSurface& graph, std::string_view creditLine) {
  console.ClearScreen();
  graph.OpenSurface();

  graph.UseColour(15);
  graph.DrawLine(20, 0, 20, 280);
  graph.DrawLine(20, 280, 620, 280);
  for (int k = 1; k <= 14; ++k) {
    // pH 7 gives y = 140.
    const auto y = static_cast<int16_t>(280 - 20 * k);
    graph.DrawLine(20, y, 22, y);
  }
  for (int k = 1; k <= 30; ++k) {
    // 10 ml gives x = 220, where the label "10" starts.
    const auto x = static_cast<int16_t>(20 + 20 * k);
    graph.DrawLine(x, 280, x, 278);
  }

  graph.UseColour(11);
  for (int k = 1; k <= 14; ++k) {
    graph.DrawText(0, static_cast<int16_t>(280 - 20 * k), FormatInteger(k, 0));
  }
  graph.DrawText(30, 2, "pH");

  graph.UseColour(9);
  const struct {
    int16_t x;
    const char* text;
  } volumeLabels[] = {{5, "0"},    {40, "1"},    {120, "5"},   {220, "10"},
                      {320, "15"}, {420, "20"},  {520, "25"},  {585, "V(ml)"}};
  for (const auto& label : volumeLabels) graph.DrawText(label.x, 285, label.text);

  graph.UseColour(12);
  graph.DrawText(20, 410, "1000 pour finir");

  graph.UseColour(3);
  graph.UseTextSize(2);
  graph.DrawText(20, 460, creditLine);
  graph.UseTextSize(1);

  graph.UseColour(13);
  graph.DrawText(20, 310, "VOLUME VERSE en ml");
  graph.UseColour(11);
  graph.DrawText(400, 310, "pH MESURE");
  graph.UseColour(14);
  graph.DrawBox(20, 340, 470, 380);
}

}  // namespace vrz
