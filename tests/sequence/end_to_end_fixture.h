#pragma once
// The real vrz program on a pseudo-terminal of its own, talking to the real
// vrz-meter on another one. What vrz writes is played into the test support's
// terminal model, so that a test can read the 80 x 25 screen back as CP437
// bytes and PC attributes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/private_x_server.h"
#include "support/terminal_model.h"

extern char** environ;

namespace vrz::e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Looks each millisecond until `done`, for what nothing announces (a
// terminal's input read, a process asleep); false after `timeoutMs`.
inline bool LookUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline std::string BinaryPath(const std::string& name) {
  const char* dir = std::getenv("VRZ_BINARY_DIR");
  return std::string(dir != nullptr ? dir : VRZ_BINARY_DIR) + "/" + name;
}

// ---- Terminal model ---------------------------------------------------------

// The terminal is one row taller than the PC's screen, so that the shell's
// row after the end does not scroll the last screen away.
inline constexpr int kTerminalRows = 26;
using TerminalModel = vrz::testing::TerminalModel;

// ---- Processes --------------------------------------------------------------

// Runs `read(fd)` on its own thread, handing each chunk to `sink`, until the
// fd ends or Stop(); a pipe wakes the thread so that nothing ever spins.
class Reader {
 public:
  Reader(int fd, std::function<void(std::string_view)> sink) : fd_(fd), sink_(std::move(sink)) {
    if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { Run(); });
  }
  ~Reader() { Stop(); }
  void Stop() {
    if (!thread_.joinable()) return;
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    thread_.join();
    for (int fd : wake_) {
      if (fd >= 0) ::close(fd);
    }
  }

 private:
  void Run() {
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[8192];
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;  // the other end is gone (EIO on a pty)
      sink_(std::string_view(buffer, static_cast<size_t>(got)));
    }
  }
  int fd_;
  std::function<void(std::string_view)> sink_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

// Waits for a child's end: the wait status, or nullopt when `timeoutMs` ran
// out. A pidfd tells when; without one (an old kernel), look every 5 ms.
inline std::optional<int> WaitForChild(pid_t pid, int timeoutMs) {
  int status = 0;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd watch{pidfd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, timeoutMs);
    ::close(pidfd);
    if (ready <= 0) return std::nullopt;
    if (::waitpid(pid, &status, 0) != pid) return std::nullopt;
    return status;
  }
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

inline std::string Hex(std::string_view bytes) {
  std::string text;
  char part[4];
  for (unsigned char c : bytes) {
    std::snprintf(part, sizeof part, " %02X", c);
    text += part;
  }
  return text;
}

