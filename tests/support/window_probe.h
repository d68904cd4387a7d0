#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "front_ends/window/window_host.h"
#include "front_ends/window/window_watcher.h"

namespace vrz::testing {

// What the window tests and benchmarks read of the desktop window: given to
// the window as its watcher, it keeps what the window presented last and
// reads the window's pixels back on the window's thread.
class WindowProbe final : public WindowWatcher {
 public:
  struct Presented : WindowPresentation {
    uint64_t count = 0;         // presents so far
    std::string title = "VRZ";  // as the window has it now
  };
  // The window's pixels as 0x00RRGGBB, rows packed.
  struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  };

  Presented LastPresented() const;
  // Waits until `done` holds for what was presented, at most `timeoutMs`;
  // false too once the display is gone.
  bool WaitForPresent(const std::function<bool(const Presented&)>& done, int timeoutMs) const;
  // The pixels of `host`'s window (the one this probe watches), read after
  // every event that came before; false if none came within `timeoutMs`.
  bool CaptureWindow(WindowHost& host, Capture& capture, int timeoutMs);

  void OnPresent(const WindowPresentation& presentation) override;
  void OnTitle(const std::string& title) override;
  void OnAnswer(SDL_Surface* pixels) override;
  void OnDisplayLost() override;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  // Under `mutex_`.
  Presented presented_;
  Capture capture_;
  uint64_t answersAsked_ = 0;
  uint64_t answersDone_ = 0;
  bool displayLost_ = false;
};

}  // namespace vrz::testing
