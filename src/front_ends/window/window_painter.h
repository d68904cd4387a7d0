#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "front_ends/window/window_watcher.h"
#include "front_ends/window/window_picture.h"
#include "front_ends/window/x11_desktop.h"

struct SDL_Window;
struct SDL_Surface;

namespace vrz {

// The window's pixels, painted from the window's own copy of the screen: the
// picture at the largest whole scale that fits, centred on black. The
// window's thread alone uses it. Each paint says whether it reached the
// window (false while the window has no pixels, minimised to nothing).
class WindowPainter {
 public:
  explicit WindowPainter(SDL_Window* window);
  ~WindowPainter();

  // The copy the window shows, for the mailbox to bring up to date.
  ScreenCopy& screen() { return shown_; }
  bool HasScreen() const { return haveScreen_; }
  // `screen()` now holds a newer screen; `areas` are the parts that changed.
  bool ShowNewScreen(const std::vector<PictureRect>& areas);
  bool PaintAll() { return Paint({kWholePicture}); }
  // Only text mode blinks (its cursor always shows); the graph is still.
  bool Blinks() const { return haveScreen_ && !shown_.graphics; }
  bool ToggleBlink();

  // The window's size changed: its pixels are taken again at the next paint.
  void SizeChanged() { surface_ = nullptr; }
  // The desktop lost the window's pixels (uncovered, restored).
  void Exposed();

  // Whether the last paint may have left X events in the X library's queue
  // (SDL's updates wait for the server's answer, which brings them along).
  bool EventsMayWait() const { return eventsMayWait_; }

  // What the window shows now, and its pixels (nullptr while it has none),
  // for a watcher.
  WindowPresentation Presentation() const;
  SDL_Surface* Pixels() const { return surface_; }

 private:
  bool Paint(const std::vector<PictureRect>& areas);

  SDL_Window* const window_;
  SDL_Surface* surface_ = nullptr;  // the window's pixels; taken again after a resize
  // Parts of them to the X server without waiting; null: SDL sends them.
  std::unique_ptr<DesktopPixels> desktopPixels_;
  bool desktopPixelsTried_ = false;
  bool eventsMayWait_ = false;
  int viewScale_ = 1;               // the picture's place in the window
  int viewX_ = 0;
  int viewY_ = 0;
  ScreenCopy shown_;
  bool haveScreen_ = false;
  bool blinkOn_ = true;
  std::vector<uint32_t> picture_ = std::vector<uint32_t>(kPictureWidth * kPictureHeight);
  std::vector<uint8_t> scaledRow_;
};

}  // namespace vrz
