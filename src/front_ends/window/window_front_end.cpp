#include "front_ends/window/window_front_end.h"

#include "front_ends/poll_fds.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "pc/cp437.h"

namespace vrz {

WindowFrontEnd::WindowFrontEnd(Video& video, KeyboardData& keyboard,
                               std::unique_ptr<WindowHost> host)
    : video_(video), keyboard_(keyboard), host_(std::move(host)) {}

std::unique_ptr<WindowFrontEnd> MakeWindowFrontEnd(Video& video, KeyboardData& keyboard,
                                                   const DesktopDisplay& display) {
  WindowHost::Options options;
  options.display = display;
  std::unique_ptr<WindowHost> host = WindowHost::Open(options);
  if (!host) return nullptr;
  return std::make_unique<WindowFrontEnd>(video, keyboard, std::move(host));
}

int64_t WindowFrontEnd::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int WindowFrontEnd::Wait(std::span<WaitFd> fds, int timeoutMs) {
  host_->Show(video_);
  const uint64_t changesBefore = keyboard_.ChangeCount();
  if (host_->InputWaiting()) host_->PumpInput(keyboard_);
  if (keyboard_.ChangeCount() != changesBefore) {
    for (WaitFd& fd : fds) fd.ready = 0;
    return 0;
  }
  // The caller's descriptors and the window's wake-up, in one poll; on the
  // stack for the few a wait has (this runs at every byte of the line).
  constexpr size_t kFewFds = 4;
  std::array<pollfd, kFewFds + 1> few;
  std::vector<pollfd> many;
  std::span<pollfd> all;
  if (fds.size() <= kFewFds) {
    all = std::span<pollfd>(few.data(), fds.size() + 1);
  } else {
    many.resize(fds.size() + 1);
    all = many;
  }
  for (size_t i = 0; i < fds.size(); ++i) all[i] = ToPollFd(fds[i]);
  all.back() = pollfd{host_->WakeFd(), POLLIN, 0};
  const int64_t deadline = timeoutMs >= 0 ? NowMs() + timeoutMs : -1;
  for (;;) {
    int wait = -1;
    if (deadline >= 0) wait = static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
    for (pollfd& fd : all) fd.revents = 0;
    const int result = ::poll(all.data(), all.size(), wait);
    if (result < 0 && errno != EINTR) return 0;
    int ready = 0;
    for (size_t i = 0; i < fds.size(); ++i) {
      fds[i].ready = result > 0 ? ReadyFlags(all[i].revents) : 0;
      if (fds[i].ready != 0) ++ready;
    }
    if (result > 0 && all.back().revents != 0) host_->PumpInput(keyboard_);
    if (ready > 0 || keyboard_.ChangeCount() != changesBefore) return ready;
    if (deadline >= 0 && NowMs() >= deadline) return 0;
  }
}

void WindowFrontEnd::PollInput() {
  if (host_->InputWaiting()) host_->PumpInput(keyboard_);
  host_->ShowIfDue(video_);
}

void WindowFrontEnd::ScreenChanged() { host_->Changed(video_); }

void WindowFrontEnd::Flush() { host_->Show(video_); }

void WindowFrontEnd::StandardOutput(std::string_view text) {
  // For a reader on a Linux terminal or in a log: UTF-8, line ends kept.
  std::string utf8;
  for (unsigned char c : text) {
    if (c < 0x80) {
      utf8.push_back(static_cast<char>(c));
    } else {
      AppendCp437AsUtf8(utf8, c);
    }
  }
  size_t done = 0;
  while (done < utf8.size()) {
    const ssize_t written = ::write(STDOUT_FILENO, utf8.data() + done, utf8.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // no standard output to speak of: the window showed it
    done += static_cast<size_t>(written);
  }
}

void WindowFrontEnd::ProgramEnded(int status, const EndNotes& notes) {
  host_->StopTone();
  host_->Show(video_);
  std::string title;
  for (const std::string& line : notes.Lines()) {
    StandardOutput(line + "\n");
    title += title.empty() ? "VRZ \xE2\x80\x94 " : " \xE2\x80\x94 ";  // em dashes
    for (unsigned char c : line) AppendCp437AsUtf8(title, c);
  }
  if (!notes.Empty() && host_->ShowEndBox({EndBoxText(notes), status != 0})) return;
  host_->KeepUntilDismissed(title);
}

std::string EndBoxText(const EndNotes& notes) {
  std::string text;
  for (const std::string& line : notes.Lines()) {
    std::string_view rest = line;
    while (rest.size() > kEndBoxColumns) {
      const size_t space = rest.substr(0, kEndBoxColumns + 1).rfind(' ');
      const size_t cut = space == std::string_view::npos || space == 0 ? kEndBoxColumns : space;
      for (unsigned char c : rest.substr(0, cut)) AppendCp437AsUtf8(text, c);
      text += '\n';
      rest.remove_prefix(cut);
      if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    for (unsigned char c : rest) AppendCp437AsUtf8(text, c);
    text += '\n';
  }
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace vrz
