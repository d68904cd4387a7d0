#include "devices/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pc/console.h"
#include "pc/front_end.h"
#include "pc/link_notice.h"

namespace vrz {
namespace {

constexpr size_t kUnansweredCapacity = 255;

// The termios speed nearest to a rate (the table's 2000 and 3600 baud have
// no termios constant of their own).
speed_t SpeedFor(int rate) {
  struct Speed {
    int rate;
    speed_t code;
  };
  static constexpr Speed kSpeeds[] = {
      {50, B50},     {75, B75},     {110, B110},   {134, B134},     {150, B150},
      {200, B200},   {300, B300},   {600, B600},   {1200, B1200},   {1800, B1800},
      {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
      {57600, B57600}, {115200, B115200}};
  const Speed* best = &kSpeeds[0];
  for (const Speed& speed : kSpeeds) {
    if (std::abs(speed.rate - rate) < std::abs(best->rate - rate)) best = &speed;
  }
  return best->code;
}

bool GoneError(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE ||
         error == EBADF;
}

}  // namespace

SerialDeviceUart::SerialDeviceUart(std::string path, FrontEnd& frontEnd, Console& console,
                                   LinkNotice* notice)
    : path_(std::move(path)), frontEnd_(frontEnd), console_(console), notice_(notice) {}

SerialDeviceUart::~SerialDeviceUart() {
  if (fd_ >= 0) ::close(fd_);
}

std::string SerialDeviceUart::OpenFailureText(const std::string& path, int error) {
  std::string text = "Impossible d'ouvrir " + path + " : ";
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return text + "ce port n'existe pas (adaptateur d\x82" "branch\x82 ?)";
    case EACCES:
    case EPERM:
      return text +
             "acc\x8As refus\x82 ; ajouter l'utilisateur au groupe dialout puis se reconnecter";
    case EWOULDBLOCK:
    case EBUSY:
      return text + "un autre programme utilise d\x82j\x85 le pH-m\x8Atre";
    case ENOTTY:
      return text + "ce n'est pas un port s\x82rie";
    default:
      return text + "erreur syst\x8Ame " + std::to_string(error) + " (" + std::strerror(error) +
             ")";
  }
}

std::string SerialDeviceUart::LostLineText(const std::string& path, int error) {
  if (error == 0) return "Liaison avec le pH-m\x8Atre r\x82tablie (" + path + ")";
  std::string reason;
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO:
      reason = "adaptateur d\x82" "branch\x82 ?";
      break;
    case EACCES:
    case EPERM:
      reason = "acc\x8As refus\x82";
      break;
    case EWOULDBLOCK:
    case EBUSY:
      reason = "port utilis\x82 par un autre programme";
      break;
    default:
      reason = "erreur " + std::to_string(error);
      break;
  }
  return "Liaison perdue (" + path + " : " + reason + "), nouvel essai...";
}

int SerialDeviceUart::OpenDevice(int& fd) {
  fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  termios settings{};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
  } else if (::tcgetattr(fd, &settings) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    fd = -1;
  }
  return error;
}

void SerialDeviceUart::EnsureOpen() {
  if (state_ != State::kUnopened) return;
  openError_ = OpenDevice(fd_);
  state_ = openError_ == 0 ? State::kOpen : State::kDead;
}

std::string SerialDeviceUart::Problem() {
  EnsureOpen();
  return state_ == State::kDead ? OpenFailureText(path_, openError_) : std::string();
}

void SerialDeviceUart::TranslateRegisters(termios& settings, int lineControl, int divisor) {
  ::cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  settings.c_cflag &= ~CRTSCTS;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (lineControl >= 0) {
    settings.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
    switch (lineControl & 0x03) {
      case 0: settings.c_cflag |= CS5; break;
      case 1: settings.c_cflag |= CS6; break;
      case 2: settings.c_cflag |= CS7; break;
      default: settings.c_cflag |= CS8; break;
    }
    if ((lineControl & 0x04) != 0) settings.c_cflag |= CSTOPB;
    if ((lineControl & 0x08) != 0) settings.c_cflag |= PARENB;
    if ((lineControl & 0x18) == 0x08) settings.c_cflag |= PARODD;
    if ((lineControl & 0x08) != 0) settings.c_iflag |= INPCK;
  }
  if (divisor > 0) {
    const speed_t speed = SpeedFor(uart::kBaseRate / divisor);
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
  }
}

