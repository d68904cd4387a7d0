#include "front_ends/terminal/terminal_modes.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "front_ends/posix/ending_signals.h"

namespace vrz::terminal_modes {

namespace {

// SIGTSTP stops the process: the terminal is restored, then it stops.
// SIGWINCH and SIGCONT are noted for the front end. The signals that end it
// are front_ends/posix/ending_signals's, whose first step restores it.
constexpr int kSignalSlots = 65;

// Everything below is read by signal handlers: plain data, set up before the
// handlers are installed, changed only in ways a handler can read at any time.
struct RestoreBytes {
  std::array<char, 256> bytes{};
  size_t length = 0;
};
std::array<RestoreBytes, 2> gRestore;
volatile sig_atomic_t gCurrentRestore = 0;
volatile sig_atomic_t gEntered = 0;
volatile sig_atomic_t gRaw = 0;
int gInFd = -1;
int gOutFd = -1;
termios gSaved{};
termios gRawModes{};
std::array<int, 2> gPipe = {-1, -1};
std::array<struct sigaction, kSignalSlots> gFormer{};
std::array<bool, kSignalSlots> gInstalled{};
bool gAtExitRegistered = false;

void WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone: nothing more to do
    data += written;
    length -= static_cast<size_t>(written);
  }
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void RestoreTerminal() {
  const RestoreBytes& restore = gRestore[static_cast<size_t>(gCurrentRestore)];
  if (gOutFd >= 0) WriteAll(gOutFd, restore.bytes.data(), restore.length);
  if (gRaw) ::tcsetattr(gInFd, TCSANOW, &gSaved);
}

// The ending signals' first step.
void RestoreTerminalAtEnd() {
  if (gEntered) RestoreTerminal();
}

// The shell's lines while the process is stopped look as after its end; on
// SIGCONT the front end takes the terminal back and draws it again.
void OnStop(int) {
  const int savedErrno = errno;
  if (gEntered) RestoreTerminal();
  ::raise(SIGSTOP);
  errno = savedErrno;
}

void OnNotice(int signal) {
  const int savedErrno = errno;
  const char note = signal == SIGWINCH ? 'W' : 'C';
  if (gPipe[1] >= 0) (void)!::write(gPipe[1], &note, 1);
  errno = savedErrno;
}

void Install(int signal, struct sigaction& action) {
  sigemptyset(&action.sa_mask);
  if (::sigaction(signal, &action, &gFormer[static_cast<size_t>(signal)]) == 0) {
    gInstalled[static_cast<size_t>(signal)] = true;
  }
}

void InstallHandlers() {
  ending_signals::SetHook(ending_signals::Step::kRestoreTerminal, RestoreTerminalAtEnd);
  ending_signals::Install();
  struct sigaction stop{};
  stop.sa_handler = OnStop;
  stop.sa_flags = SA_RESTART;
  Install(SIGTSTP, stop);
  struct sigaction notice{};
  notice.sa_handler = OnNotice;
  notice.sa_flags = SA_RESTART;
  Install(SIGWINCH, notice);
  Install(SIGCONT, notice);
}

void RemoveHandlers() {
  ending_signals::SetHook(ending_signals::Step::kRestoreTerminal, nullptr);
  for (size_t signal = 0; signal < gInstalled.size(); ++signal) {
    if (!gInstalled[signal]) continue;
    ::sigaction(static_cast<int>(signal), &gFormer[signal], nullptr);
    gInstalled[signal] = false;
  }
}

termios RawModesFrom(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP |
                                        BRKINT | PARMRK | INPCK);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

bool Enter(int inFd, int outFd) {
  if (gEntered) return false;
  gInFd = inFd;
  gOutFd = outFd;
  gRestore[0].length = 0;
  gRestore[1].length = 0;
  gCurrentRestore = 0;
  if (::pipe2(gPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) gPipe = {-1, -1};
  gRaw = 0;
  if (::tcgetattr(inFd, &gSaved) == 0) {
    gRawModes = RawModesFrom(gSaved);
    gRaw = 1;
  }
  if (!gAtExitRegistered) {
    std::atexit(Leave);
    gAtExitRegistered = true;
  }
  gEntered = 1;
  InstallHandlers();
  if (gRaw) ::tcsetattr(inFd, TCSANOW, &gRawModes);
  return true;
}

bool Raw() { return gEntered && gRaw; }

void SetRestoreBytes(std::string_view bytes) {
  // Fill the buffer the handlers are not reading, then switch to it.
  const sig_atomic_t next = gCurrentRestore == 0 ? 1 : 0;
  RestoreBytes& target = gRestore[static_cast<size_t>(next)];
  target.length = std::min(bytes.size(), target.bytes.size());
  std::memcpy(target.bytes.data(), bytes.data(), target.length);
  gCurrentRestore = next;
}

std::string_view CurrentRestoreBytes() {
  const RestoreBytes& current = gRestore[static_cast<size_t>(gCurrentRestore)];
  return {current.bytes.data(), current.length};
}

void Leave() {
  if (!gEntered) return;
  RestoreTerminal();
  RemoveHandlers();
  gEntered = 0;
  gRaw = 0;
  for (int& fd : gPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void Reapply() {
  if (gEntered && gRaw) ::tcsetattr(gInFd, TCSANOW, &gRawModes);
}

int SignalFd() { return gEntered ? gPipe[0] : -1; }

}  // namespace vrz::terminal_modes
