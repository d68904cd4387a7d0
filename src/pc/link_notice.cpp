/*
 * Lays a one-row notice over the current screen, text or graph, and later puts back what it
 * covered. Show saves the covered row or band before painting; Clear goes through Restore, which
 * copies it back. The mode noted at Show decides which saved copy applies.
 */
#include "pc/link_notice.h"

#include <algorithm>

#include "pc/fonts.h"
#include "pc/front_end.h"

namespace vrz {
namespace {
constexpr uint8_t kNoticeColour = 15;     // white
constexpr uint8_t kNoticeBackground = 4;  // on red
}  // namespace

// Keeps the end of the path, where the file name is: "/media/CLE/ESSAI.RRR" in 12 columns becomes
// "...ESSAI.RRR". With a room of 3 or less, only dots remain.
std::string FitPath(std::string_view path, size_t room) {
  constexpr std::string_view kEllipsis = "...";
  if (path.size() <= room) return std::string(path);
  if (room <= kEllipsis.size()) return std::string(kEllipsis.substr(0, room));
  return std::string(kEllipsis) + std::string(path.substr(path.size() - (room - kEllipsis.size())));
}

std::string OnOneRow(std::string_view before, std::string_view path, std::string_view after,
                     size_t columns) {
  const size_t fixed = before.size() + after.size();
  // The test keeps the unsigned subtraction from wrapping. When the fixed parts fill the row, the
  // path vanishes and the result may still exceed `columns`.
  const size_t room = fixed < columns ? columns - fixed : 0;
  return std::string(before) + FitPath(path, room) + std::string(after);
}

LinkNotice::LinkNotice(Video& video, FrontEnd& frontEnd) : video_(video), frontEnd_(frontEnd) {}

// Leaves the version and the redraw to its callers.
void LinkNotice::Restore() {
  if (!showing_) return;
  showing_ = false;
  // The screen it lay on is gone (the graph opened or closed): nothing to
  // put back there, the stage has drawn its own.
  if (onGraph_ != video_.graphicsMode) return;
  if (onGraph_) {
    std::copy(savedPixels_.begin(), savedPixels_.end(),
              video_.graph.pixels.begin() + kGraphTop * Framebuffer::kWidth);
    video_.MarkGraph(0, kGraphTop, Framebuffer::kWidth, kGraphTop + kGraphHeight);
  } else {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      video_.text.At(column, kTextRow) = savedCells_[static_cast<size_t>(column - 1)];
    }
  }
}

void LinkNotice::Show(std::string_view text) {
  // An earlier notice comes off first; otherwise its own pixels or cells would be saved as the
  // screen beneath.
  Restore();
  text_ = std::string(text.substr(0, TextScreen::kColumns));
  onGraph_ = video_.graphicsMode;
  if (onGraph_) {
    auto band = video_.graph.pixels.begin() + kGraphTop * Framebuffer::kWidth;
    std::copy(band, band + static_cast<long>(savedPixels_.size()), savedPixels_.begin());
    std::fill(band, band + static_cast<long>(savedPixels_.size()), kNoticeBackground);
    video_.MarkGraph(0, kGraphTop, Framebuffer::kWidth, kGraphTop + kGraphHeight);
    for (size_t i = 0; i < text_.size(); ++i) {
      const uint8_t* glyph = Glyph8x8(static_cast<uint8_t>(text_[i]));
      for (int row = 0; row < 8; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
          if ((glyph[row] & (0x80 >> bit)) == 0) continue;
          // Character i starts at x = 8 * i, so the cut to kColumns above also bounds the pixels
          // written.
          video_.graph.At(static_cast<int>(i) * 8 + bit, kGraphTop + 2 + row) = kNoticeColour;
        }
      }
    }
  } else {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      TextCell& cell = video_.text.At(column, kTextRow);
      savedCells_[static_cast<size_t>(column - 1)] = cell;
      const size_t i = static_cast<size_t>(column - 1);
      // Columns past the text become spaces, so the red bar spans the whole row.
      cell.character = i < text_.size() ? static_cast<uint8_t>(text_[i]) : ' ';
      cell.attribute = MakeAttribute(kNoticeColour, kNoticeBackground, false);
    }
  }
  showing_ = true;
  ++video_.version;
  frontEnd_.ScreenChanged();
  // Puts the notice on screen now, without waiting for the next Wait.
  frontEnd_.Flush();
}

void LinkNotice::Clear() {
  if (!showing_) return;
  Restore();
  text_.clear();
  ++video_.version;
  frontEnd_.ScreenChanged();
  frontEnd_.Flush();
}

}  // namespace vrz
