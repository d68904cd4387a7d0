#pragma once

#include <termios.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "devices/serial_system.h"

namespace vrz::testing {

// The serial device's system calls with the device played by a socket pair:
// Open hands out the program's end (so that the front end's poll works on
// it as on a tty) and keeps the other end for the test, the meter's side.
// Each call can be made to fail: the front errno of its queue fails the
// next call. Calls and what they carried are recorded.
class FakeSerialSystem : public SerialSystem {
 public:
  FakeSerialSystem();
  ~FakeSerialSystem() override;

  std::deque<int> openErrors, lockErrors, getErrors, setErrors, modemErrors, readErrors,
      writeErrors;

  // The device's settings as tcgetattr gives them (a tty's defaults: HUPCL
  // set) and each tcsetattr made.
  termios deviceSettings{};
  std::vector<termios> settingsSet;
  struct ModemCall {
    int bits;
    bool raise;
    bool operator==(const ModemCall&) const = default;
  };
  std::vector<ModemCall> modemCalls;
  std::vector<size_t> writeSizes;  // each write that put bytes down
  int opens = 0, reads = 0, emptyReads = 0, inputFlushes = 0, closes = 0;
  std::vector<std::string> openedPaths;  // each open asked, in order

  // Called before each open (its number, from 1), after an open that
  // worked, a read that got bytes and a write that put bytes down (with
  // those bytes): where the test's meter acts.
  std::function<void(int attempt)> beforeOpen;
  std::function<void()> onOpen;
  std::function<void(const std::string& bytes)> onRead;
  std::function<void(const std::string& bytes)> onWrite;

  // The meter's side of the device opened last.
  void SendFromMeter(const std::string& bytes);
  // Everything the program has written to the device so far.
  const std::string& heard() const { return heard_; }
  // The meter's end closes: the program's end shows a hang-up.
  void HangUp();

  int Open(const std::string& path) override;
  int Lock(int fd) override;
  int GetAttributes(int fd, termios& settings) override;
  int SetAttributes(int fd, const termios& settings) override;
  int SetModemBits(int fd, int bits, bool raise) override;
  long Read(int fd, void* bytes, size_t count) override;
  long Write(int fd, const void* bytes, size_t count) override;
  int FlushInput(int fd) override;
  int Close(int fd) override;

 private:
  static bool Fail(std::deque<int>& errors);

  int programEnd_ = -1;
  int meterEnd_ = -1;
  std::string heard_;
};

}  // namespace vrz::testing
