#pragma once

#include <memory>
#include <vector>

#include "front_ends/win32_window/wave_tone.h"
#include "front_ends/win32_window/win32_window.h"
#include "front_ends/front_end_wait.h"
#include "front_ends/windows_console/console_calls.h"
#include "pc/front_end.h"

namespace vrz {

// The console cell that shows a PC text cell: its CP437 character as the
// Unicode one (right whatever the console's code page), its attribute as it
// is (the PC and the console number the colours alike; the blink bit is the
// bright background, as on a PC whose blink is off).
CHAR_INFO ConsoleCell(const TextCell& cell);

// The PC key events of one console key event, given the program's first
// shift-state byte. `lastDown` is the virtual key last seen going down, so
// that a held key's repetitions are told from a new press.
std::vector<KeyEvent> ConsoleKeyEvents(const KEY_EVENT_RECORD& key, uint8_t shiftState,
                                       uint16_t& lastDown);

// The PC in the Windows console: the text screen as the console's cells,
// the keyboard from its key events, Ctrl+C and Ctrl+Break as the break key,
// and the graph in a Win32 window while it is open. The console is given
// back as it was at every end.
class WindowsConsoleFrontEnd : public FrontEnd, private WaitingFrontEnd {
 public:
  // Nullptr when there is no console to take.
  static std::unique_ptr<WindowsConsoleFrontEnd> Open(Video& video, KeyboardData& keyboard,
                                                      std::unique_ptr<ConsoleCalls> calls);
  ~WindowsConsoleFrontEnd() override;

  int Wait(std::span<WaitFd> fds, int timeoutMs) override;
  void PollInput() override;
  void ScreenChanged() override {}
  void Flush() override;
  bool OpenGraphics() override;
  void CloseGraphics() override;
  void StartTone(int hz) override;
  void StopTone() override;
  void Bell() override;
  int64_t NowMs() override;
  void ProgramEnded(int status, const EndNotes& notes) override;

 private:
  WindowsConsoleFrontEnd(Video& video, KeyboardData& keyboard,
                         std::unique_ptr<ConsoleCalls> calls);
  void ReadKeys();
  void ShowText();
  // The wait's parts (WaitLoop): the screen goes out as the wait starts; the
  // console's input, the break key's event and, while the graph's window is
  // open, its messages are its own.
  void WaitStarts() override { Flush(); }
  void TakeInput() override { ReadKeys(); }
  void AddOwnFds(std::vector<WaitFd>& fds) override;
  void OwnFdsReady(std::span<const WaitFd> own) override;

  Video& video_;
  KeyboardData& keyboard_;
  std::unique_ptr<ConsoleCalls> calls_;
  std::unique_ptr<Win32Window> graph_;  // while the graph surface is open
  TextScreen shown_;
  bool shownOnce_ = false;
  bool cursorShown_ = false;
  uint16_t lastDown_ = 0;
  WaveTone tone_;
  WaitLoop waitLoop_{*this, MakeSystemWait()};
};

std::unique_ptr<FrontEnd> MakeWindowsConsoleFrontEnd(Video& video, KeyboardData& keyboard);

}  // namespace vrz
