#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/file_system.h"

namespace vrz {

class Console;

// Where a failure happened, as the run-time error report shows it
// ("at 0001:0020"): one fixed place per operation.
enum class IoPlace : uint32_t {
  kNone = 0,
  kCreate = 0x0001'0010,
  kWrite = 0x0001'0020,
  kClose = 0x0001'0030,
};

// "Runtime error 101 at 0001:0020." (without the line end).
std::string RuntimeErrorReport(int code, IoPlace place);

// One sequential text output file at a time, on a drive path such as
// "A:essai.RRR". Bytes go out through a 128-byte buffer, written each time
// it fills and, for the rest, at close. A failure is not returned: it stays
// pending (the failure codes of pc/file_system.h) until the I/O check or
// TakeIoFailure. While one is pending every operation does nothing, except
// that close still releases the file.
class OutputTextFile {
 public:
  static constexpr size_t kBufferSize = 128;

  // The I/O check leaves a failure pending: the caller takes it and can
  // write the whole file again.
  explicit OutputTextFile(FileSystem& files) : files_(files) {}
  // The I/O check ends the program on a failure, with the run-time error
  // report on this console and on standard output.
  OutputTextFile(FileSystem& files, Console& reportConsole)
      : files_(files), reportConsole_(&reportConsole) {}
  // A file still open here belongs to a run that is ending on a failure:
  // its descriptor is released, what the buffer holds never reaches the disk.
  ~OutputTextFile();
  OutputTextFile(const OutputTextFile&) = delete;
  OutputTextFile& operator=(const OutputTextFile&) = delete;

  // Creates the file or cuts an existing one to length 0. A file still open
  // is closed first.
  void Create(std::string_view drivePath);
  void Write(std::string_view text);
  void WriteChar(uint8_t character);
  void WriteLineEnd();  // CR LF
  // Writes out the buffer, puts the file on the device (fsync), releases it.
  // The file is only reported closed without failure once it is on the disk.
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  int PendingFailure() const { return failure_; }
  IoPlace PendingPlace() const { return place_; }

  // The pending failure code (0 if none), cleared: the caller handles it.
  int TakeIoFailure();
  // The I/O check: nothing without a pending failure, nor for a file whose
  // failures are left pending. Otherwise the run-time error report, and the
  // program ends with the code.
  void CheckIo();

 private:
  void Put(const char* bytes, size_t count);
  // Writes what the buffer holds, through short writes and interruptions.
  void WriteOut(IoPlace place);
  void Release();
  void Fail(int code, IoPlace place);

  FileSystem& files_;
  Console* reportConsole_ = nullptr;  // none: failures are left pending
  int fd_ = -1;
  std::array<char, kBufferSize> buffer_{};
  size_t used_ = 0;
  int failure_ = 0;
  IoPlace place_ = IoPlace::kNone;
};

}  // namespace vrz
