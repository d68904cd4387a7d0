/*
 * Joins the PC's video and keyboard data to a desktop window. Keys flow from the window host into
 * the keyboard data when the host's descriptor wakes a wait or the program polls; screens flow the
 * other way as a wait starts, on a flush, or once a frame is due. At the program's end the notes
 * go to standard output, then into a message box or the window's title.
 */
#include "front_ends/window/window_front_end.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "pc/monotonic_clock.h"

namespace vrz {

WindowFrontEnd::WindowFrontEnd(Video& video, KeyboardData& keyboard,
                               std::unique_ptr<WindowHost> host)
    : video_(video), keyboard_(keyboard), host_(std::move(host)) {}

std::unique_ptr<WindowFrontEnd> MakeWindowFrontEnd(Video& video, KeyboardData& keyboard,
                                                   const WindowHost::Options& options) {
  std::unique_ptr<WindowHost> host = WindowHost::Open(options);
  if (!host) return nullptr;
  return std::make_unique<WindowFrontEnd>(video, keyboard, std::move(host));
}

int64_t WindowFrontEnd::NowMs() { return MonotonicNowMs(); }

int WindowFrontEnd::Wait(std::span<WaitFd> fds, int timeoutMs) {
  return waitLoop_.Wait(keyboard_, fds, timeoutMs);
}

void WindowFrontEnd::WaitStarts() { host_->Show(video_); }

void WindowFrontEnd::TakeInput() {
  if (host_->InputWaiting()) host_->PumpInput(keyboard_);
}

void WindowFrontEnd::AddOwnFds(std::vector<WaitFd>& fds) {
  fds.push_back(WaitFd{host_->WakeFd(), WaitFd::kReadable, 0});
}

void WindowFrontEnd::OwnFdsReady(std::span<const WaitFd> own) {
  // Reads the first entry unchecked, so the span must hold the descriptor that AddOwnFds added.
  if (own.front().ready != 0) host_->PumpInput(keyboard_);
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
    // A write may take only part of the text, so the loop goes on from what was accepted.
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
    // Notes "A" and "B" give "VRZ — A — B"; without notes the title stays empty and the window
    // keeps its own.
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
      // Searches 101 bytes, so a space just after a full row still counts: with spaces at 60 and
      // 100, the cut is 100. A space at 0 would leave an empty row, so it is passed over. Cutting
      // before the conversion keeps UTF-8 sequences whole.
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
