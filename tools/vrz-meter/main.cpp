// vrz-meter: the simulated PHM 210 meter on a pseudo-terminal. It prints the
// device path to give to VRZ_COM1 and serves until Ctrl+C or SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "devices/meter_model.h"

namespace {

struct Options {
  vrz::MeterSettings meter;
  bool verbose = false;
  int replyDelayMs = 0;
  int baud = 0;  // 0: no line delay
  std::string link;
  std::string volumeFile;
};

void Usage() {
  // The terminal's own encoding: this tool talks to a Linux terminal.
  std::fputs(
      "usage : vrz-meter [options]\n"
      "  --verbose             affiche en hexad\u00e9cimal chaque octet re\u00e7u\n"
      "  --reply-delay MS      le pH-m\u00e8tre r\u00e9fl\u00e9chit MS millisecondes avant de r\u00e9pondre\n"
      "  --baud 2400|9600      chaque octet prend son temps sur la ligne (10 bits)\n"
      "  --readings A,B,...    mesures fixes au lieu de la courbe (la derni\u00e8re est gard\u00e9e)\n"
      "  --cycle               reprend la liste des mesures apr\u00e8s la derni\u00e8re\n"
      "  --silent              ne r\u00e9pond jamais\n"
      "  --mv                  le pH-m\u00e8tre est en mesure mV\n"
      "  --noise X             bruit en unit\u00e9s pH de part et d'autre (0.01)\n"
      "  --settle MS           temps de stabilisation d'une mesure (2000)\n"
      "  --volume-file FICHIER volume de base vers\u00e9 (ml) lu dans FICHIER,\n"
      "                        relu \u00e0 chaque changement (sinon 0 ml)\n"
      "  --link CHEMIN         cr\u00e9e aussi le lien symbolique CHEMIN vers le port\n",
      stderr);
}

bool ParseNumber(const char* text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && errno == 0 && std::isfinite(value);
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--silent") {
      options.meter.silent = true;
    } else if (arg == "--mv") {
      options.meter.millivoltMode = true;
    } else if (arg == "--cycle") {
      options.meter.cycleReadings = true;
    } else if (arg == "--reply-delay" || arg == "--baud" || arg == "--noise" ||
               arg == "--settle") {
      const char* value = next();
      double number = 0;
      if (value == nullptr || !ParseNumber(value, number) || number < 0 || number > 1e6) {
        return false;
      }
      if (arg == "--reply-delay") options.replyDelayMs = static_cast<int>(number);
      if (arg == "--noise") options.meter.noise = number;
      if (arg == "--settle") options.meter.settleMs = static_cast<int>(number);
      if (arg == "--baud") {
        options.baud = static_cast<int>(number);
        if (options.baud != 2400 && options.baud != 9600) return false;
      }
    } else if (arg == "--readings") {
      const char* value = next();
      if (value == nullptr) return false;
      std::string list = value;
      size_t start = 0;
      while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        double number = 0;
        if (!ParseNumber(list.substr(start, comma - start).c_str(), number)) return false;
        options.meter.readings.push_back(number);
        start = comma + 1;
      }
    } else if (arg == "--link" || arg == "--volume-file") {
      const char* value = next();
      if (value == nullptr) return false;
      (arg == "--link" ? options.link : options.volumeFile) = value;
    } else {
      return false;
    }
  }
  return true;
}

int64_t NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Follows the volume file: read again whenever its modification time changes.
class VolumeFile {
 public:
  explicit VolumeFile(std::string path) : path_(std::move(path)) {}
  void Refresh(vrz::MeterModel& meter, int64_t nowMs) {
    if (path_.empty()) return;
    struct stat info{};
    if (::stat(path_.c_str(), &info) != 0) return;
    if (info.st_mtim.tv_sec == seen_.tv_sec && info.st_mtim.tv_nsec == seen_.tv_nsec &&
        info.st_size == size_) {
      return;
    }
    seen_ = info.st_mtim;
    size_ = info.st_size;
    std::ifstream file(path_);
    std::string line;
    std::getline(file, line);
    double ml = 0;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (ParseNumber(line.c_str(), ml) && ml >= 0) meter.SetVolume(ml, nowMs);
  }

 private:
  std::string path_;
  timespec seen_{};
  off_t size_ = -1;
};

