#pragma once
// An X server of a test's own, and what X shows of a window on it: xwd's
// dump read back as pixels.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace vrz::testing {

inline std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 65536> buffer;
  size_t got;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), got);
  pclose(pipe);
  return out;
}

inline bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A window's pixels as the X server has them, from xwd's dump.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline uint32_t BigEndian(const std::string& data, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(data[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(data[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(data[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(data[at + 3]));
}

inline std::string DumpWindow(const std::string& windowId) { return Shell("xwd -silent -id " + windowId); }

inline bool ParseDump(const std::string& data, Screenshot& shot) {
  if (data.size() < 100) return false;
  const uint32_t headerSize = BigEndian(data, 0);
  const uint32_t width = BigEndian(data, 16), height = BigEndian(data, 20);
  const uint32_t byteOrder = BigEndian(data, 28);
  const uint32_t bitsPerPixel = BigEndian(data, 44), bytesPerLine = BigEndian(data, 48);
  const uint32_t red = BigEndian(data, 56), green = BigEndian(data, 60), blue = BigEndian(data, 64);
  const uint32_t colours = BigEndian(data, 76);
  const size_t start = headerSize + static_cast<size_t>(colours) * 12;
  // A window that a window of another visual overlaps comes in 3 bytes a
  // pixel.
  const uint32_t bytesPerPixel = bitsPerPixel / 8;
  if ((bitsPerPixel != 32 && bitsPerPixel != 24) ||
      data.size() < start + static_cast<size_t>(bytesPerLine) * height) {
    return false;
  }
  auto channel = [](uint32_t value, uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
    return (value >> shift) & 0xFF;
  };
  shot.width = static_cast<int>(width);
  shot.height = static_cast<int>(height);
  shot.pixels.resize(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = start + y * bytesPerLine + x * bytesPerPixel;
      uint32_t value = 0;
      for (uint32_t i = 0; i < bytesPerPixel; ++i) {
        const auto byte = static_cast<uint32_t>(static_cast<uint8_t>(data[at + i]));
        value |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (bytesPerPixel - 1 - i));
      }
      shot.pixels[static_cast<size_t>(y) * width + x] =
          channel(value, red) << 16 | channel(value, green) << 8 | channel(value, blue);
    }
  }
  return true;
}

// An Xvfb of the test's own, as large as the test command's: no window of a
// test running beside it can cover this one's window, or toggle its locks.
class PrivateXServer {
 public:
  // `extraArguments`: more of Xvfb's options ("-extension", "MIT-SHM" to go without it).
  explicit PrivateXServer(std::vector<std::string> extraArguments = {}) {
    number_ = 150 + getpid() % 100;
    while (access(SocketPath().c_str(), F_OK) == 0 || access(LockPath().c_str(), F_OK) == 0) {
      ++number_;
    }
    display_ = std::string(":").append(std::to_string(number_));
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      std::vector<std::string> arguments{"Xvfb", display_, "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp"};
      arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execvp("Xvfb", argv.data());
      _exit(127);
    }
    for (int i = 0; i < 200 && access(SocketPath().c_str(), F_OK) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  ~PrivateXServer() { Kill(SIGTERM); }

  // Killed outright, it leaves its socket and lock behind: they go too.
  void Kill(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    unlink(SocketPath().c_str());
    unlink(LockPath().c_str());
  }

  bool Up() const { return pid_ > 0 && access(SocketPath().c_str(), F_OK) == 0; }
  const std::string& display() const { return display_; }

 private:
  std::string SocketPath() const {
    return std::string("/tmp/.X11-unix/X").append(std::to_string(number_));
  }
  std::string LockPath() const {
    return std::string("/tmp/.X").append(std::to_string(number_)).append("-lock");
  }

  int number_ = 0;
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace vrz::testing
