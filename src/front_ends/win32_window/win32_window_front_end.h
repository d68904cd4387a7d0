#pragma once

#include <memory>

#include "front_ends/front_end_wait.h"
#include "front_ends/win32_window/wave_tone.h"
#include "front_ends/win32_window/win32_window.h"
#include "pc/front_end.h"

namespace vrz {

// The whole PC in one Win32 window: the text screen and the graph in the
// window, the keyboard from it, the speaker through waveOut. What the
// desktop launch (no console) uses.
class Win32WindowFrontEnd : public FrontEnd, private WaitingFrontEnd {
 public:
  Win32WindowFrontEnd(Video& video, KeyboardData& keyboard, std::unique_ptr<Win32Window> window);

  int Wait(std::span<WaitFd> fds, int timeoutMs) override;
  void PollInput() override;
  void ScreenChanged() override;
  void Flush() override;
  bool OpenGraphics() override { return true; }
  void CloseGraphics() override {}
  void StartTone(int hz) override { tone_.Start(hz); }
  void StopTone() override { tone_.Stop(); }
  void Bell() override { tone_.Bell(); }
  // Also to the real standard output, when there is one.
  void StandardOutput(std::string_view text) override;
  int64_t NowMs() override;
  // The end notes go to standard output and, whole, into a message box over
  // the last screen, which goes with the box. Where no box can be shown
  // they go into the window's title while its last screen waits for a key,
  // as the last screen waits when there are none.
  void ProgramEnded(int status, const EndNotes& notes) override;

  Win32Window& window() { return *window_; }

 private:
  // The wait's parts (WaitLoop): the screen goes out as the wait starts; the
  // window's messages are its own.
  void WaitStarts() override { Flush(); }
  void TakeInput() override;
  void AddOwnFds(std::vector<WaitFd>& fds) override;
  void OwnFdsReady(std::span<const WaitFd> own) override;

  Video& video_;
  KeyboardData& keyboard_;
  std::unique_ptr<Win32Window> window_;
  WaveTone tone_;
  int64_t lastShowMs_ = 0;
  WaitLoop waitLoop_{*this, MakeSystemWait()};
};

// The window front end, or nullptr when no window can be made.
std::unique_ptr<FrontEnd> MakeWin32WindowFrontEnd(Video& video, KeyboardData& keyboard);

}  // namespace vrz
