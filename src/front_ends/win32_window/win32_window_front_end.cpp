#include "front_ends/win32_window/win32_window_front_end.h"

#include <algorithm>
#include <string>

#include "front_ends/windows/handle_wait.h"
#include "front_ends/windows/standard_streams.h"
#include "pc/cp437_wide.h"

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

int64_t Win32WindowFrontEnd::NowMs() { return SteadyNowMs(); }

int Win32WindowFrontEnd::Wait(std::span<WaitFd> fds, int timeoutMs) {
  Flush();
  const uint64_t changesBefore = keyboard_.ChangeCount();
  window_->PumpMessages();
  if (keyboard_.ChangeCount() != changesBefore) {
    for (WaitFd& fd : fds) fd.ready = 0;
    return 0;
  }
  const int64_t deadline = timeoutMs >= 0 ? NowMs() + timeoutMs : -1;
  for (;;) {
    const int wait =
        deadline >= 0 ? static_cast<int>(std::max<int64_t>(0, deadline - NowMs())) : -1;
    bool messages = false;
    const int ready = WaitOnHandles(fds, wait, {}, true, messages);
    if (messages) window_->PumpMessages();
    if (ready > 0 || keyboard_.ChangeCount() != changesBefore) return ready;
    if (deadline >= 0 && NowMs() >= deadline) return 0;
  }
}

void Win32WindowFrontEnd::PollInput() {
  window_->PumpMessages();
  ScreenChanged();
}

void Win32WindowFrontEnd::ScreenChanged() {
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
  tone_.Stop();
  Flush();
  std::u16string title;
  std::u16string text;
  for (const std::string& line : notes.Lines()) {
    StandardOutput(line + "\n");
    title += title.empty() ? u"VRZ \u2014 " : u" \u2014 ";
    title += Utf16FromCp437(line);
    if (!text.empty()) text += u'\n';
    text += Utf16FromCp437(line);
  }
  if (!notes.Empty() &&
      window_->ShowEndBox(std::wstring(text.begin(), text.end()), status != 0)) {
    return;
  }
  window_->KeepUntilDismissed(std::wstring(title.begin(), title.end()));
}

}  // namespace vrz
