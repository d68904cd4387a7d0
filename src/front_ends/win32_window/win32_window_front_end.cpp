/*
 * Joins the window, the speaker thread and the wait loop into one front end on the program's
 * thread. Input comes in whenever window messages are pumped, during a wait or from PollInput, and
 * goes straight to the shared keyboard data. Pictures go out through Flush, which ScreenChanged
 * holds back to the frame interval.
 */
#include "front_ends/win32_window/win32_window_front_end.h"

#include <algorithm>
#include <string>

#include "front_ends/windows/handle_wait.h"
#include "front_ends/windows/standard_streams.h"
#include "pc/cp437_wide.h"
#include "pc/monotonic_clock.h"

namespace vrz {
namespace {
constexpr int64_t kFrameMs = 16;  // at most about 60 pictures a second
}  // namespace

Win32WindowFrontEnd::Win32WindowFrontEnd(Video& video, KeyboardData& keyboard,
                                         std::unique_ptr<Win32Window> window)
    : video_(video), keyboard_(keyboard), window_(std::move(window)) {}

std::unique_ptr<FrontEnd> MakeWin32WindowFrontEnd(Video& video, KeyboardData& keyboard) {
  std::unique_ptr<Win32Window> window = Win32Window::Open(keyboard, L"VRZ");
  if (!window) return nullptr;
  return std::make_unique<Win32WindowFrontEnd>(video, keyboard, std::move(window));
}

int64_t Win32WindowFrontEnd::NowMs() { return MonotonicNowMs(); }

int Win32WindowFrontEnd::Wait(std::span<WaitFd> fds, int timeoutMs) {
  return waitLoop_.Wait(keyboard_, fds, timeoutMs);
}

void Win32WindowFrontEnd::TakeInput() { window_->PumpMessages(); }

void Win32WindowFrontEnd::AddOwnFds(std::vector<WaitFd>& fds) {
  fds.push_back(WaitFd{kThreadMessagesFd, WaitFd::kReadable, 0});
}

void Win32WindowFrontEnd::OwnFdsReady(std::span<const WaitFd> own) {
  // The front entry is the one AddOwnFds pushed.
  if (own.front().ready != 0) window_->PumpMessages();
}

void Win32WindowFrontEnd::PollInput() {
  window_->PumpMessages();
  ScreenChanged();
}

void Win32WindowFrontEnd::ScreenChanged() {
  // After a flush at 1000 ms, a change at 1010 is skipped and one at 1016 is shown. A skipped
  // change goes out with a later call or when the next wait starts.
  if (NowMs() - lastShowMs_ >= kFrameMs) Flush();
}

void Win32WindowFrontEnd::Flush() {
  window_->Present(video_);
  lastShowMs_ = NowMs();
}

void Win32WindowFrontEnd::StandardOutput(std::string_view text) {
  WriteStreamText(STD_OUTPUT_HANDLE, StreamTextFromCp437(text));
}

void Win32WindowFrontEnd::ProgramEnded(int status, const EndNotes& notes) {
  // The tone plays on its own thread, so it would sound on while the box or the final wait blocks
  // here.
  tone_.Stop();
  Flush();
  std::u16string title;
  std::u16string text;
  for (const std::string& line : notes.Lines()) {
    StandardOutput(line + "\n");
    // Notes "A" and "B" give the title "VRZ — A — B" and the box text "A", line break, "B".
    title += title.empty() ? u"VRZ \u2014 " : u" \u2014 ";
    title += Utf16FromCp437(line);
    if (!text.empty()) text += u'\n';
    text += Utf16FromCp437(line);
  }
  if (!notes.Empty() &&
      window_->ShowEndBox(std::wstring(text.begin(), text.end()), status != 0)) {
    return;
  }
  // Without notes the title is empty, which leaves the window's present one.
  window_->KeepUntilDismissed(std::wstring(title.begin(), title.end()));
}

}  // namespace vrz
