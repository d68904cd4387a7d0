#include "front_ends/posix/ending_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>

namespace vrz {
namespace {

// The steps of a forked child write one letter each to this pipe.
int gStepsFd = -1;
void RestoreStep() { (void)!::write(gStepsFd, "R", 1); }
void WordsStep() { (void)!::write(gStepsFd, "W", 1); }
// A restore step during which another ending signal comes.
void RestoreStepThenSigint() {
  RestoreStep();
  ::raise(SIGINT);
}

struct ChildEnd {
  int status = 0;
  std::string steps;  // the letters the steps wrote, in order
};

// Forks a child that installs the module with `restore` and the last words
// as its steps, runs `before` (given the child's end of a pipe to say it is
// ready on), says "ready" and waits for signals; the parent runs `send` once
// the child is ready, then collects its end.
ChildEnd RunChild(ending_signals::Hook restore, const std::function<void()>& before,
                  const std::function<void(pid_t)>& send) {
  std::array<int, 2> steps{};
  std::array<int, 2> ready{};
  EXPECT_EQ(::pipe(steps.data()), 0);
  EXPECT_EQ(::pipe(ready.data()), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(steps[0]);
    ::close(ready[0]);
    gStepsFd = steps[1];
    before();
    ending_signals::SetHook(ending_signals::Step::kSayLastWords, WordsStep);
    ending_signals::SetHook(ending_signals::Step::kRestoreTerminal, restore);
    ending_signals::Install();
    (void)!::write(ready[1], "!", 1);
    for (;;) ::pause();
  }
  ::close(steps[1]);
  ::close(ready[1]);
  char byte = 0;
  EXPECT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  send(pid);
  ChildEnd end;
  EXPECT_EQ(::waitpid(pid, &end.status, 0), pid);
  char letters[16];
  for (ssize_t n; (n = ::read(steps[0], letters, sizeof letters)) > 0;) end.steps.append(letters, n);
  ::close(steps[0]);
  return end;
}

// Each ending signal runs the restore step, then the last words, once each,
// and ends the process by that very signal.
TEST(EndingSignalsTest, EachSignalRunsTheStepsOnceThenEndsTheProcessByIt) {
  EXPECT_EQ(ending_signals::kSignals.size(), 17u);
  for (int signal : ending_signals::kSignals) {
    SCOPED_TRACE(signal);
    const ChildEnd end = RunChild(RestoreStep, [] {}, [signal](pid_t pid) { ::kill(pid, signal); });
    ASSERT_TRUE(WIFSIGNALED(end.status)) << end.status;
    EXPECT_EQ(WTERMSIG(end.status), signal);
    EXPECT_EQ(end.steps, "RW");
  }
}

// A second ending signal while the steps run (blocked meanwhile; SIGINT is
// delivered before SIGTERM) runs none of them again, and the process still
// ends by the first.
TEST(EndingSignalsTest, ASecondSignalDuringTheStepsRunsThemNoMore) {
  const ChildEnd end = RunChild(RestoreStepThenSigint, [] {}, [](pid_t pid) { ::kill(pid, SIGTERM); });
  ASSERT_TRUE(WIFSIGNALED(end.status)) << end.status;
  EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
  EXPECT_EQ(end.steps, "RW");
}

// A signal the process was started ignoring (nohup) stays ignored; a step
// not set is skipped.
TEST(EndingSignalsTest, AnIgnoredSignalStaysIgnored) {
  const ChildEnd end = RunChild(
      nullptr, [] { ::signal(SIGHUP, SIG_IGN); },
      [](pid_t pid) {
        ::kill(pid, SIGHUP);
        ::kill(pid, SIGUSR1);  // after SIGHUP: had SIGHUP ended it, this would find none
      });
  ASSERT_TRUE(WIFSIGNALED(end.status)) << end.status;
  EXPECT_EQ(WTERMSIG(end.status), SIGUSR1);
  EXPECT_EQ(end.steps, "W");
}

// The kernel's SIGHUP when the terminal hangs up comes once, with a positive
// si_code as a fault has: it too ends the process, after both steps.
TEST(EndingSignalsTest, TheKernelsHangUpEndsTheProcess) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  const ChildEnd end = RunChild(
      RestoreStep,
      [&slave, master] {
        ::close(master);
        ::setsid();
        const int fd = ::open(slave.c_str(), O_RDWR);  // its controlling terminal
        ::ioctl(fd, TIOCSCTTY, 0);
      },
      [master](pid_t) { ::close(master); });
  ASSERT_TRUE(WIFSIGNALED(end.status)) << end.status;
  EXPECT_EQ(WTERMSIG(end.status), SIGHUP);
  EXPECT_EQ(end.steps, "RW");
}

}  // namespace
}  // namespace vrz
