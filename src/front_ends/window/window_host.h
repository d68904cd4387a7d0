#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "front_ends/desktop_display.h"
#include "front_ends/window/window_watcher.h"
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
    // Told what the window does (tests, benchmarks); none in the program.
    WindowWatcher* watcher = nullptr;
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

  // Asks the window's thread for the watcher's OnAnswer (no watcher: nothing).
  void AskWatcher();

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
