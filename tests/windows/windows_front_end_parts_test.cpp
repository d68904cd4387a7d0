#include <windows.h>

#include <gtest/gtest.h>

#include <array>

#include "front_ends/windows/handle_wait.h"
#include "front_ends/windows/standard_streams.h"
#include "devices/windows/wait_handle.h"

namespace vrz {
namespace {

class Event {
 public:
  Event() : handle_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { ::CloseHandle(handle_); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  HANDLE handle() const { return handle_; }
  void Set() { ::SetEvent(handle_); }
  WaitFd Watched(uint8_t events) const { return WaitFd{WaitFdFromHandle(handle_), events, 0}; }

 private:
  HANDLE handle_;
};

// One wait over the program's handles and the front end's own: each handle
// signalled gets what it asked for, the others nothing; a look with no time
// at none signalled times out; the thread's messages are one descriptor.
TEST(HandleWaitTest, SaysWhichHandlesAreSignalled) {
  using Woke = SystemWait::Woke;
  Event meter;
  Event other;
  Event input;
  std::array<WaitFd, 3> fds{meter.Watched(WaitFd::kReadable),
                            other.Watched(WaitFd::kReadable | WaitFd::kWritable),
                            input.Watched(WaitFd::kReadable)};
  HandleWait wait;
  EXPECT_EQ(wait.Block(fds, 0), Woke::kTimedOut);
  for (const WaitFd& fd : fds) EXPECT_EQ(fd.ready, 0);

  other.Set();
  EXPECT_EQ(wait.Block(fds, -1), Woke::kReady);
  EXPECT_EQ(fds[0].ready, 0);
  EXPECT_EQ(fds[1].ready, WaitFd::kReadable | WaitFd::kWritable);
  EXPECT_EQ(fds[2].ready, 0);

  meter.Set();
  input.Set();
  EXPECT_EQ(wait.Block(fds, -1), Woke::kReady);
  EXPECT_EQ(fds[0].ready, WaitFd::kReadable);
  EXPECT_EQ(fds[2].ready, WaitFd::kReadable);
  // A look leaves the events as they were: the device resets its own.
  EXPECT_EQ(::WaitForSingleObject(meter.handle(), 0), WAIT_OBJECT_0);

  // A message posted to the thread wakes the wait that watches them.
  Event quiet;
  std::array<WaitFd, 2> withMessages{WaitFd{kThreadMessagesFd, WaitFd::kReadable, 0},
                                     quiet.Watched(WaitFd::kReadable)};
  EXPECT_EQ(wait.Block(withMessages, 0), Woke::kTimedOut);
  ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), WM_USER, 0, 0));
  EXPECT_EQ(wait.Block(withMessages, -1), Woke::kReady);
  EXPECT_EQ(withMessages[0].ready, WaitFd::kReadable);
  EXPECT_EQ(withMessages[1].ready, 0);
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// A handle survives its trip through a descriptor.
TEST(HandleWaitTest, HandlesTravelAsDescriptors) {
  Event event;
  EXPECT_EQ(HandleFromWaitFd(WaitFdFromHandle(event.handle())), event.handle());
  EXPECT_GE(WaitFdFromHandle(event.handle()), 0);
}

// The program's text as a console shows it (UTF-16) and as a file keeps it
// (UTF-8), with Windows's line ends; control characters stay themselves.
TEST(StandardStreamsTest, Cp437BecomesWhatTheStreamReads) {
  const StreamText text = StreamTextFromCp437("Fichiers enregistr\x82s : A:\\essai.RRR\n\x01");
  EXPECT_EQ(text.console, L"Fichiers enregistr\u00e9s : A:\\essai.RRR\r\n\x01");
  EXPECT_EQ(text.utf8, "Fichiers enregistr\xC3\xA9s : A:\\essai.RRR\r\n\x01");
}

}  // namespace
}  // namespace vrz