volatile sig_atomic_t stopRequested = 0;
void OnStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    Usage();
    return 2;
  }

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::perror("vrz-meter: pseudo-terminal");
    return 1;
  }
  char slavePath[128];
  if (::ptsname_r(master, slavePath, sizeof slavePath) != 0) {
    std::perror("vrz-meter: ptsname");
    return 1;
  }
  // Kept open so that the device stays there between two programs, raw so
  // that nothing is echoed back to the meter before the program sets it up.
  const int slave = ::open(slavePath, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
    std::perror("vrz-meter: device");
    return 1;
  }
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  if (!options.link.empty()) {
    struct stat info{};
    if (::lstat(options.link.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      ::unlink(options.link.c_str());
    }
    if (::symlink(slavePath, options.link.c_str()) != 0) {
      std::fprintf(stderr, "vrz-meter: %s: %s\n", options.link.c_str(), std::strerror(errno));
      return 1;
    }
  }

  struct sigaction stop{};
  stop.sa_handler = OnStop;
  ::sigaction(SIGINT, &stop, nullptr);
  ::sigaction(SIGTERM, &stop, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t blocked, waiting;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &blocked, &waiting);
  sigdelset(&waiting, SIGINT);
  sigdelset(&waiting, SIGTERM);

  std::printf("%s\n", slavePath);
  std::fflush(stdout);

  // Bytes go out at their time on the line: wake as close to it as we can.
  if (options.baud > 0) ::prctl(PR_SET_TIMERSLACK, 1UL);

  vrz::MeterModel meter(options.meter);
  VolumeFile volume(options.volumeFile);
  const int64_t byteUs = options.baud > 0 ? 10 * 1000000 / options.baud : 0;
  const int64_t startUs = NowUs();
  int64_t receivedUntilUs = 0;  // when the last byte received is fully on the line
  struct Outgoing {
    int64_t atUs;
    char byte;
  };
  std::deque<Outgoing> outgoing;
  std::string heard;  // the bytes received, printed at each CR

  auto printHeard = [&] {
    if (heard.empty()) return;
    std::printf("re\u00e7u :");
    for (unsigned char c : heard) std::printf(" %02X", c);
    std::printf("\n");
    std::fflush(stdout);
    heard.clear();
  };

  while (stopRequested == 0) {
    const int64_t now = NowUs();
    // Everything due goes out in one write.
    std::string due;
    while (!outgoing.empty() && outgoing.front().atUs <= now) {
      due.push_back(outgoing.front().byte);
      outgoing.pop_front();
    }
    if (!due.empty() && ::write(master, due.data(), due.size()) < 0 && errno != EAGAIN) {
      // Nobody at the other end: the reply is lost, as on a cable unplugged.
      outgoing.clear();
    }
    timespec wait{};
    timespec* timeout = nullptr;
    if (!outgoing.empty()) {
      const int64_t left = std::max<int64_t>(0, outgoing.front().atUs - NowUs());
      wait.tv_sec = static_cast<time_t>(left / 1000000);
      wait.tv_nsec = static_cast<long>(left % 1000000 * 1000);
      timeout = &wait;
    }
    pollfd watch{master, POLLIN, 0};
    const int ready = ::ppoll(&watch, 1, timeout, &waiting);
    if (ready < 0) continue;  // a signal: the loop test sees it
    if ((watch.revents & POLLIN) == 0) continue;
    unsigned char buffer[4096];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) continue;
    const int64_t arrived = NowUs();
    for (ssize_t i = 0; i < got; ++i) {
      receivedUntilUs = std::max(arrived, receivedUntilUs) + byteUs;
      if (options.verbose) {
        heard.push_back(static_cast<char>(buffer[i]));
        if (buffer[i] == '\r' || heard.size() >= 32) printHeard();
      }
      const int64_t nowMs = (receivedUntilUs - startUs) / 1000;
      if (buffer[i] == '\r') volume.Refresh(meter, nowMs);
      const std::string reply = meter.Receive(buffer[i], nowMs);
      // The reply follows the command on the line: each byte is there once
      // its ten bits have gone by.
      int64_t at = std::max(receivedUntilUs, outgoing.empty() ? 0 : outgoing.back().atUs) +
                   options.replyDelayMs * int64_t{1000};
      for (char c : reply) {
        at += byteUs;
        outgoing.push_back({at, c});
      }
    }
  }
  printHeard();
  if (!options.link.empty()) ::unlink(options.link.c_str());
  ::close(slave);
  ::close(master);
  return 0;
}
