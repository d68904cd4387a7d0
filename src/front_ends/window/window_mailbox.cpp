/*
 * Two threads trade state here: the program's side stores requests and screens under the mutex,
 * then signals an eventfd that ends the window thread's poll(), and keys and news travel back the
 * same way over a second one. A request waits as a flag or an optional, so several made before the
 * window looks merge into one, and a later title replaces an earlier one. Answers that the program
 * blocks for, the end box's and the thread's end, go through the condition variable instead. In
 * both directions the state is stored before the signal and the descriptor drained before the
 * state is read.
 */
#include "front_ends/window/window_mailbox.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace vrz {

namespace {

// Keys the program has not taken yet; beyond this a key-repeat flood is
// dropped (the PC's own buffer keeps only 15 anyway).
constexpr size_t kInputQueueLimit = 256;

void Signal(int fd) {
  const uint64_t one = 1;
  // An eventfd counter cannot overflow here; a full one is still readable.
  [[maybe_unused]] ssize_t written = ::write(fd, &one, sizeof one);
}

// One read resets the whole eventfd counter, however many signals it gathered. The descriptors are
// non-blocking, so an empty one fails with EAGAIN and ends the loop; only an interrupted read is
// retried.
void Drain(int fd) {
  uint64_t count;
  while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::unique_ptr<WindowMailbox> WindowMailbox::Make() {
  const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  const int command = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Both descriptors or none: whichever one did open is closed before giving up.
  if (wake < 0 || command < 0) {
    if (wake >= 0) ::close(wake);
    if (command >= 0) ::close(command);
    return nullptr;
  }
  return std::unique_ptr<WindowMailbox>(new WindowMailbox(wake, command));
}

WindowMailbox::~WindowMailbox() {
  ::close(wakeFd_);
  ::close(commandFd_);
}

void WindowMailbox::Ask(bool WindowMailbox::*command) {
  {
    std::lock_guard lock(mutex_);
    this->*command = true;
  }
  // Signalled after the flag is set: the other way round the window could drain the descriptor,
  // find no flag and sleep on with the request pending.
  Signal(commandFd_);
}

void WindowMailbox::AskTitle(const std::string& title) {
  {
    std::lock_guard lock(mutex_);
    titleAsked_ = title;
  }
  Signal(commandFd_);
}

namespace {

// The box around both, where an empty rectangle adds nothing. For example {10,20,5,5} and
// {100,0,10,10} give {10,0,100,25}.
PictureRect Union(const PictureRect& a, const PictureRect& b) {
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return PictureRect{left, top, right - left, bottom - top};
}

}  // namespace

void WindowMailbox::PostScreen(const Video& video, const PictureRect& graphChanged) {
  {
    std::lock_guard lock(mutex_);
    pending_.graphics = video.graphicsMode;
    pending_.version = video.version;
    if (video.graphicsMode) {
      CopyGraphArea(video.graph, graphChanged, pending_.graph);
      // Gathered rather than replaced, since the window may not have taken the previous post yet
      // and its changes must still be found.
      pendingGraphChanged_ = Union(pendingGraphChanged_, graphChanged);
    } else {
      pending_.text = video.text;
    }
    pendingDirty_ = true;
    frameAsked_ = true;
  }
  Signal(commandFd_);
}

void WindowMailbox::WakeProgram() {
  news_.store(true, std::memory_order_release);
  Signal(wakeFd_);
}

std::vector<WindowKey> WindowMailbox::TakeInput() {
  // Cleared before the descriptor is drained: news posted meanwhile sets it
  // again or leaves the descriptor readable, so none is missed.
  news_.store(false, std::memory_order_release);
  Drain(wakeFd_);
  std::vector<WindowKey> keys;
  std::lock_guard lock(mutex_);
  keys.swap(input_);
  return keys;
}

void WindowMailbox::WaitUntilDismissed(const std::string& title) {
  // Set before the loop's first test: from here on KeyWentDown and WindowClosed count as the
  // dismissal. A window closed earlier is caught by `closed_`, so the loop does not block at all
  // then.
  ended_ = true;
  if (!title.empty()) AskTitle(title);
  while (!dismissed_ && !closed_) {
    pollfd wake{wakeFd_, POLLIN, 0};
    if (::poll(&wake, 1, -1) < 0 && errno != EINTR) break;
    Drain(wakeFd_);
    std::lock_guard lock(mutex_);
    input_.clear();
  }
}

bool WindowMailbox::ShowEndBox(const WindowHost::EndBox& box) {
  {
    std::lock_guard lock(mutex_);
    endBoxAsked_ = box;
    // An answer left from an earlier box would satisfy the wait below at once. The window may also
    // answer before the wait begins; the predicate is tested first, so that answer is not lost.
    endBoxShown_.reset();
  }
  Signal(commandFd_);
  std::unique_lock lock(mutex_);
  // A window's thread parked for good, or ended, answers nothing.
  answered_.wait(lock, [&] { return endBoxShown_ || displayLost_ || threadDone_; });
  return endBoxShown_.value_or(false);
}

bool WindowMailbox::WaitForThreadEnd() {
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [&] { return threadDone_ || displayLost_; });
  // True whenever the thread has ended, even if the display was lost too; false means only that
  // the display went.
  return threadDone_;
}

WindowMailbox::Commands WindowMailbox::TakeCommands() {
  // Drained first, so a request arriving after this either is taken below or leaves the descriptor
  // readable for another round. At worst that round finds nothing to do.
  Drain(commandFd_);
  std::lock_guard lock(mutex_);
  Commands commands;
  commands.frame = std::exchange(frameAsked_, false);
  commands.sound = std::exchange(soundAsked_, false);
  commands.watcher = std::exchange(watcherAsked_, false);
  commands.quit = std::exchange(quitAsked_, false);
  commands.title = std::exchange(titleAsked_, std::nullopt);
  commands.endBox = std::exchange(endBoxAsked_, std::nullopt);
  return commands;
}

void WindowMailbox::PostKey(const WindowKey& key) {
  {
    std::lock_guard lock(mutex_);
    const bool typing = key.type == WindowKey::Type::kDown || key.type == WindowKey::Type::kText;
    // Only key-downs and text are dropped; other types still enter a full queue, which can
    // therefore grow past the limit. No wake is needed here, as the queued keys have already
    // signalled.
    if (typing && input_.size() >= kInputQueueLimit) return;
    input_.push_back(key);
  }
  WakeProgram();
}

void WindowMailbox::KeyWentDown() {
  if (!ended_) return;
  dismissed_ = true;
  WakeProgram();
}

bool WindowMailbox::TakeScreen(ScreenCopy& shown, bool first, std::vector<PictureRect>& areas) {
  std::lock_guard lock(mutex_);
  if (!pendingDirty_) return false;
  // A new mode: the window's copy of that screen is stale as a whole.
  const bool whole = first || shown.graphics != pending_.graphics;
  const PictureRect graphChanged = whole ? kWholePicture : pendingGraphChanged_;
  // Compared before `shown` is overwritten below, because the comparison needs the old contents.
  areas = whole ? std::vector<PictureRect>{kWholePicture}
                : ChangedAreas(shown, pending_, graphChanged);
  shown.graphics = pending_.graphics;
  shown.version = pending_.version;
  if (pending_.graphics) {
    CopyGraphArea(pending_.graph, graphChanged, shown.graph);
  } else {
    shown.text = pending_.text;
  }
  pendingDirty_ = false;
  // Back to the empty rectangle, from which Union starts afresh at the next post.
  pendingGraphChanged_ = PictureRect{};
  return true;
}

void WindowMailbox::PublishEndBox(bool shown) {
  {
    std::lock_guard lock(mutex_);
    endBoxShown_ = shown;
  }
  answered_.notify_all();
}

void WindowMailbox::WindowClosed() {
  // Set before `ended_` is read, while WaitUntilDismissed sets `ended_` before it reads this.
  // Whichever thread comes first, a close at the moment of the end is seen as a dismissal.
  closed_ = true;
  if (ended_) {
    dismissed_ = true;
  } else {
    breakPending_ = true;
  }
  WakeProgram();
}

void WindowMailbox::DisplayGone() {
  // Set before both wake-ups: WindowClosed ends a wait in poll(), WakeEveryWaiter those on the
  // condition variable, whose predicates test this flag.
  displayLost_ = true;
  WindowClosed();
  WakeEveryWaiter();
}

void WindowMailbox::WakeEveryWaiter() {
  {
    // Taken so that no waiter misses the news between its test and its sleep.
    std::lock_guard lock(mutex_);
  }
  answered_.notify_all();
}

void WindowMailbox::ThreadEnded() {
  {
    std::lock_guard lock(mutex_);
    threadDone_ = true;
  }
  answered_.notify_all();
}

}  // namespace vrz
