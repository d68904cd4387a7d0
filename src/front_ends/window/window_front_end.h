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
  // The end notes go to standard output and, whole, into the desktop's
  // message box over the last screen, which goes with the box. Where no box
  // can be shown they go into the window's title while its last screen
  // waits for a key, as the last screen waits when there are none.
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

// The end notes as the message box shows them (UTF-8): a line each, a line
// longer than kEndBoxColumns broken at its last space that fits (or cut
// there when it has none), so that the box stays narrower than a screen.
inline constexpr size_t kEndBoxColumns = 100;
std::string EndBoxText(const EndNotes& notes);

// The window front end on one of `options.display`'s desktops, or nullptr
// when no graphical display can be reached.
std::unique_ptr<WindowFrontEnd> MakeWindowFrontEnd(Video& video, KeyboardData& keyboard,
                                                   const WindowHost::Options& options);

}  // namespace vrz
