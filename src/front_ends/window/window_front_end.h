#pragma once

#include <memory>

#include "pc/front_end.h"
#include "front_ends/front_end_wait.h"
#include "front_ends/window/window_host.h"

namespace vrz {

// The whole PC in one desktop window: the text screen and the graph surface
// in the window, the keyboard from it, the speaker through the desktop's sound.
class WindowFrontEnd : public FrontEnd, private WaitingFrontEnd {
 public:
  WindowFrontEnd(Video& video, KeyboardData& keyboard, std::unique_ptr<WindowHost> host);

  int Wait(std::span<WaitFd> fds, int timeoutMs) override;
  void PollInput() override;
  void ScreenChanged() override;
  void Flush() override;
  bool OpenGraphics() override { return true; }
  void CloseGraphics() override {}
  void StartTone(int hz) override { host_->StartTone(hz); }
  void StopTone() override { host_->StopTone(); }
  void Bell() override { host_->Bell(); }
  void StandardOutput(std::string_view text) override;
  int64_t NowMs() override;
  // The end notes go to standard output, and into the window's title while
  // its last screen waits for a key.
  void ProgramEnded(int status, const EndNotes& notes) override;

  WindowHost& host() { return *host_; }

 private:
  // The wait's parts (WaitLoop): the screen goes out as the wait starts; the
  // window's wake-up is its own descriptor.
  void WaitStarts() override;
  void TakeInput() override;
  void AddOwnFds(std::vector<WaitFd>& fds) override;
  void OwnFdsReady(std::span<const WaitFd> own) override;

  Video& video_;
  KeyboardData& keyboard_;
  std::unique_ptr<WindowHost> host_;
  WaitLoop waitLoop_{*this, MakeSystemWait()};
};

// The window front end, or nullptr when no graphical display can be reached.
std::unique_ptr<WindowFrontEnd> MakeWindowFrontEnd(Video& video, KeyboardData& keyboard,
                                                   const WindowHost::Options& options = {});

}  // namespace vrz
