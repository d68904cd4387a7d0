#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "front_ends/window/window_host.h"
#include "front_ends/window/window_keys.h"
#include "front_ends/window/window_picture.h"
#include "pc/video.h"

namespace vrz {

// All that the program's thread and the window's thread hand each other,
// under one mutex (or atomic). Each side sleeps in poll(): the program on
// WakeFd (the window has input or news), the window on CommandFd (the
// program asked for something).
class WindowMailbox {
 public:
  // nullptr when its descriptors cannot be had.
  static std::unique_ptr<WindowMailbox> Make();
  ~WindowMailbox();
  WindowMailbox(const WindowMailbox&) = delete;
  WindowMailbox& operator=(const WindowMailbox&) = delete;

  int WakeFd() const { return wakeFd_; }
  int CommandFd() const { return commandFd_; }

  // The speaker as the program sets it; the window's thread and the sound
  // device's callback read it.
  struct Speaker {
    std::atomic<int> toneHz{0};
    std::atomic<uint32_t> bellCount{0};
  };
  Speaker speaker;

  // --- the program's thread ---
  // Copies the video for the window to show and asks for a frame: the text
  // screen, or of the graph only `graphChanged` (the whole of it when the
  // window has not had this graph yet).
  void PostScreen(const Video& video, const PictureRect& graphChanged);
  void AskSound() { Ask(&WindowMailbox::soundAsked_); }
  void AskQuit() { Ask(&WindowMailbox::quitAsked_); }
  void AskWatcher() { Ask(&WindowMailbox::watcherAsked_); }
  void AskTitle(const std::string& title);
  // The window's input since the last call.
  std::vector<WindowKey> TakeInput();
  // Whether the window posted something since the last TakeInput (no system
  // call: the program looks at every wake). Its wake-up descriptor may still
  // be readable when this says false; a wait that saw it readable takes the
  // input anyway.
  bool HasNews() const { return news_.load(std::memory_order_acquire); }
  // Whether the window asked for a break (closed, or its display lost) since the last call.
  bool TakeBreak() { return breakPending_.exchange(false); }
  // After the program's end: asks for the title (unless empty), then blocks
  // until a key goes down or the window is gone; what was typed before is
  // dropped.
  void WaitUntilDismissed(const std::string& title);
  // After the program's end: asks for the desktop's message box with this
  // text and waits until it has been dismissed (true) or could not be shown
  // (false, at once when the display is gone).
  bool ShowEndBox(const WindowHost::EndBox& box);
  bool Closed() const { return closed_; }
  bool DisplayLost() const { return displayLost_; }
  // Waits for the window's thread to end; false when it is parked for good.
  bool WaitForThreadEnd();

  // --- the window's thread ---
  struct Commands {
    bool frame = false;
    bool sound = false;
    bool watcher = false;
    bool quit = false;
    std::optional<std::string> title;  // a new title for the window
    std::optional<WindowHost::EndBox> endBox;  // the message box to show
  };
  Commands TakeCommands();
  void PostKey(const WindowKey& key);
  // A key (not a modifier) went down: after the end, that dismisses the window.
  void KeyWentDown();
  // Moves the newest screen into `shown` with the areas that changed (the
  // whole picture when `first`); false when none came since the last.
  bool TakeScreen(ScreenCopy& shown, bool first, std::vector<PictureRect>& areas);
  // The end's message box was dismissed (true) or could not be shown.
  void PublishEndBox(bool shown);
  // The user closed the window: a break, or after the end the dismissal.
  void WindowClosed();
  // The display went away: as closed, and no waiter waits for the window again.
  void DisplayGone();
  void ThreadEnded();

 private:
  WindowMailbox(int wakeFd, int commandFd) : wakeFd_(wakeFd), commandFd_(commandFd) {}
  void Ask(bool WindowMailbox::*command);
  void WakeEveryWaiter();
  void WakeProgram();  // news for the program: flag, then the descriptor

  const int wakeFd_;     // readable: input or news for the program
  const int commandFd_;  // readable: something for the window

  std::atomic<bool> news_{false};
  std::atomic<bool> breakPending_{false};
  std::atomic<bool> closed_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> dismissed_{false};
  std::atomic<bool> displayLost_{false};

  mutable std::mutex mutex_;
  // Under `mutex_`.
  std::vector<WindowKey> input_;
  ScreenCopy pending_;
  bool pendingDirty_ = false;
  PictureRect pendingGraphChanged_;  // where `pending_.graph` changed since the window took it
  bool frameAsked_ = false;
  bool soundAsked_ = false;
  bool watcherAsked_ = false;
  bool quitAsked_ = false;
  std::optional<std::string> titleAsked_;
  std::optional<WindowHost::EndBox> endBoxAsked_;
  std::optional<bool> endBoxShown_;  // the window's answer
  bool threadDone_ = false;
  // The window's thread answered (the end's box) or ended, or the display went.
  std::condition_variable answered_;
};

}  // namespace vrz
