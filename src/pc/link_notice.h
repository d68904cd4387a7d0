#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/video.h"

namespace vrz {

class FrontEnd;

// `path` cut from its front ("...") to at most `room` characters: the end of
// a device path is what tells one adapter from another.
std::string FitPath(std::string_view path, size_t room);
// `before` + `path` + `after`, the path cut as FitPath does so that the whole
// holds in `columns` characters.
std::string OnOneRow(std::string_view before, std::string_view path, std::string_view after,
                     size_t columns = TextScreen::kColumns);

// A one-line notice about the serial link (the adapter unplugged, the link
// back) laid over whichever screen is shown: row 24 of the text screen, or a
// band of the graph screen that the acquisition leaves empty. What it covers
// is kept and put back when the notice goes, so the stages' screens are
// untouched.
class LinkNotice {
 public:
  LinkNotice(Video& video, FrontEnd& frontEnd);

  void Show(std::string_view text);
  void Clear();
  bool Showing() const { return showing_; }
  const std::string& text() const { return text_; }

  static constexpr int kTextRow = 24;
  static constexpr int kGraphTop = 424;   // between the end hint and the credit line
  static constexpr int kGraphHeight = 12;

 private:
  void Restore();

  Video& video_;
  FrontEnd& frontEnd_;
  bool showing_ = false;
  bool onGraph_ = false;
  std::string text_;
  std::array<TextCell, TextScreen::kColumns> savedCells_{};
  std::array<uint8_t, Framebuffer::kWidth * kGraphHeight> savedPixels_{};
};

}  // namespace vrz
