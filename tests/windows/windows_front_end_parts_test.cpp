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
// signalled gets what it asked for, the others nothing; the input is told
// apart.
TEST(HandleWaitTest, SaysWhichHandlesAreSignalled) {
  Event meter;
  Event other;
  Event input;
  std::array<WaitFd, 2> fds{meter.Watched(WaitFd::kReadable),
                            other.Watched(WaitFd::kReadable | WaitFd::kWritable)};
  const std::array<HANDLE, 1> inputs{input.handle()};
  bool inputReady = true;
  EXPECT_EQ(WaitOnHandles(fds, 0, inputs, false, inputReady), 0);
  EXPECT_FALSE(inputReady);
  EXPECT_EQ(fds[0].ready, 0);

  other.Set();
  EXPECT_EQ(WaitOnHandles(fds, -1, inputs, false, inputReady), 1);
  EXPECT_EQ(fds[0].ready, 0);
  EXPECT_EQ(fds[1].ready, WaitFd::kReadable | WaitFd::kWritable);
  EXPECT_FALSE(inputReady);

  meter.Set();
  input.Set();
  EXPECT_EQ(WaitOnHandles(fds, -1, inputs, false, inputReady), 2);
  EXPECT_EQ(fds[0].ready, WaitFd::kReadable);
  EXPECT_TRUE(inputReady);
  // A look leaves the events as they were: the device resets its own.
  EXPECT_EQ(::WaitForSingleObject(meter.handle(), 0), WAIT_OBJECT_0);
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
