#pragma once

#include <SDL.h>

#include <cstdint>
#include <future>
#include <memory>

#include "front_ends/window/window_audio.h"
#include "front_ends/window/window_host.h"
#include "front_ends/window/window_keys.h"
#include "front_ends/window/window_mailbox.h"
#include "front_ends/window/window_painter.h"

namespace vrz {

// The window's thread: SDL's window, its events and the timers. It alone
// calls SDL (the sound device's callback aside) and waits in poll() on the X
// connection and the mailbox's command descriptor; so a dead X server can
// only ever be met here.
class WindowLoop {
 public:
  static constexpr int64_t kFrameMs = 16;  // at most about 60 redraws a second

  WindowLoop(const WindowHost::Options& options, WindowMailbox& mailbox)
      : mailbox_(mailbox),
        display_(options.display),
        audio_(options.sound, mailbox.speaker),
        watcher_(options.watcher) {}

  std::future<bool> Ready() { return ready_.get_future(); }
  void Run();
  // The X connection broke: nothing of SDL may run again on this thread.
  void Park();

 private:
  void SendReady(bool ok);
  bool Create();
  void Destroy();
  void Loop();
  void Handle(const SDL_Event& event);
  void TakeCommands();
  void RunDueTimers();
  int NextTimeout() const;
  void OnClose();
  void Redraw();
  bool ShowEndBox(const WindowHost::EndBox& box);
  void Published(bool painted);
  void UpdateBlink();

  WindowMailbox& mailbox_;
  const DesktopDisplay display_;
  WindowAudio audio_;
  WindowWatcher* const watcher_;  // nullptr but in the tests
  std::promise<bool> ready_;
  bool readySent_ = false;
  bool quit_ = false;
  SDL_Window* window_ = nullptr;
  int xFd_ = -1;  // the X connection, when on X
  std::unique_ptr<WindowPainter> painter_;
  int64_t blinkAt_ = -1;  // deadlines on MonotonicNowMs, -1 for none
  int64_t redrawAt_ = -1;
  int64_t lastPaintMs_ = 0;
  bool spokeToServer_ = false;  // since the loop last looked for events
  WindowKey lastDown_{};
  bool haveLastDown_ = false;
};

}  // namespace vrz