// tools/vrz-meter with --verbose: each command it hears is one line of hex.
class Meter {
 public:
  explicit Meter(std::vector<std::string> options) {
    const std::string tool = BinaryPath("vrz-meter");
    std::vector<std::string> arguments = {tool, "--verbose"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::execv(tool.c_str(), argv.data());
      ::_exit(127);
    }
    // Kept: a mark written here after the meter's own lines tells when the
    // reader has taken them all in.
    markWriter_ = out[1];
    output_ = out[0];
    reader_.emplace(output_, [this](std::string_view bytes) { Heard(bytes); });
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !lines_.empty(); });
    if (!lines_.empty()) path_ = lines_.front();
  }
  ~Meter() { Stop(); }
  Meter(const Meter&) = delete;
  Meter& operator=(const Meter&) = delete;

  const std::string& path() const { return path_; }

  // How many times the meter has heard `command` (its CR included).
  int Count(std::string_view command) {
    std::lock_guard lock(mutex_);
    return CountLocked(Hex(command));
  }
  // Waits until `command` has been heard more than `count` times.
  bool WaitHeardMoreThan(std::string_view command, int count, int timeoutMs = 10000) {
    const std::string hex = Hex(command);
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return CountLocked(hex) > count; });
  }
  // Waits until `command` has not been heard for `quietMs` (false if it kept
  // coming for `timeoutMs`).
  bool WaitQuiet(std::string_view command, int quietMs, int timeoutMs = 10000) {
    const std::string hex = Hex(command);
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(mutex_);
    for (;;) {
      const int seen = CountLocked(hex);
      if (!changed_.wait_for(lock, std::chrono::milliseconds(quietMs),
                             [&] { return CountLocked(hex) != seen; })) {
        return true;
      }
      if (Clock::now() >= end) return false;
    }
  }
  // Everything printed after the device path.
  std::string Heard() {
    std::lock_guard lock(mutex_);
    std::string all;
    for (size_t i = 1; i < lines_.size(); ++i) all += lines_[i] + "\n";
    return all + partial_;
  }
  // Stops the process where it is: it hears and answers nothing until
  // Resume or Stop. Once stopped, everything it heard before is counted.
  void Pause() {
    if (pid_ <= 0 || ::kill(pid_, SIGSTOP) != 0) return;
    int status = 0;
    while (::waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    paused_ = true;
    TakeInAllLines();
  }
  void Resume() {
    if (paused_ && ::kill(pid_, SIGCONT) == 0) paused_ = false;
  }
  // Ends the process; everything it heard is counted after.
  void Stop() {
    if (pid_ > 0) {
      // Continued before the end, never during it: a stop signal that comes
      // while the leak checker has the process stopped would hang it.
      if (paused_) ::kill(pid_, SIGCONT);
      ::kill(pid_, SIGTERM);
      if (!WaitForChild(pid_, 10000)) {
        ::kill(pid_, SIGKILL);
        WaitForChild(pid_, 10000);
      }
      pid_ = -1;
      TakeInAllLines();
    }
    if (reader_) reader_->Stop();
    for (int* fd : {&output_, &markWriter_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

 private:
  // The process prints nothing now (stopped or ended): once the reader has
  // come to a mark written after its last line, it has taken in every line.
  void TakeInAllLines() {
    if (markWriter_ < 0 || !reader_) return;
    std::unique_lock lock(mutex_);
    const int mark = ++marksWritten_;
    lock.unlock();
    const std::string line = std::string(kMark) + "\n";
    if (::write(markWriter_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return;
    lock.lock();
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return marksRead_ >= mark; });
  }
  int CountLocked(const std::string& hex) const {
    int count = 0;
    for (size_t i = 1; i < lines_.size(); ++i) {
      const size_t colon = lines_[i].find(':');
      if (colon != std::string::npos && lines_[i].substr(colon + 1) == hex) ++count;
    }
    return count;
  }
  void Heard(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    for (char c : bytes) {
      if (c == '\n') {
        if (partial_ == kMark) {
          ++marksRead_;
        } else {
          lines_.push_back(partial_);
        }
        partial_.clear();
      } else {
        partial_.push_back(c);
      }
    }
    changed_.notify_all();
  }

  static constexpr std::string_view kMark = "-- all lines in --";
  pid_t pid_ = -1;
  bool paused_ = false;
  int output_ = -1;
  int markWriter_ = -1;
  int marksWritten_ = 0;
  int marksRead_ = 0;
  std::string path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::string partial_;
  std::optional<Reader> reader_;
};

// A suppressions file for the leak checker: the D-Bus connection that SDL's
// video start opens lives until the process ends.
inline std::string LeakSuppressions() {
  struct File {
    File() {
      path = ::testing::TempDir() + "vrz-e2e-lsan-" + std::to_string(::getpid());
      std::ofstream out(path);
      out << "leak:libdbus-1.so\n";
      if (!out) path.clear();
    }
    ~File() {
      if (!path.empty()) ::unlink(path.c_str());
    }
    std::string path;
  };
  static const File file;
  return file.path;
}

// vrz on the slave side of a new 80 x 26 pty as its controlling terminal; the
// test types into the master and keeps a slave open to read the modes.
class Program {
 public:
  Program(std::vector<std::string> arguments, const std::map<std::string, std::string>& set,
          const std::vector<std::string>& unset) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) return;
    slaveName_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = kTerminalRows;
    ::ioctl(master_, TIOCSWINSZ, &size);
    ::tcgetattr(slave_, &before_);

    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text = *entry;
      const size_t equals = text.find('=');
      if (equals == std::string_view::npos) continue;
      environment[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 1));
    }
    for (const std::string& name : unset) environment.erase(name);
    for (const auto& [name, value] : set) environment[name] = value;
    environment["TERM"] = "xterm-256color";
    // Under the sanitizers: what the desktop's libraries keep for the life
    // of the process is theirs, not the program's, and would change its
    // exit status.
    const std::string suppressions = LeakSuppressions();
    if (!suppressions.empty()) {
      std::string& options = environment["LSAN_OPTIONS"];
      options += std::string(options.empty() ? "" : ":") + "print_suppressions=0:suppressions=" +
                 suppressions;
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);
    const std::string path = BinaryPath("vrz");
    std::vector<std::string> argText = {path};
    argText.insert(argText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argText) argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ == 0) {
      // The tests end some runs with a crash signal: no core file.
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      // As a shell in a terminal starts it: a test started in the background
      // (a script's "&") has the keyboard's signals ignored, and the program
      // keeps what it inherits ignored.
      ::signal(SIGINT, SIG_DFL);
      ::signal(SIGQUIT, SIG_DFL);
      ::setsid();
      const int fd = ::open(slaveName_.c_str(), O_RDWR);
      ::ioctl(fd, TIOCSCTTY, 0);
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::execve(path.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    reader_.emplace(master_, [this](std::string_view bytes) {
      std::lock_guard lock(mutex_);
      const size_t from = output_.size() < kEndMark.size() ? 0 : output_.size() - kEndMark.size();
      output_.append(bytes);
      screen_.Feed(bytes);  // the mark is a sequence a terminal ignores
      if (const size_t at = output_.find(kEndMark, from); at != std::string::npos) {
        output_.erase(at, kEndMark.size());
        endMarkRead_ = true;
      }
      changed_.notify_all();
    });
  }
  ~Program() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      WaitForChild(pid_, 10000);
    }
    if (reader_) reader_->Stop();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void Type(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t put = ::write(master_, bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(put));
    }
  }
  // Bytes typed that the program has not read yet. A poll of the terminal
  // first takes in the bytes still on their way, so that they count.
  int Unread() const {
    pollfd watch{slave_, POLLIN, 0};
    ::poll(&watch, 1, 0);
    int count = 0;
    ::ioctl(slave_, TIOCINQ, &count);
    return count;
  }
  // Waits until the program has read every byte typed.
  bool WaitUntilRead(int timeoutMs = 10000) {
    return LookUntil([this] { return Unread() == 0; }, timeoutMs);
  }
  // Waits until the program sleeps waiting for keys. The program empties its
  // keyboard at some steps (after the Enter of a point, before a prompt), and
  // keys typed before such a flush are lost, however long one waits; but it
  // flushes only before it waits for keys, never while. So keys typed once
  // it waits are read. Nothing on its screen tells that moment (the graph's
  // entry has no sign on the terminal): the kernel's view of its main thread
  // does.
  bool WaitUntilWaitingForKeys(int timeoutMs = 10000) const {
    return LookUntil([this] { return SleepsWaitingForKeys(); }, timeoutMs);
  }
  // What the program's main thread sleeps in, when it sleeps in a poll: as
  // the kernel shows it (/proc/<pid>/syscall), with the descriptors read
  // from the program's memory.
  struct PollSleep {
    bool noTimeLimit = false;
    bool onAnotherTerminalLine = false;  // a serial line, say
  };
  std::optional<PollSleep> MainThreadPoll() const {
    const std::string process = "/proc/" + std::to_string(pid_);
    std::ifstream in(process + "/syscall");
    long number = -1;
    in >> number;  // fails on "running"
    if (!in || (number != SYS_poll && number != SYS_ppoll)) return std::nullopt;
    std::array<unsigned long, 3> args{};
    for (unsigned long& arg : args) in >> std::hex >> arg;
    if (!in || args[1] == 0 || args[1] > 16) return std::nullopt;
    PollSleep sleep;
    sleep.noTimeLimit =
        number == SYS_poll ? static_cast<int>(args[2]) == -1 : args[2] == 0;  // ppoll: no timespec
    std::array<pollfd, 16> polled{};
    const size_t bytes = args[1] * sizeof(pollfd);
    iovec local{polled.data(), bytes};
    iovec remote{reinterpret_cast<void*>(args[0]), bytes};
    if (::process_vm_readv(pid_, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(bytes)) {
      return std::nullopt;
    }
    for (size_t i = 0; i < args[1]; ++i) {
      if (polled[i].fd < 0) continue;
      std::error_code ignored;
      const std::string target =
          fs::read_symlink(process + "/fd/" + std::to_string(polled[i].fd), ignored).string();
      const bool terminalLine = target.rfind("/dev/pts/", 0) == 0 || target.rfind("/dev/tty", 0) == 0;
      if (terminalLine && target != slaveName_) sleep.onAnotherTerminalLine = true;
    }
    return sleep;
  }
  // The front end's wait for a key: a poll with no time limit on nothing but
  // the program's own terminal and its inner descriptors.
  bool SleepsWaitingForKeys() const {
    const std::optional<PollSleep> sleep = MainThreadPoll();
    return sleep && sleep->noTimeLimit && !sleep->onAnotherTerminalLine;
  }

  // Waits until the screen satisfies `test`; false after `timeoutMs`.
  bool WaitForScreen(const std::function<bool(const TerminalModel&)>& test,
                     int timeoutMs = 10000) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return test(screen_); });
  }
  bool WaitForText(int row, int column, std::string_view text, int timeoutMs = 10000) {
    return WaitForScreen([&](const TerminalModel& s) { return s.Shows(row, column, text); },
                         timeoutMs);
  }
  // A copy of the screen as it is now.
  TerminalModel Screen() {
    std::lock_guard lock(mutex_);
    return screen_;
  }
  std::string Output() {
    std::lock_guard lock(mutex_);
    return output_;
  }

  // The exit status once the program has ended (-1 when it was killed by a
  // signal, -2 when it did not end within `timeoutMs`); its last output is
  // read first.
  int WaitForEnd(int timeoutMs = 15000) {
    if (!status_) {
      const std::optional<int> status = WaitForChild(pid_, timeoutMs);
      if (!status) return -2;
      status_ = status;
      // The slave stays open here, so the end of the program's output is no
      // EOF: a mark written on the slave after it comes out behind it.
      if (::write(slave_, kEndMark.data(), kEndMark.size()) ==
          static_cast<ssize_t>(kEndMark.size())) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return endMarkRead_; });
      }
    }
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
  }
  // The signal that ended the program (once WaitForEnd returned -1).
  int EndSignal() const { return status_ && WIFSIGNALED(*status_) ? WTERMSIG(*status_) : 0; }
  void Signal(int signal) const { ::kill(pid_, signal); }
  pid_t Pid() const { return pid_; }
  bool Running() {
    if (status_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      return false;
    }
    return true;
  }

  termios Modes() const {
    termios modes{};
    ::tcgetattr(slave_, &modes);
    return modes;
  }
  const termios& ModesBefore() const { return before_; }

 private:
  // Resets a private mode that no terminal has: nothing shows it.
  static constexpr std::string_view kEndMark = "\x1b[?7399l";
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
  bool endMarkRead_ = false;
  pid_t pid_ = -1;
  std::optional<int> status_;
  termios before_{};
  std::mutex mutex_;
  std::condition_variable changed_;
  TerminalModel screen_{{.rows = kTerminalRows}};
  std::string output_;
  std::optional<Reader> reader_;
};

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Whether DISPLAY names an X server that accepts a connection (":N" through
// its local socket, "host:N" through TCP).
inline bool DisplayReachable() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  const std::string text = display;
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  const int number = std::atoi(text.substr(colon + 1).c_str());
  const std::string host = text.substr(0, colon);
  int fd = -1;
  bool connected = false;
  if (host.empty() || host == "unix") {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", number);
    connected = fd >= 0 &&
                ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  } else {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(6000 + number));
    connected = fd >= 0 &&
                ::inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(),
                            &address.sin_addr) == 1 &&
                ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  if (fd >= 0) ::close(fd);
  return connected;
}

