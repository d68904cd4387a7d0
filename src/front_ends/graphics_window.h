#pragma once

#include <memory>

#include "front_ends/desktop_display.h"
#include "pc/keyboard_data.h"
#include "pc/video.h"

namespace vrz {

// A desktop window that shows the graph surface for a front end that cannot
// draw pixels itself (the terminal). Keys typed in it reach the keyboard data
// like the terminal's own.
class GraphicsWindow {
 public:
  virtual ~GraphicsWindow() = default;
  // Readable whenever the window has input or events for the program.
  virtual int WakeFd() const = 0;
  // Feeds the window's pending input into the keyboard data (never blocks).
  virtual void PumpInput() = 0;
  // Shows the latest video if it changed (coalesced; never blocks).
  virtual void Show() = 0;
};

// Opens the window on one of `display`'s desktops, or returns nullptr when
// no graphical display is reachable.
std::unique_ptr<GraphicsWindow> OpenGraphicsWindow(Video& video, KeyboardData& keyboard,
                                                   const DesktopDisplay& display);

}  // namespace vrz