void SerialDeviceUart::ApplySettings() {
  if (fd_ < 0) return;
  if (formatWritten_ || speedWritten_) {
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0) return;
    TranslateRegisters(settings, formatWritten_ ? lcr_ : -1,
                       speedWritten_ ? (divisorHigh_ << 8 | divisorLow_) : 0);
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0 && GoneError(errno)) {
      LineLost(errno);
      return;
    }
  }
  if (mcrWritten_) {
    // A device without modem lines (a pseudo-terminal) refuses: fine.
    int raise = 0;
    int lower = 0;
    ((mcr_ & uart::kDtr) ? raise : lower) |= TIOCM_DTR;
    ((mcr_ & uart::kRts) ? raise : lower) |= TIOCM_RTS;
    if (raise != 0 && ::ioctl(fd_, TIOCMBIS, &raise) != 0 && GoneError(errno)) {
      LineLost(errno);
      return;
    }
    if (lower != 0 && ::ioctl(fd_, TIOCMBIC, &lower) != 0 && GoneError(errno)) {
      LineLost(errno);
    }
  }
}

void SerialDeviceUart::Notify(int error) {
  // Told once per change of what the user would read, not once per attempt.
  std::string text = error == 0 ? std::string() : LostLineText(path_, error);
  if (text == notified_) return;
  notified_ = std::move(text);
  if (notice_ == nullptr) return;
  if (error == 0) {
    notice_->Clear();
  } else {
    notice_->Show(notified_);
  }
}

void SerialDeviceUart::LineLost(int error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state_ = State::kLost;
  inputHead_ = inputTail_ = 0;
  dataReadyShown_ = false;
  holding_ = false;
  nextRetryMs_ = frontEnd_.NowMs();  // a device back at once (a re-pointed link) serves at once
  Notify(error == 0 ? EIO : error);
}

void SerialDeviceUart::TryReopen() {
  if (state_ != State::kLost || frontEnd_.NowMs() < nextRetryMs_) return;
  nextRetryMs_ = frontEnd_.NowMs() + retryMs;
  int fd = -1;
  const int error = OpenDevice(fd);
  if (error != 0) {
    Notify(error);
    return;
  }
  fd_ = fd;
  state_ = State::kOpen;
  ++reconnections_;
  ApplySettings();
  if (state_ != State::kOpen) return;
  Notify(0);
  const std::string again = unanswered_;
  unanswered_.clear();
  for (char c : again) WriteByte(static_cast<uint8_t>(c));
}

bool SerialDeviceUart::FillInput() {
  if (inputHead_ == inputTail_) inputHead_ = inputTail_ = 0;
  if (inputTail_ == input_.size()) return true;
  const ssize_t got = ::read(fd_, input_.data() + inputTail_, input_.size() - inputTail_);
  if (got > 0) {
    inputTail_ += static_cast<size_t>(got);
    return true;
  }
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  // End of file on a terminal: hung up.
  LineLost(got == 0 ? EIO : errno);
  return false;
}

bool SerialDeviceUart::FlushHeld() {
  if (!holding_) return true;
  const ssize_t put = ::write(fd_, &held_, 1);
  if (put == 1) {
    holding_ = false;
    return true;
  }
  if (put < 0 && (errno == EAGAIN || errno == EINTR)) return false;
  LineLost(put < 0 ? errno : EIO);
  return false;
}

void SerialDeviceUart::WriteByte(uint8_t byte) {
  if (unanswered_.size() < kUnansweredCapacity) unanswered_.push_back(static_cast<char>(byte));
  if (state_ != State::kOpen) return;  // sent when the line is back
  if (holding_ && !FlushHeld()) return;
  held_ = byte;
  holding_ = true;
  FlushHeld();
}