// ---- The fixture --------------------------------------------------------------

inline constexpr std::string_view kIdentify = "?TY\r";
inline constexpr std::string_view kModeQuery = "?ST\r";
inline constexpr std::string_view kRead = "?RD pH\r";

inline const std::string kRegressiHeader =
    "EVARISTE REGRESSI 2.0\r\nPh-m\x8Atre Tacussel PHM 210\r\nV pH\r\n"
    "volume de r\x82" "actif ajout\x82\r\npH mesur\x82\r\n";

inline const std::string kPortPrompt =
    "Indiquer le n\xF8 du port s\x82rie sur lequel est branch\x82 le pH-m\x8Atre";
inline const std::string kRatePrompt = "Indiquer la vitesse de transfert en bauds :";
inline const std::string kDrivePrompt = "Entrez le nom de l'unit\x82 de disque (A, B, ou C) :";
inline const std::string kNamePrompt = "Entrez le nom du fichier (8 car. max.) : ";
inline const std::string kCommentPrompt = "Entrez un commentaire : ";
inline const std::string kGraphHint = "Le graphe est dans la fen\x88tre VRZ : tapez les volumes";

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vrz-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    drive = dir;
    char statePattern[] = "/tmp/vrz-e2e-state-XXXXXX";
    ASSERT_NE(::mkdtemp(statePattern), nullptr);
    stateHome = statePattern;
  }
  void TearDown() override {
    program.reset();
    meter.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::remove_all(stateHome, ignored);
  }

  // The recovery files the program keeps in its state directory, by name.
  std::vector<fs::path> RecoveryFiles() const {
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(StateDirectory(), ignored)) {
      files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // The state directory the program keeps its recovery files in.
  std::string StateDirectory() const { return stateHome + "/vrz"; }

  // The meter with fixed readings, unless `options` says otherwise.
  void StartMeter(std::vector<std::string> options = {"--readings", "7.02", "--reply-delay", "2"}) {
    meter = std::make_unique<Meter>(std::move(options));
    lastPointRequests_ = 0;
    ASSERT_EQ(meter->path().rfind("/dev/pts/", 0), 0u) << meter->path();
  }
  // vrz with the meter as COM1 (or COM2), drives A and C on the temporary
  // directory (A on `drive`).
  void StartProgram(std::vector<std::string> arguments = {}, bool meterOnCom2 = false,
                    bool withDisplay = true) {
    std::map<std::string, std::string> set = {
        {"VRZ_DISPLAY", "terminal"},
        {"VRZ_COM1", meterOnCom2 ? "sim" : MeterDevice()},
        {"VRZ_COM2", meterOnCom2 ? MeterDevice() : "sim"},
        {"VRZ_DRIVE_A", drive},
        {"VRZ_DRIVE_C", dir},
        {"XDG_STATE_HOME", stateHome},
    };
    std::vector<std::string> unset;
    if (!withDisplay) unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    program = std::make_unique<Program>(std::move(arguments), set, unset);
  }

  // The device the program is given for the meter: its own, or `adapter`.
  std::string MeterDevice() const { return adapter.empty() ? meter->path() : adapter; }

  // `keys`, typed once the program waits for keys: never into a flush.
  bool TypeWhenWaitingForKeys(std::string_view keys) {
    if (!program->WaitUntilWaitingForKeys()) return false;
    program->Type(keys);
    return true;
  }

  // The port key, at the prompt (after its keyboard flush).
  void ChoosePort(char key) {
    ASSERT_TRUE(program->WaitForText(11, 6, "1 ou 2 ")) << program->Screen().Dump();
    ASSERT_TRUE(TypeWhenWaitingForKeys(std::string(1, key))) << "no key wait at the port prompt";
    ASSERT_TRUE(program->WaitForText(12, 6, kRatePrompt)) << program->Screen().Dump();
  }
  // Port and rate, then the calibration key: the meter is in pH mode after.
  void LinkUp(char port = '1', const std::string& rate = "\r") {
    ChoosePort(port);
    program->Type(rate);
    ASSERT_TRUE(program->WaitForText(22, 6, "puis appuyer sur une touche"))
        << program->Screen().Dump();
    program->Type(" ");
  }
  // One point: the volume, its readings, Enter.
  //
  // Nothing on the terminal shows the graph screen, so the readings the meter
  // hears stand for it: they start once the volume is taken and stop once
  // the Enter is. The meter is stopped while the Enter is typed: the program
  // has it before its next reading comes, so it sends at most one request
  // more for this point, and any request heard beyond that one is the next
  // volume's.
  void Point(const std::string& volume) {
    TypeVolume(volume);
    if (::testing::Test::HasFatalFailure()) return;
    meter->Pause();
    const int heard = meter->Count(kRead);
    program->Type("\r");
    const bool read = program->WaitUntilRead();
    meter->Resume();
    ASSERT_TRUE(read) << "the Enter is never read";
    lastPointRequests_ = heard + 1;
  }
  // A volume typed at the entry, up to its first reading.
  void TypeVolume(const std::string& volume) {
    const int before = std::max(meter->Count(kRead), lastPointRequests_);
    ASSERT_TRUE(TypeWhenWaitingForKeys(volume + "\r")) << "no key wait for " << volume;
    ASSERT_TRUE(meter->WaitHeardMoreThan(kRead, before)) << "no reading for " << volume;
  }
  // The end value, up to the save dialogue's first rows.
  void EndAcquisition(const std::string& count, const std::string& end = "1000") {
    ASSERT_TRUE(TypeWhenWaitingForKeys(end + "\r")) << "no key wait for " << end;
    ASSERT_TRUE(program->WaitForText(3, 1, count + " enregistrements"))
        << program->Screen().Dump();
  }
  // The save dialogue's keys, from its drive prompt (after its flush).
  void Save(const std::string& drive = "\r", const std::string& name = "essai\r",
            const std::string& comment = "essai\r") {
    ASSERT_TRUE(program->WaitForText(5, 5, kDrivePrompt)) << program->Screen().Dump();
    program->Type(drive + name + comment);
  }

  std::string File(const std::string& name) const { return ReadWhole(dir + "/" + name); }
  static std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const {
    std::error_code ignored;
    return fs::symlink_status(dir + "/" + name, ignored).type() != fs::file_type::not_found;
  }

  std::string dir;
  std::string drive;
  std::string stateHome;  // XDG_STATE_HOME of the program: its recovery files
  std::string adapter;    // when set, the meter's device as given to the program
  std::unique_ptr<Meter> meter;
  std::unique_ptr<Program> program;
  // The most reading requests the meter can have heard for the points so far.
  int lastPointRequests_ = 0;
};

