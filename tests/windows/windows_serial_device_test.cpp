#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "devices/windows/windows_port_search.h"
#include "devices/windows/windows_serial_device.h"
#include "pc/video.h"
#include "support/headless_front_end.h"

namespace vrz {
namespace {

// A COM port in memory: bytes arrive when the test says, an overlapped read
// waits for them as the port's would, and the port can be pulled out.
class FakePort final : public WindowsSerialCalls {
 public:
  HANDLE const kHandle = reinterpret_cast<HANDLE>(0x1234);

  std::deque<uint32_t> openErrors;  // the next opens fail with these
  bool present = true;              // false: opens fail, as for a pulled adapter
  int opens = 0;
  std::wstring openedPath;
  std::vector<DCB> states;
  std::vector<DWORD> escapes;
  std::string written;
  std::string waiting;  // arrived, not read yet

  uint32_t Open(const std::wstring& path, HANDLE& port) override {
    ++opens;
    openedPath = path;
    if (!openErrors.empty()) {
      const uint32_t error = openErrors.front();
      openErrors.pop_front();
      return error;
    }
    if (!present) return ERROR_FILE_NOT_FOUND;
    port = kHandle;
    open_ = true;
    return 0;
  }
  uint32_t GetState(HANDLE, DCB& dcb) override {
    dcb = states.empty() ? DCB{} : states.back();
    return Alive();
  }
  uint32_t SetState(HANDLE, const DCB& dcb) override {
    if (const uint32_t error = Alive()) return error;
    states.push_back(dcb);
    return 0;
  }
  uint32_t SetTimeouts(HANDLE, const COMMTIMEOUTS& timeouts) override {
    this->timeouts = timeouts;
    return Alive();
  }
  uint32_t Escape(HANDLE, DWORD function) override {
    if (const uint32_t error = Alive()) return error;
    escapes.push_back(function);
    return 0;
  }
  uint32_t SetMask(HANDLE, DWORD events) override {
    mask = events;
    return Alive();
  }
  uint32_t WaitEvent(HANDLE, DWORD& events, OVERLAPPED& overlapped) override {
    if (const uint32_t error = Alive()) return error;
    if (!waiting.empty()) {
      events = EV_RXCHAR;
      return 0;  // a byte came since the last wait
    }
    wait_ = Pending{&events, &overlapped};
    return ERROR_IO_PENDING;
  }
  // Reads never wait: what came, or nothing.
  uint32_t Read(HANDLE, void* bytes, DWORD count, OVERLAPPED&) override {
    if (const uint32_t error = Alive()) return error;
    lastRead_ = static_cast<DWORD>(std::min<size_t>(count, waiting.size()));
    std::memcpy(bytes, waiting.data(), lastRead_);
    waiting.erase(0, lastRead_);
    ++reads;
    read_ = true;
    return 0;
  }
  uint32_t Write(HANDLE, const void* bytes, DWORD count, OVERLAPPED&) override {
    if (const uint32_t error = Alive()) return error;
    written.append(static_cast<const char*>(bytes), count);
    lastWrite_ = count;
    read_ = false;
    return ERROR_IO_PENDING;
  }
  uint32_t Result(HANDLE, OVERLAPPED& overlapped, DWORD& moved, bool wait) override {
    moved = 0;
    if (wait_.overlapped != &overlapped) {  // a read or a write: done at once
      moved = read_ ? lastRead_ : lastWrite_;
      return Alive();
    }
    if (!wait_.done && !wait) return ERROR_IO_INCOMPLETE;
    const uint32_t error = wait_.done ? wait_.error : ERROR_OPERATION_ABORTED;
    wait_ = Pending{};
    return error;
  }
  void Cancel(HANDLE) override {}
  uint32_t Purge(HANDLE, DWORD) override {
    waiting.clear();
    return 0;
  }
  void Close(HANDLE) override { open_ = false; }

