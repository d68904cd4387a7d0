#include "main/last_words.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "pc/cp437.h"

namespace vrz {
namespace {

// Every signal whose default action ends the process (the terminal front
// end restores the terminal on the same ones).
constexpr std::array kEndingSignals = {SIGTERM, SIGHUP, SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,
                                       SIGUSR1, SIGUSR2, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                       SIGABRT, SIGTRAP, SIGSYS,  SIGXCPU, SIGXFSZ};

// Two buffers: the handler reads the one last published, the program writes
// the other, so a signal never sees half a line.
struct Words {
  std::array<char, 1024> bytes{};
  size_t length = 0;
};
std::array<Words, 2> gWords;
std::atomic<int> gCurrent{-1};  // -1: nothing to say

void OnEndingSignal(int signal, siginfo_t*, void*) {
  const int savedErrno = errno;
  const int current = gCurrent.exchange(-1);
  if (current >= 0) {
    const Words& words = gWords[static_cast<size_t>(current)];
    size_t done = 0;
    while (done < words.length) {
      const ssize_t put = ::write(STDERR_FILENO, words.bytes.data() + done, words.length - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      done += static_cast<size_t>(put);
    }
  }
  // The default action now, and the signal again: blocked while this runs,
  // it ends the process as soon as this returns. Always raised: a signal
  // the kernel sent (SIGINT from a terminal's Ctrl+C, SIGHUP at a hang-up)
  // has a positive si_code like a fault, yet comes only once.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  errno = savedErrno;
}

}  // namespace

void InstallLastWords() {
  for (int signal : kEndingSignals) {
    struct sigaction current {};
    // A signal the caller chose to ignore stays ignored (nohup, say).
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN &&
        (current.sa_flags & SA_SIGINFO) == 0) {
      continue;
    }
    struct sigaction action {};
    action.sa_sigaction = OnEndingSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

void SetLastWords(const std::vector<std::string>& cp437Lines) {
  if (cp437Lines.empty()) {
    gCurrent.store(-1);
    return;
  }
  std::string utf8;
  for (const std::string& line : cp437Lines) {
    for (char c : line) AppendCp437AsUtf8(utf8, static_cast<uint8_t>(c));
    utf8 += '\n';
  }
  const int next = gCurrent.load() == 0 ? 1 : 0;
  Words& words = gWords[static_cast<size_t>(next)];
  words.length = std::min(utf8.size(), words.bytes.size());
  utf8.copy(words.bytes.data(), words.length);
  gCurrent.store(next);
}

}  // namespace vrz
