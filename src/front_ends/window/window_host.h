#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "front_ends/desktop_display.h"
#include "pc/keyboard_data.h"
#include "pc/video.h"

namespace vrz {

class WindowMailbox;
class WindowLoop;

// The desktop window "VRZ". SDL's window, renderer, timers and event loop all
// run on a thread of their own, so that SDL never holds up the program's
// thread: the program hands in copies of the screen (Show), takes the keys
// out (PumpInput) and sleeps in poll() on WakeFd() beside its serial line.
// One window at a time per process.
class WindowHost {
 public:
  struct Options {
    // Sound through the desktop (the terminal's graph window leaves it to the terminal).
    bool sound = true;
    // The displays the window may open on.
    DesktopDisplay display;
  };

  // The window, shown; nullptr when no desktop display (X or Wayland) can be
  // reached. A driver named for SDL is the only one tried.
  static std::unique_ptr<WindowHost> Open(const Options& options);
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Readable while the window has input for the program.
  int WakeFd() const;
  // Feeds the window's queued input into the keyboard data; never blocks.
  void PumpInput(KeyboardData& keyboard);
  // Whether PumpInput may find something (no system call); a wait that saw
  // WakeFd() readable pumps whatever this says.
  bool InputWaiting() const;
  // Hands the window a copy of the video if it changed since the last one
  // (of the graph, only the part marked changed, which it takes). The window
  // redraws at most about 60 times a second.
  void Show(Video& video);
  // Same, unless a copy went out less than a frame ago.
  void ShowIfDue(Video& video);
  // The video changed: shown only once a change has waited a frame unshown
  // (a program busy drawing without waiting); else the next wait or key
  // test shows it, once for all the drawing since.
  void Changed(Video& video);

  void StartTone(int hz);
  void StopTone();
  void Bell();

  // After the program's end: the desktop's message box ("VRZ", one OK
  // button) over the last screen, holding `text` (UTF-8, lines ended by
  // "\n"); a warning rather than a notice when `warning`. Blocks until the
  // box is dismissed: true. False, without waiting, when no box can be shown
  // (no desktop behind the window, as with SDL's dummy driver, or its
  // display gone).
  struct EndBox {
    std::string text;
    bool warning = false;
  };
  bool ShowEndBox(const EndBox& box);
  // After the program's end: shows `title` (UTF-8) in place of "VRZ" unless
  // it is empty, and blocks until a key goes down in the window or the
  // window is closed. Keys typed before are not counted; keys typed once
  // the title shows are.
  void KeepUntilDismissed(const std::string& title);
  // The window was closed by the user, or its display went away.
  bool Closed() const;

  // What the window presented last, for tests and benchmarks.
  struct Presented {
    uint64_t version = 0;  // video version shown
    uint64_t count = 0;    // presents so far
    bool graphics = false;
    bool blinkOn = true;
    int width = 0;  // window size in pixels
    int height = 0;
    int scale = 0;  // the integer scale chosen at opening
    // The changed parts reach the X server through shared memory.
    bool sharedPixels = false;
    std::string title = "VRZ";  // as the window has it now
  };
  Presented LastPresented() const;
  // Waits until `done` holds for what was presented, at most `timeoutMs`.
  bool WaitForPresent(const std::function<bool(const Presented&)>& done, int timeoutMs) const;
  // The window's pixels as 0x00RRGGBB, rows packed, read back on the
  // window's thread; false if none came within `timeoutMs`.
  struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  };
  bool CaptureWindow(Capture& capture, int timeoutMs);


 private:
  WindowHost(std::unique_ptr<WindowMailbox> mailbox, std::unique_ptr<WindowLoop> loop,
             std::thread thread);

  std::unique_ptr<WindowMailbox> mailbox_;
  std::unique_ptr<WindowLoop> loop_;  // the window's thread's
  std::thread thread_;
  // What went out last (the program's thread).
  uint64_t shownVersion_ = 0;
  bool shownGraphics_ = false;
  bool shownOnce_ = false;
  int64_t lastShowMs_ = 0;
  int64_t firstUnshownMs_ = -1;  // when a change not yet shown was first told
};

}  // namespace vrz
