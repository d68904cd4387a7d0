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

#include <cctype>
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

// How a reading reply ends on the line.
enum class ReadingEnd { kCr, kLf, kCrLf, kNone };

struct Options {
  vrz::MeterSettings meter;
  bool verbose = false;
  int replyDelayMs = 0;
  int baud = 0;  // 0: no line delay
  std::string link;
  std::string volumeFile;
  // A meter that misbehaves, for testing the program against it.
  std::string identity;          // the "?TY" reply instead of the meter's
  std::string unreadable;        // a reading reply with no number in it
  int unreadableEvery = 1;       // ...as every Nth reading reply
  ReadingEnd readingEnd = ReadingEnd::kCr;
  int floodBytes = 0;            // each reading reply: this many bytes, no CR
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
      "  --link CHEMIN         cr\u00e9e aussi le lien symbolique CHEMIN vers le port\n"
      "Pour essayer le programme avec un appareil qui r\u00e9pond mal (TEXTE admet\n"
      "\\0, \\n, \\r, \\t, \\\\ et \\xHH) :\n"
      "  --identity TEXTE      r\u00e9pond TEXTE \u00e0 ?TY (un appareil qui n'est pas le pH-m\u00e8tre)\n"
      "  --unreadable TEXTE    r\u00e9pond TEXTE, sans nombre, au lieu d'une mesure\n"
      "  --unreadable-every N  ... une mesure sur N seulement (1)\n"
      "  --reading-end cr|lf|crlf|none  fin de ligne des mesures (cr)\n"
      "  --flood N             chaque mesure : N octets sans CR\n",
      stderr);
}