  // Bytes come in on the line.
  void Arrive(const std::string& bytes) {
    waiting += bytes;
    if (wait_.overlapped != nullptr && !wait_.done) End(0);
  }
  // The adapter is pulled out: the wait under way fails, as Windows fails it.
  void Pull() {
    present = false;
    if (wait_.overlapped != nullptr) End(ERROR_BAD_COMMAND);
  }
  bool WaitUnderWay() const { return wait_.overlapped != nullptr && !wait_.done; }

  DWORD mask = 0;
  int reads = 0;
  COMMTIMEOUTS timeouts{};

 private:
  struct Pending {
    DWORD* events = nullptr;
    OVERLAPPED* overlapped = nullptr;
    bool done = false;
    uint32_t error = 0;
  };
  uint32_t Alive() const { return open_ && present ? 0 : ERROR_BAD_COMMAND; }
  void End(uint32_t error) {
    if (error == 0) *wait_.events = EV_RXCHAR;
    wait_.done = true;
    wait_.error = error;
    ::SetEvent(wait_.overlapped->hEvent);
  }

  bool open_ = false;
  Pending wait_;
  bool read_ = false;  // the last call was a read
  DWORD lastRead_ = 0;
  DWORD lastWrite_ = 0;
};

class WindowsSerialDeviceTest : public ::testing::Test {
 protected:
  std::string Received() {
    std::string all;
    uint8_t bytes[64];
    while (const size_t got = device_.Receive(bytes)) all.append(reinterpret_cast<char*>(bytes), got);
    return all;
  }
  // One wait of the UART for a byte: what it watches is signalled or not.
  bool WaitForByte() {
    LinkWait wait = device_.WaitFor(true, false);
    if (wait.fd.fd < 0) return wait.wakeAtMs >= 0;
    const HANDLE event = static_cast<HANDLE>(reinterpret_cast<void*>(static_cast<intptr_t>(wait.fd.fd)));
    const bool signalled = ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    device_.WaitEnded(signalled ? WaitFd::kReadable : 0);
    return signalled;
  }

