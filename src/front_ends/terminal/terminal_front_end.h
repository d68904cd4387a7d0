#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "pc/front_end.h"
#include "front_ends/front_end_wait.h"
#include "front_ends/graphics_window.h"
#include "front_ends/terminal/key_decoder.h"
#include "front_ends/terminal/screen_painter.h"

namespace vrz {

// The PC's screen and keyboard on a text terminal. Until the program first
// clears the screen, what it writes goes into the terminal's own flow (after
// the shell's prompt); from then on the 80 x 25 screen is drawn at the
// terminal's top left, changed cells only, at most about 60 times a second,
// and always before the program sleeps. Keys are read in raw mode and
// decoded into PC keys. The graph surface, which a terminal cannot show, goes
// to a desktop window when one can be opened.
class TerminalFrontEnd : public FrontEnd, private WaitingFrontEnd {
 public:
  // No sequence after an Esc within this time: it was the Esc key.
  static constexpr int kEscapeDelayMs = 50;
  // At most one screen update per this time (about 60 a second).
  static constexpr int kFrameMs = 16;
  // Keys decoded beyond what the 15-key BIOS buffer holds wait here.
  static constexpr size_t kOverflowKeys = 1024;

  // The graph's window opens on one of `display`'s desktops (none: the
  // graph cannot be shown).
  TerminalFrontEnd(Video& video, KeyboardData& keyboard, int inFd = 0, int outFd = 1,
                   DesktopDisplay display = {});
  ~TerminalFrontEnd() override;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  int Wait(std::span<WaitFd> fds, int timeoutMs) override;
  void PollInput() override;
  void ScreenChanged() override;
  void Flush() override;
  void ConsoleWrote(std::string_view bytes) override;
  bool OpenGraphics() override;
  void CloseGraphics() override;
  void Bell() override;
  int64_t NowMs() override;
  // The end notes come below the last screen once the terminal is restored,
  // where the shell's prompt would have come.
  void ProgramEnded(int status, const EndNotes& notes) override;

 private:
  // The wait's parts (WaitLoop): the overflow and a lone Esc feed the
  // keyboard; a frame due and the Esc's time bound the sleep; the terminal,
  // the signal pipe and the graph window's wake-up are its own descriptors.
  void TakeInput() override;
  int64_t BeforeBlock() override;
  void AddOwnFds(std::vector<WaitFd>& fds) override;
  void OwnFdsReady(std::span<const WaitFd> own) override;
  void ReadKeys();
  void InputClosed();
  void HandleSignalNotes();
  void Deliver(const std::vector<PcKeyPress>& presses);
  void MoveOverflow();
  void ExpireEscape();
  void QuerySize();

  // Draws if anything is pending and the last draw is old enough; else the
  // milliseconds until a draw is due (-1: nothing pending).
  int DrawIfDue();
  bool DrawPending() const;
  void DrawNow();
  void PaintOwnedScreen(std::string& out);
  void ShowsNothing();
  std::string EndingBytes() const;
  void WriteOut(const std::string& bytes);

  Video& video_;
  KeyboardData& keyboard_;
  int inFd_;
  int outFd_;
  bool modesEntered_ = false;
  bool inputClosed_ = false;
  bool outputBroken_ = false;
  bool ended_ = false;

  KeyDecoder decoder_;
  int64_t escapeDeadline_ = -1;
  std::deque<KeyEvent> overflow_;
  std::vector<PcKeyPress> decoded_;
  WaitLoop waitLoop_{*this, MakeSystemWait()};
  // Where AddOwnFds put the terminal, the signal pipe and the window (-1: not watched).
  int inputIndex_ = -1;
  int signalIndex_ = -1;
  int windowIndex_ = -1;

  ScreenPainter painter_;
  std::string pendingOutput_;  // flow writes and bells not yet written
  uint64_t shownVersion_ = 0;
  bool ownedShown_ = false;    // the terminal shows the 80 x 25 screen
  bool redrawAll_ = false;     // the terminal was resized or continued
  bool tooSmall_ = false;
  bool smallShown_ = false;    // the too-small message is on the terminal
  bool graphHintShown_ = false;  // the terminal says where the graph is
  int columns_ = 0;            // the terminal's size, 0 unknown
  int rows_ = 0;
  int promptRow_ = 1;          // first row below what the screen shows
  int64_t lastDrawMs_ = -1000;
  int64_t firstPendingMs_ = -1;
  int64_t lastBellMs_ = -1000;

  const DesktopDisplay display_;  // where the graph's window may open
  std::unique_ptr<GraphicsWindow> window_;
};

}  // namespace vrz