uint8_t SerialDeviceUart::ReadRegister(uint16_t offset) {
  EnsureOpen();
  TryReopen();
  const bool latch = (lcr_ & uart::kDivisorLatch) != 0;
  if (offset == uart::kLsr) {
    uint8_t status = 0;
    if (state_ == State::kOpen && inputHead_ == inputTail_) FillInput();
    const bool busy = state_ == State::kOpen && !FlushHeld() && state_ == State::kOpen;
    if (!busy) status |= uart::kTransmitterEmpty;
    dataReadyShown_ = inputHead_ != inputTail_;
    if (dataReadyShown_) status |= uart::kDataReady;
    return status;
  }
  if (offset == uart::kLcr) return lcr_;
  if (offset == uart::kMcr) return mcr_;
  if (offset != uart::kRbr || latch) return 0xFF;
  if (dataReadyShown_ && inputHead_ != inputTail_) {
    rbr_ = input_[inputHead_++];
    if (rbr_ == '\r') unanswered_.clear();
  } else if (state_ == State::kOpen) {
    // A read that did not wait for data ready empties the receiver: what
    // the system holds already is thrown away, as the one-byte register was.
    while (FillInput() && inputHead_ != inputTail_) {
      rbr_ = input_[inputTail_ - 1];
      inputHead_ = inputTail_;
    }
    if (state_ == State::kOpen) ::tcflush(fd_, TCIFLUSH);
  }
  dataReadyShown_ = false;
  return rbr_;
}

void SerialDeviceUart::WriteRegister(uint16_t offset, uint8_t value) {
  EnsureOpen();
  TryReopen();
  const bool latch = (lcr_ & uart::kDivisorLatch) != 0;
  switch (offset) {
    case uart::kLcr:
      lcr_ = value;
      // The format takes effect once the divisor latch is closed again.
      if ((value & uart::kDivisorLatch) == 0) {
        formatWritten_ = true;
        ApplySettings();
      }
      break;
    case uart::kMcr:
      mcr_ = value;
      mcrWritten_ = true;
      ApplySettings();
      break;
    case uart::kDll:
      if (latch) {
        divisorLow_ = value;
        speedWritten_ = true;
        ApplySettings();
      } else {
        WriteByte(value);
      }
      break;
    case uart::kDlm:
      if (latch) {
        divisorHigh_ = value;
        speedWritten_ = true;
        ApplySettings();
      }
      break;
    default:
      break;
  }
}

bool SerialDeviceUart::WaitLineStatus(uint8_t bits, int timeoutMs) {
  EnsureOpen();
  const int64_t deadline = DeadlineAfter(frontEnd_, timeoutMs);
  for (;;) {
    if (state_ == State::kDead) return false;
    TryReopen();
    if (state_ == State::kLost) {
      // Sleep until the next attempt, keys and break still served.
      const int64_t wake = deadline < 0 ? nextRetryMs_ : std::min(deadline, nextRetryMs_);
      if (!WaitUntil(frontEnd_, console_, wake) && wake == deadline) return false;
      continue;
    }
    if ((bits & uart::kDataReady) != 0 && inputHead_ != inputTail_) return true;
    if ((bits & uart::kTransmitterEmpty) != 0 && !holding_) return true;
    WaitFd watch{fd_, 0, 0};
    if ((bits & uart::kDataReady) != 0) watch.events |= WaitFd::kReadable;
    if ((bits & uart::kTransmitterEmpty) != 0) watch.events |= WaitFd::kWritable;
    const int left = RemainingMs(frontEnd_, deadline);
    if (left == 0) {
      // Time is up; one last look without sleeping.
      pollfd last{fd_, 0, 0};
      if ((watch.events & WaitFd::kReadable) != 0) last.events |= POLLIN;
      if ((watch.events & WaitFd::kWritable) != 0) last.events |= POLLOUT;
      const int ready = ::poll(&last, 1, 0);
      return ready > 0 && (last.revents & (POLLIN | POLLOUT)) != 0;
    }
    frontEnd_.Wait(std::span<WaitFd>(&watch, 1), left);
    console_.CheckBreak();
    if ((watch.ready & (WaitFd::kReadable | WaitFd::kWritable)) != 0) return true;
    if ((watch.ready & WaitFd::kHungUp) != 0) {
      LineLost(EIO);
      continue;
    }
    if (deadline >= 0 && frontEnd_.NowMs() >= deadline) return false;
  }
}

}  // namespace vrz