// TEXT with its escapes: \\0, \\n, \\r, \\t, \\\\ and \\xHH. False for a bad one.
bool Unescape(std::string_view text, std::string& bytes) {
  bytes.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes.push_back(text[i]);
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '0': bytes.push_back('\0'); break;
      case 'n': bytes.push_back('\n'); break;
      case 'r': bytes.push_back('\r'); break;
      case 't': bytes.push_back('\t'); break;
      case '\\': bytes.push_back('\\'); break;
      case 'x': {
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
          return false;
        }
        const std::string hex(text.substr(i + 1, 2));
        bytes.push_back(static_cast<char>(std::strtol(hex.c_str(), nullptr, 16)));
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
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
    } else if (arg == "--identity" || arg == "--unreadable") {
      const char* value = next();
      if (value == nullptr || !Unescape(value, arg == "--identity" ? options.identity
                                                                  : options.unreadable)) {
        return false;
      }
    } else if (arg == "--unreadable-every" || arg == "--flood") {
      const char* value = next();
      double number = 0;
      if (value == nullptr || !ParseNumber(value, number) || number < 1 || number > 1e7) {
        return false;
      }
      (arg == "--flood" ? options.floodBytes : options.unreadableEvery) = static_cast<int>(number);
    } else if (arg == "--reading-end") {
      const char* value = next();
      if (value == nullptr) return false;
      const std::string_view end = value;
      if (end == "cr") {
        options.readingEnd = ReadingEnd::kCr;
      } else if (end == "lf") {
        options.readingEnd = ReadingEnd::kLf;
      } else if (end == "crlf") {
        options.readingEnd = ReadingEnd::kCrLf;
      } else if (end == "none") {
        options.readingEnd = ReadingEnd::kNone;
      } else {
        return false;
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

// The pseudo-terminal whose device the program opens.
struct Pty {
  int master = -1;
  int device = -1;  // kept open so that the device stays between two programs
  std::string path;
};

bool OpenPty(Pty& pty) {
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.master < 0 || ::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) {
    std::perror("vrz-meter: pseudo-terminal");
    return false;
  }
  char path[128];
  if (::ptsname_r(pty.master, path, sizeof path) != 0) {
    std::perror("vrz-meter: ptsname");
    return false;
  }
  pty.path = path;
  // Raw, so that nothing is echoed back to the meter before the program
  // sets the device up.
  pty.device = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (pty.device < 0 || ::tcgetattr(pty.device, &raw) != 0) {
    std::perror("vrz-meter: device");
    return false;
  }
  ::cfmakeraw(&raw);
  ::tcsetattr(pty.device, TCSANOW, &raw);
  ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
  return true;
}

// The symbolic link to the device, replacing one left by an earlier run.
bool MakeLink(const std::string& link, const std::string& target) {
  if (link.empty()) return true;
  struct stat info{};
  if (::lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) ::unlink(link.c_str());
  if (::symlink(target.c_str(), link.c_str()) != 0) {
    std::fprintf(stderr, "vrz-meter: %s: %s\n", link.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// Ctrl+C and SIGTERM end the service; they are blocked except inside the
// wait, whose signal mask is returned.
sigset_t HandleStopSignals() {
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
  return waiting;
}

// The meter on the line: it hears the bytes the program sends, each taking
// its time at the rate given, and answers each command after its delay.
class LineService {
 public:
  LineService(const Options& options, int master)
      : options_(options),
        master_(master),
        meter_(options.meter),
        volume_(options.volumeFile),
        byteUs_(options.baud > 0 ? 10 * 1000000 / options.baud : 0),
        startUs_(NowUs()) {}

  void Run(const sigset_t& waiting) {
    while (stopRequested == 0) {
      SendDue();
      pollfd watch{master_, static_cast<short>(POLLIN | (unsent_.empty() ? 0 : POLLOUT)), 0};
      timespec wait{};
      const int ready = ::ppoll(&watch, 1, unsent_.empty() ? NextWake(wait) : nullptr, &waiting);
      if (ready <= 0 || (watch.revents & POLLIN) == 0) continue;  // a signal, room or time to send
      unsigned char buffer[4096];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got > 0) Hear(buffer, static_cast<size_t>(got));
    }
    PrintHeard();
  }

 private:
  struct Outgoing {
    int64_t atUs;
    char byte;
  };

  // Everything due goes out in one write; what the line does not take now
  // goes when it has room.
  void SendDue() {
    const int64_t now = NowUs();
    while (!outgoing_.empty() && outgoing_.front().atUs <= now) {
      unsent_.push_back(outgoing_.front().byte);
      outgoing_.pop_front();
    }
    if (unsent_.empty()) return;
    const ssize_t put = ::write(master_, unsent_.data(), unsent_.size());
    if (put > 0) {
      unsent_.erase(0, static_cast<size_t>(put));
    } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
      // Nobody at the other end: the reply is lost, as on a cable unplugged.
      outgoing_.clear();
      unsent_.clear();
    }
  }

  // Until the next byte is due to go out; null (no limit) when none is.
  timespec* NextWake(timespec& wait) const {
    if (outgoing_.empty()) return nullptr;
    const int64_t left = std::max<int64_t>(0, outgoing_.front().atUs - NowUs());
    wait.tv_sec = static_cast<time_t>(left / 1000000);
    wait.tv_nsec = static_cast<long>(left % 1000000 * 1000);
    return &wait;
  }

  void Hear(const unsigned char* bytes, size_t count) {
    const int64_t arrived = NowUs();
    for (size_t i = 0; i < count; ++i) {
      receivedUntilUs_ = std::max(arrived, receivedUntilUs_) + byteUs_;
      if (options_.verbose) {
        heard_.push_back(static_cast<char>(bytes[i]));
        if (bytes[i] == '\r' || heard_.size() >= 32) PrintHeard();
      }
      const int64_t nowMs = (receivedUntilUs_ - startUs_) / 1000;
      if (bytes[i] == '\r') volume_.Refresh(meter_, nowMs);
      Answer(Misbehave(meter_.Receive(bytes[i], nowMs)));
    }
  }

  // The reply as the options make it: another identity, replies with no
  // number, other line ends, floods.
  std::string Misbehave(std::string reply) {
    if (!options_.identity.empty() && reply.rfind("=TY", 0) == 0) return options_.identity + "\r";
    if (reply.rfind("=RD", 0) != 0) return reply;
    ++readingReplies_;
    if (!options_.unreadable.empty() && readingReplies_ % options_.unreadableEvery == 0) {
      reply = options_.unreadable + "\r";
    }
    if (options_.floodBytes > 0) return std::string(static_cast<size_t>(options_.floodBytes), 'x');
    reply.pop_back();  // its CR
    switch (options_.readingEnd) {
      case ReadingEnd::kCr: return reply + "\r";
      case ReadingEnd::kLf: return reply + "\n";
      case ReadingEnd::kCrLf: return reply + "\r\n";
      case ReadingEnd::kNone: return reply;
    }
    return reply;
  }

  // The reply follows the command on the line: each byte is there once its
  // ten bits have gone by.
  void Answer(const std::string& reply) {
    int64_t at = std::max(receivedUntilUs_, outgoing_.empty() ? 0 : outgoing_.back().atUs) +
                 options_.replyDelayMs * int64_t{1000};
    for (char c : reply) {
      at += byteUs_;
      outgoing_.push_back({at, c});
    }
  }

  // The bytes heard since the last print, in hexadecimal.
  void PrintHeard() {
    if (heard_.empty()) return;
    std::printf("re\u00e7u :");
    for (unsigned char c : heard_) std::printf(" %02X", c);
    std::printf("\n");
    std::fflush(stdout);
    heard_.clear();
  }

  const Options& options_;
  int master_;
  vrz::MeterModel meter_;
  VolumeFile volume_;
  const int64_t byteUs_;
  const int64_t startUs_;
  int64_t receivedUntilUs_ = 0;  // when the last byte received is fully on the line
  std::deque<Outgoing> outgoing_;
  std::string unsent_;  // due, not yet taken by the line
  std::string heard_;
  int64_t readingReplies_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    Usage();
    return 2;
  }
  Pty pty;
  if (!OpenPty(pty) || !MakeLink(options.link, pty.path)) return 1;
  const sigset_t waiting = HandleStopSignals();
  std::printf("%s\n", pty.path.c_str());
  std::fflush(stdout);
  // Bytes go out at their time on the line: wake as close to it as we can.
  if (options.baud > 0) ::prctl(PR_SET_TIMERSLACK, 1UL);

  LineService(options, pty.master).Run(waiting);

  if (!options.link.empty()) ::unlink(options.link.c_str());
  ::close(pty.device);
  ::close(pty.master);
  return 0;
}