// The tests that reach the graph screen need an X server for its window: an
// Xvfb of their own where there is one. On a display shared with the tests
// running beside them, the keys another test sends its window (xdotool)
// can reach this one's window, which takes volumes as the terminal does,
// and a volume typed here would come out with another's digits in it.
class EndToEndGraphTest : public EndToEndTest {
 protected:
  void SetUp() override {
    if (vrz::testing::HaveTool("Xvfb")) {
      server_.emplace();
      if (!server_->Up()) GTEST_SKIP() << "Xvfb did not start";
      const char* shared = std::getenv("DISPLAY");
      if (shared != nullptr) sharedDisplay_ = shared;
      // The whole test sees it: the program's environment and the X tools.
      ::setenv("DISPLAY", server_->display().c_str(), 1);
    } else if (!DisplayReachable()) {
      GTEST_SKIP() << "no X server on DISPLAY for the graph window";
    }
    EndToEndTest::SetUp();
  }
  void TearDown() override {
    EndToEndTest::TearDown();
    if (!server_) return;
    if (sharedDisplay_) {
      ::setenv("DISPLAY", sharedDisplay_->c_str(), 1);
    } else {
      ::unsetenv("DISPLAY");
    }
    server_.reset();
  }

 private:
  std::optional<vrz::testing::PrivateXServer> server_;
  std::optional<std::string> sharedDisplay_;
};

}  // namespace vrz::e2e