  Video video_;
  KeyboardData keyboard_;
  HeadlessFrontEnd clock_{video_, keyboard_};
  FakePort port_;
  WindowsSerialDevice device_{"COM1", port_, clock_};
};

TEST_F(WindowsSerialDeviceTest, OpensThePortWithReadsThatNeverWait) {
  EXPECT_EQ(device_.OpenProblem(), "");
  EXPECT_EQ(port_.openedPath, L"\\\\.\\COM1");
  EXPECT_EQ(port_.timeouts.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(port_.timeouts.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(port_.timeouts.ReadTotalTimeoutConstant, 0u);
  EXPECT_GT(port_.timeouts.WriteTotalTimeoutConstant, 0u);
  EXPECT_EQ(port_.mask, static_cast<DWORD>(EV_RXCHAR));
}

// Rate and format in the DCB, no flow control, DTR and RTS as the UART says.
TEST_F(WindowsSerialDeviceTest, ProgramsTheDcbAndTheModemLines) {
  device_.Configure(LineSettings{1200, 7, 2, 'e'});
  device_.SetModemLines(true, true);
  ASSERT_FALSE(port_.states.empty());
  const DCB& dcb = port_.states.back();
  EXPECT_EQ(dcb.BaudRate, 1200u);
  EXPECT_EQ(dcb.ByteSize, 7);
  EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
  EXPECT_EQ(dcb.Parity, EVENPARITY);
  EXPECT_TRUE(dcb.fBinary);
  EXPECT_FALSE(dcb.fOutxCtsFlow);
  EXPECT_FALSE(dcb.fOutX);
  EXPECT_FALSE(dcb.fInX);
  EXPECT_EQ(port_.escapes, (std::vector<DWORD>{SETDTR, SETRTS}));
  device_.SetModemLines(false, true);
  EXPECT_EQ(port_.escapes, (std::vector<DWORD>{SETDTR, SETRTS, CLRDTR, SETRTS}));

  DCB fresh{};
  WindowsSerialDevice::TranslateSettings(fresh, LineSettings{9600, 8, 1, 'n'}, true, false);
  EXPECT_EQ(fresh.Parity, NOPARITY);
  EXPECT_FALSE(fresh.fParity);
  EXPECT_EQ(fresh.StopBits, ONESTOPBIT);
  EXPECT_EQ(fresh.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
  EXPECT_EQ(fresh.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
}

// A wait on the meter is a wait on WaitCommEvent's event: nothing is
// signalled until bytes come, then they are all there to take.
TEST_F(WindowsSerialDeviceTest, ReceivesOnceTheWaitForAByteEnds) {
  EXPECT_FALSE(WaitForByte());
  EXPECT_TRUE(port_.WaitUnderWay());
  EXPECT_EQ(Received(), "");
  port_.Arrive("7.02\r");
  EXPECT_TRUE(WaitForByte());
  EXPECT_EQ(Received(), "7.02\r");
  // Bytes already there when the wait starts: no sleep at all.
  port_.Arrive("6.99\r");
  const LinkWait wait = device_.WaitFor(true, false);
  EXPECT_LT(wait.fd.fd, 0);
  EXPECT_EQ(wait.wakeAtMs, clock_.clockMs);
  EXPECT_EQ(Received(), "6.99\r");
}

TEST_F(WindowsSerialDeviceTest, SendsWhatWasHeldAtTheNextWait) {
  for (char c : std::string("?RD pH\r")) device_.Send(static_cast<uint8_t>(c));
  EXPECT_EQ(port_.written, "");
  device_.WaitFor(true, false);
  EXPECT_EQ(port_.written, "?RD pH\r");
  EXPECT_FALSE(device_.SendBacklogged());
}

// Pulled out: the line is lost and said so; it is tried again every
// retryMs and comes back with the settings it had.
TEST_F(WindowsSerialDeviceTest, GetsThePortBackAfterTheAdapterWasPulledOut) {
  device_.Configure(LineSettings{2400, 8, 1, 'n'});
  device_.SetModemLines(true, true);
  EXPECT_FALSE(WaitForByte());
  port_.Pull();
  EXPECT_TRUE(WaitForByte());
  EXPECT_EQ(device_.State(), LinkState::kLost);
  EXPECT_EQ(device_.LineChanges(), 1u);
  const int opensBefore = port_.opens;
  clock_.clockMs += device_.retryMs;
  EXPECT_EQ(device_.State(), LinkState::kLost);  // still out
  EXPECT_EQ(port_.opens, opensBefore + 1);
  port_.present = true;
  port_.states.clear();
  port_.escapes.clear();
  clock_.clockMs += device_.retryMs - 1;
  EXPECT_EQ(device_.State(), LinkState::kLost);  // not before its time
  clock_.clockMs += 1;
  EXPECT_EQ(device_.State(), LinkState::kUp);
  EXPECT_EQ(device_.LineChanges(), 2u);
  ASSERT_FALSE(port_.states.empty());
  EXPECT_EQ(port_.states.back().BaudRate, 2400u);
  EXPECT_EQ(port_.escapes, (std::vector<DWORD>{SETDTR, SETRTS}));
  port_.Arrive("7.00\r");
  EXPECT_TRUE(WaitForByte());
  EXPECT_EQ(Received(), "7.00\r");
}

// A port that never opened is dead, and says why in French.
TEST_F(WindowsSerialDeviceTest, SaysWhyThePortCannotBeOpened) {
  struct Case {
    uint32_t error;
    const char* text;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND,
       "Impossible d'ouvrir COM1 : ce port n'existe pas (adaptateur d\x82" "branch\x82 ?)"},
      {ERROR_SHARING_VIOLATION,
       "Impossible d'ouvrir COM1 : un autre programme utilise d\x82j\x85 le pH-m\x8Atre"},
      {ERROR_ACCESS_DENIED,
       "Impossible d'ouvrir COM1 : acc\x8As refus\x82 (un autre programme utilise-t-il le port ?)"},
      {ERROR_INVALID_FUNCTION, "Impossible d'ouvrir COM1 : ce n'est pas un port s\x82rie"},
      {ERROR_CRC, "Impossible d'ouvrir COM1 : erreur d'entr\x82" "e-sortie"},
      {ERROR_TOO_MANY_OPEN_FILES, "Impossible d'ouvrir COM1 : trop de fichiers sont ouverts"},
      // What the table does not name says the system's number.
      {ERROR_SEM_TIMEOUT, "Impossible d'ouvrir COM1 : erreur syst\x8Ame 121"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowsSerialDevice::OpenFailureText("COM1", c.error), c.text);
  }
  port_.openErrors.push_back(ERROR_SHARING_VIOLATION);
  EXPECT_EQ(device_.OpenProblem(), cases[1].text);
  EXPECT_EQ(device_.State(), LinkState::kDead);
}

TEST(WindowsSerialPathTest, NamesBecomeDevicePaths) {
  EXPECT_EQ(WindowsSerialDevice::DevicePath("COM2"), L"\\\\.\\COM2");
  EXPECT_EQ(WindowsSerialDevice::DevicePath("COM12"), L"\\\\.\\COM12");
  EXPECT_EQ(WindowsSerialDevice::DevicePath("\\\\.\\COM7"), L"\\\\.\\COM7");
  EXPECT_EQ(WindowsSerialDevice::LostLineText("COM3", 0),
            "Liaison avec le pH-m\x8Atre r\x82tablie (COM3)");
  EXPECT_EQ(WindowsSerialDevice::LostLineText("COM3", ERROR_BAD_COMMAND),
            "Liaison perdue (COM3 : adaptateur d\x82" "branch\x82 ?), nouvel essai...");
}

// COM1 and COM2 with no VRZ_COMn: the adapters Windows lists, by COM number.
TEST(WindowsPortSearchTest, AdaptersComeFirstByTheirComNumber) {
  const SerialCommEntry board{"\\Device\\Serial0", "COM1"};
  const SerialCommEntry ftdi{"\\Device\\VCP0", "COM10"};
  const SerialCommEntry prolific{"\\Device\\ProlificSerial0", "COM3"};
  const SerialCommEntry bluetooth{"\\Device\\BthModem0", "COM4"};
  const SerialCommEntry cdc{"\\Device\\USBSER000", "com7"};
  const SerialCommEntry unnamed{"\\Device\\VCP1", "LPT1"};
  struct Case {
    const char* what;
    std::vector<SerialCommEntry> listed;
    const char* com1;
    const char* com2;
  };
  const Case cases[] = {
      {"nothing listed", {}, "COM1", "COM2"},
      {"the board's ports only", {board, {"\\Device\\Serial1", "COM2"}}, "COM1", "COM2"},
      {"one adapter beside the board's port", {board, ftdi}, "COM10", "COM2"},
      {"COM3 before COM10, whatever the listing's order", {ftdi, board, prolific}, "COM3", "COM10"},
      {"Bluetooth's link is no adapter", {bluetooth, ftdi}, "COM10", "COM2"},
      {"a lower-case name, a name that is no COM port", {unnamed, cdc}, "com7", "COM2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChooseWindowsPort(1, c.listed), c.com1);
    EXPECT_EQ(ChooseWindowsPort(2, c.listed), c.com2);
  }
}

// The name is chosen when the port is first needed, not when it is made:
// an adapter plugged in after the start is found.
TEST(WindowsPortSearchTest, TheDeviceChoosesItsPortAtTheFirstOpen) {
  Video video;
  KeyboardData keyboard;
  HeadlessFrontEnd clock{video, keyboard};
  FakePort port;
  int choices = 0;
  WindowsSerialDevice device(
      [&choices] {
        ++choices;
        return std::string("COM5");
      },
      port, clock);
  EXPECT_EQ(choices, 0);
  EXPECT_EQ(device.OpenProblem(), "");
  EXPECT_EQ(port.openedPath, L"\\\\.\\COM5");
  EXPECT_EQ(device.DeviceName(), "COM5");
  EXPECT_EQ(choices, 1);
}

}  // namespace
}  // namespace vrz
