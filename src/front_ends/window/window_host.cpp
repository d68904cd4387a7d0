/*
 * Runs the window on its own thread and gives the program's thread a handle to it, with a mailbox
 * between the two. Open blocks until the loop reports whether the window came up; afterwards
 * screens and sound requests are posted and keys are taken out. Destruction asks the loop to quit
 * and joins the thread, unless the display was lost.
 */
#include "front_ends/window/window_host.h"

#include <atomic>
#include <future>
#include <utility>
#include <vector>

#include "front_ends/window/window_keys.h"
#include "front_ends/window/window_loop.h"
#include "front_ends/window/window_mailbox.h"
#include "pc/monotonic_clock.h"

namespace vrz {

namespace {

// Claimed and tested in one exchange. It stays true once a thread has been abandoned, so every
// later Open in the process returns nullptr.
std::atomic<bool> windowOpen{false};

// A window whose thread is parked for good: kept reachable until the end.
WindowMailbox* abandonedMailbox = nullptr;
WindowLoop* abandonedLoop = nullptr;

}  // namespace

WindowHost::WindowHost(std::unique_ptr<WindowMailbox> mailbox, std::unique_ptr<WindowLoop> loop,
                       std::thread thread)
    : mailbox_(std::move(mailbox)), loop_(std::move(loop)), thread_(std::move(thread)) {}

std::unique_ptr<WindowHost> WindowHost::Open(const Options& options) {
  if (windowOpen.exchange(true)) return nullptr;
  std::unique_ptr<WindowMailbox> mailbox = WindowMailbox::Make();
  if (!mailbox) {
    windowOpen = false;
    return nullptr;
  }
  auto loop = std::make_unique<WindowLoop>(options, *mailbox);
  std::future<bool> opened = loop->Ready();
  // The raw pointer stays good when the unique_ptr moves into the host, as the loop object itself
  // does not move.
  std::thread thread([raw = loop.get()] { raw->Run(); });
  if (!opened.get()) {
    // Park marks the display lost before it reports failure, so the answer is settled here.
    // Joining a parked thread would never return.
    if (mailbox->DisplayLost()) {
      thread.detach();  // parked for good, see below
      abandonedMailbox = mailbox.release();
      abandonedLoop = loop.release();
      return nullptr;
    }
    thread.join();
    windowOpen = false;
    return nullptr;
  }
  return std::unique_ptr<WindowHost>(
      new WindowHost(std::move(mailbox), std::move(loop), std::move(thread)));
}

WindowHost::~WindowHost() {
  mailbox_->speaker.toneHz = 0;
  mailbox_->AskQuit();
  if (!mailbox_->WaitForThreadEnd()) {
    // The window's thread is parked inside Xlib for good: leave it and what it
    // may still touch to the end of the process.
    thread_.detach();
    abandonedMailbox = mailbox_.release();
    abandonedLoop = loop_.release();
    return;
  }
  thread_.join();
  // The loop works on the mailbox by reference, so it goes first, and only after the join.
  loop_.reset();
  mailbox_.reset();
  windowOpen = false;
}

int WindowHost::WakeFd() const { return mailbox_->WakeFd(); }

bool WindowHost::InputWaiting() const { return mailbox_->HasNews(); }

void WindowHost::PumpInput(KeyboardData& keyboard) {
  std::vector<WindowKey> keys = mailbox_->TakeInput();
  for (const WindowKey& key : keys) {
    // The shift state is read anew for each key, since an earlier one in the batch may have
    // changed it.
    for (const KeyEvent& event : MapWindowKey(key, keyboard.ShiftState())) keyboard.Apply(event);
  }
  if (mailbox_->TakeBreak()) keyboard.RequestBreak();
}

void WindowHost::Show(Video& video) {
  firstUnshownMs_ = -1;
  if (shownOnce_ && video.version == shownVersion_ && video.graphicsMode == shownGraphics_) {
    return;
  }
  // Taken in text mode too: the graph goes out whole when it shows again.
  const GraphBox changed = video.TakeGraphChanges();
  // After text mode the window needs the whole graph again, because changes taken meanwhile were
  // not sent as areas.
  const bool wholeGraph = !shownOnce_ || !shownGraphics_;
  mailbox_->PostScreen(video, wholeGraph ? kWholePicture : GraphArea(changed));
  shownOnce_ = true;
  shownVersion_ = video.version;
  shownGraphics_ = video.graphicsMode;
  lastShowMs_ = MonotonicNowMs();
}

void WindowHost::ShowIfDue(Video& video) {
  if (MonotonicNowMs() - lastShowMs_ >= WindowLoop::kFrameMs) Show(video);
}

void WindowHost::Changed(Video& video) {
  const int64_t now = MonotonicNowMs();
  // The first change only starts the clock. No timer runs here, so a lone change waits for a later
  // call to show it.
  if (firstUnshownMs_ < 0) {
    firstUnshownMs_ = now;
  } else if (now - firstUnshownMs_ >= WindowLoop::kFrameMs &&
             now - lastShowMs_ >= WindowLoop::kFrameMs) {
    Show(video);
  }
}

void WindowHost::StartTone(int hz) {
  // Stored before the request, so that the window's thread finds the new pitch when it updates the
  // sound.
  mailbox_->speaker.toneHz = hz;
  mailbox_->AskSound();
}

void WindowHost::StopTone() {
  // Only a tone that was sounding wakes the window's thread; repeated stops post nothing.
  if (mailbox_->speaker.toneHz.exchange(0) != 0) mailbox_->AskSound();
}

void WindowHost::Bell() {
  ++mailbox_->speaker.bellCount;
  mailbox_->AskSound();
}

void WindowHost::KeepUntilDismissed(const std::string& title) {
  mailbox_->WaitUntilDismissed(title);
}

bool WindowHost::ShowEndBox(const EndBox& box) { return mailbox_->ShowEndBox(box); }

bool WindowHost::Closed() const { return mailbox_->Closed(); }

void WindowHost::AskWatcher() { mailbox_->AskWatcher(); }

}  // namespace vrz
