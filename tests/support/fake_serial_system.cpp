/*
 * Carries the program's device calls over a local socket pair and keeps the counts, settings and
 * bytes that a test looks at afterwards. Open makes the pair; Read, Write and FlushInput work on
 * the descriptor it returned, while SendFromMeter and HangUp act on the other end. A call with an
 * error queue consults it before touching the device, so an injected error leaves settings and
 * bytes as they were.
 */
#include "support/fake_serial_system.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vrz::testing {

FakeSerialSystem::FakeSerialSystem() {
  deviceSettings.c_cflag = CS8 | CREAD | HUPCL;
  deviceSettings.c_iflag = ICRNL | IXON;
  deviceSettings.c_oflag = OPOST | ONLCR;
  deviceSettings.c_lflag = ICANON | ECHO | ISIG;
  ::cfsetispeed(&deviceSettings, B38400);
  ::cfsetospeed(&deviceSettings, B38400);
}

// A program end already closed through Close is -1 by now and is not closed twice.
FakeSerialSystem::~FakeSerialSystem() {
  if (programEnd_ >= 0) ::close(programEnd_);
  HangUp();
}

// A queued 0 is used up and lets its call through, so {0, 0, EIO} fails the third call. An empty
// queue fails nothing.
bool FakeSerialSystem::Fail(std::deque<int>& errors) {
  if (errors.empty()) return false;
  errno = errors.front();
  errors.pop_front();
  return errno != 0;
}

void FakeSerialSystem::SendFromMeter(const std::string& bytes) {
  // After a hang-up the bytes are dropped. The `!` makes the cast silence the unused result
  // warning.
  if (meterEnd_ >= 0) (void)!::write(meterEnd_, bytes.data(), bytes.size());
}

void FakeSerialSystem::HangUp() {
  // What the program wrote was heard first: a socket closed on unread bytes
  // would reset, where a tty simply hangs up.
  char buffer[256];
  // The meter's end is blocking, so without MSG_DONTWAIT the loop would hang once the socket is
  // drained.
  while (meterEnd_ >= 0 && ::recv(meterEnd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
  if (meterEnd_ >= 0) ::close(meterEnd_);
  meterEnd_ = -1;
}

int FakeSerialSystem::Open(const std::string& path) {
  ++opens;
  openedPaths.push_back(path);
  // The hook runs before the queue is consulted, so it can still queue an error for this very
  // attempt.
  if (beforeOpen) beforeOpen(opens);
  if (Fail(openErrors)) return -1;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  // The program's end is non-blocking, as the device is opened.
  ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  // This closes the former meter's end, not the new one: meterEnd_ is replaced just after.
  HangUp();
  meterEnd_ = ends[1];
  programEnd_ = ends[0];
  if (onOpen) onOpen();
  return programEnd_;
}

int FakeSerialSystem::Lock(int) { return Fail(lockErrors) ? -1 : 0; }

int FakeSerialSystem::GetAttributes(int, termios& settings) {
  if (Fail(getErrors)) return -1;
  settings = deviceSettings;
  return 0;
}

int FakeSerialSystem::SetAttributes(int, const termios& settings) {
  if (Fail(setErrors)) return -1;
  // What was set is what the next GetAttributes returns.
  deviceSettings = settings;
  settingsSet.push_back(settings);
  return 0;
}

int FakeSerialSystem::SetModemBits(int, int bits, bool raise) {
  if (Fail(modemErrors)) return -1;
  modemCalls.push_back({bits, raise});
  return 0;
}

long FakeSerialSystem::Read(int fd, void* bytes, size_t count) {
  ++reads;
  if (Fail(readErrors)) return -1;
  const ssize_t got = ::read(fd, bytes, count);
  // EAGAIN means that the line was open but nothing was waiting.
  if (got < 0 && errno == EAGAIN) ++emptyReads;
  if (got > 0 && onRead) onRead(std::string(static_cast<const char*>(bytes), static_cast<size_t>(got)));
  return got;
}

long FakeSerialSystem::Write(int fd, const void* bytes, size_t count) {
  if (Fail(writeErrors)) return -1;
  // A tty that hung up fails writes with EIO; a socket would raise SIGPIPE.
  const ssize_t put = ::send(fd, bytes, count, MSG_NOSIGNAL);
  if (put < 0 && errno == EPIPE) errno = EIO;
  if (put > 0) {
    const std::string sent(static_cast<const char*>(bytes), static_cast<size_t>(put));
    // This is the size the socket accepted, which may be less than `count`.
    writeSizes.push_back(sent.size());
    heard_ += sent;
    if (onWrite) onWrite(sent);
  }
  return put;
}

int FakeSerialSystem::FlushInput(int fd) {
  ++inputFlushes;
  char buffer[256];
  // The non-blocking end stops this loop with EAGAIN when nothing is left.
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
  return 0;
}

int FakeSerialSystem::Close(int fd) {
  ++closes;
  // Forgetting the number keeps the destructor from closing a descriptor that may have been reused
  // since.
  if (fd == programEnd_) programEnd_ = -1;
  return ::close(fd);
}

}  // namespace vrz::testing
