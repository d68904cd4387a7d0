#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pc/end_notes.h"
#include "pc/keyboard_data.h"
#include "pc/video.h"

namespace vrz {

// A descriptor of the host system that a wait watches beside the keyboard (a
// serial device, say). `events` says what the waiter wants; the wait sets
// `ready` to what happened.
struct WaitFd {
  static constexpr uint8_t kReadable = 0x01;
  static constexpr uint8_t kWritable = 0x02;
  static constexpr uint8_t kHungUp = 0x04;  // hang-up, error or a closed descriptor

  int fd = -1;
  uint8_t events = 0;
  uint8_t ready = 0;
};

// What shows the PC's screens and feeds its keyboard: the terminal, a window,
// or the scripted keyboard of the tests. The console and the graph surface
// know only this interface. A front end reads the Video and writes the
// KeyboardData it was built with, always on the program's own thread.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Blocks until new input has been fed into the keyboard data, one of `fds`
  // is ready (its `ready` set), or `timeoutMs` has passed (-1: no limit).
  // Shows the latest screen before it sleeps. Returns the number of ready fds.
  virtual int Wait(std::span<WaitFd> fds, int timeoutMs) = 0;

  // Feeds whatever input is already there, without blocking (key-pending
  // tests). The screen may be shown too if it is due.
  virtual void PollInput() = 0;

  // The video changed; the front end shows it when it next may.
  virtual void ScreenChanged() {}

  // Shows the latest state now (pending output written).
  virtual void Flush() = 0;

  // The console wrote these bytes (control characters included). A terminal
  // shows them in its own flow until the program owns the screen.
  virtual void ConsoleWrote(std::string_view /*bytes*/) {}

  // The graph surface opens or closes. False when graphics cannot be shown.
  virtual bool OpenGraphics() = 0;
  virtual void CloseGraphics() = 0;

  // The PC speaker: a continuous tone, silence, and the console's bell.
  virtual void StartTone(int /*hz*/) {}
  virtual void StopTone() {}
  virtual void Bell() {}

  // Text meant for standard output (the run-time error report): the console
  // has already shown it; a window also writes it to the real standard output.
  virtual void StandardOutput(std::string_view /*text*/) {}

  // Milliseconds on the front end's clock (a scripted keyboard may keep a
  // virtual clock so that pauses cost tests nothing).
  virtual int64_t NowMs() = 0;

  // The program ends with this status: restore the terminal, keep the
  // window's last screen, and so on; then say the end notes (CP437) outside
  // the PC's screens, where the user reads them after the program.
  virtual void ProgramEnded(int /*status*/, const EndNotes& /*notes*/) {}
};

}  // namespace vrz
