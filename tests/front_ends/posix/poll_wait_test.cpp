#include "front_ends/posix/poll_wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace vrz {
namespace {

// poll(2) as the tests make it fail.
int gErrno = 0;
int FailingPoll(pollfd*, nfds_t, int) {
  errno = gErrno;
  return -1;
}

using Woke = SystemWait::Woke;

// A signal (EINTR) and a moment's shortage (EAGAIN) only make the wait look
// again; anything else is a wait that cannot be; no descriptor is ready.
TEST(PollWaitTest, FailuresOfPollSayWhatTheyAre) {
  struct Case {
    int error;
    Woke woke;
  };
  for (const Case& test : {Case{EINTR, Woke::kInterrupted}, Case{EAGAIN, Woke::kInterrupted},
                           Case{EINVAL, Woke::kFailed}, Case{ENOMEM, Woke::kFailed}}) {
    SCOPED_TRACE(test.error);
    gErrno = test.error;
    PollWait wait(&FailingPoll);
    std::array<WaitFd, 1> fds{WaitFd{0, WaitFd::kReadable, 0xFF}};
    EXPECT_EQ(wait.Block(fds, -1), test.woke);
    EXPECT_EQ(fds[0].ready, 0);
  }
}

// The ready flags as poll gives them: data to read, room to write, the
// other end closed; a look with no time at a quiet pipe times out.
TEST(PollWaitTest, ReadyFlagsOfARealPipe) {
  std::array<int, 2> pipe{};
  ASSERT_EQ(::pipe(pipe.data()), 0);
  PollWait wait;
  std::array<WaitFd, 2> fds{WaitFd{pipe[0], WaitFd::kReadable, 0xFF},
                            WaitFd{pipe[1], WaitFd::kWritable, 0xFF}};
  EXPECT_EQ(wait.Block(std::span(fds).first(1), 0), Woke::kTimedOut);
  EXPECT_EQ(fds[0].ready, 0);
  EXPECT_EQ(wait.Block(fds, 0), Woke::kReady);
  EXPECT_EQ(fds[0].ready, 0);
  EXPECT_EQ(fds[1].ready, WaitFd::kWritable);
  ASSERT_EQ(::write(pipe[1], "x", 1), 1);
  EXPECT_EQ(wait.Block(fds, -1), Woke::kReady);
  EXPECT_EQ(fds[0].ready, WaitFd::kReadable);
  ::close(pipe[1]);
  EXPECT_EQ(wait.Block(std::span(fds).first(1), -1), Woke::kReady);
  EXPECT_EQ(fds[0].ready, WaitFd::kReadable | WaitFd::kHungUp);
  ::close(pipe[0]);
}

}  // namespace
}  // namespace vrz
