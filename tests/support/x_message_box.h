#pragma once
// SDL's message box on an X server, read back by the tests: found among the
// server's windows, its text read from its pixels, through Xlib.
//
// SDL draws the box's text itself, with an X core font set, in one grey on
// one dark background. So the text is read without any guessing: each glyph
// the text may hold is drawn here with the same font set (as SDL's box picks
// it, in the same locale) and looked for, pixel for pixel, along each band of
// text in the box's screenshot.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/private_x_server.h"

namespace vrz::testing {

// The box's windows (decimal ids): named "VRZ" like the program's, but a
// dialogue. With `transientFor` (a decimal X window id) only a box over that
// window.
std::vector<std::string> MessageBoxWindows(const std::string& display,
                                           const std::string& transientFor = "");

// Waits (looking every 50 ms, at most `timeoutMs`) until such a box is shown
// with its text drawn; its id, or empty.
std::string WaitForMessageBox(const std::string& display, const std::string& transientFor = "",
                              int timeoutMs = 10000);

// The box's pixels, as X has them.
bool CaptureMessageBox(const std::string& display, const std::string& id, Screenshot& shot);

// SDL shows its box in a process it forks from the window's thread. A
// window front end in the test's own process must wait for that process
// before the test touches Xlib or starts a helper program: the fork copies
// whatever Xlib lock or pipe the test holds at that moment, and the box
// would wait on it for ever. True once this process has such a child.
bool WaitForBoxProcess(int timeoutMs = 10000);
// Ends the box processes forked from this one, so that a test that fails
// before it closes the box does not wait on it for ever.
void EndBoxProcesses();

// The lines of text a screenshot of SDL's box shows, its button's "OK" last.
class MessageBoxReader {
 public:
  // SDL's box draws its text in this grey.
  static constexpr uint32_t kInk = 0xD1CFCD;

  // The glyphs of the font set SDL's box uses on `display`: printable ASCII
  // and every other character CP437 has.
  explicit MessageBoxReader(const std::string& display);

  bool Ready() const { return !glyphs_.empty(); }

  // Each band of rows holding ink, read glyph by glyph from its left; a
  // band that cannot be read whole comes out as "<unreadable>".
  std::vector<std::string> Lines(const Screenshot& shot) const;

  struct Glyph {
    std::string utf8;
    int width = 0;          // the pen's advance
    std::vector<bool> ink;  // width x height, rows packed
  };

 private:
  bool Matches(const Screenshot& shot, const Glyph& glyph, int x, int top, int bandTop,
               int bandBottom) const;
  std::optional<std::string> ReadBand(const Screenshot& shot, int top, int bottom) const;

  int height_ = 0;
  int ascent_ = 0;
  std::vector<Glyph> glyphs_;
};

}  // namespace vrz::testing
