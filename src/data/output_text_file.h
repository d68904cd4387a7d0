#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/file_system.h"

namespace vrz {

class Console;
class EndNotes;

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
// The same failure in words, for after the end: "Erreur 101 : le disque est
// plein (/media/eleve/CLE/ESSAI.XLS)"; the path (UTF-8, as the host spells
// it) is left out when empty.
std::string RuntimeErrorNote(int code, std::string_view hostPath);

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
  // report on this console and on standard output, and its explanation in
  // the end notes.
  OutputTextFile(FileSystem& files, Console& reportConsole, EndNotes& notes)
      : files_(files), reportConsole_(&reportConsole), notes_(&notes) {}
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
  // Writes out the buffer, puts the file on the device (fsync), releases it,
  // then puts its name in its folder on the device too. The file is only
  // reported closed without failure once both are on the disk.
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  // Where the file last created is on the host, for the user (see
  // FileSystem::HostPath); the drive path when the host has none for it.
  std::string HostPath() const;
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
  EndNotes* notes_ = nullptr;
  std::string drivePath_;  // of the last creation
  int fd_ = -1;
  std::array<char, kBufferSize> buffer_{};
  size_t used_ = 0;
  int failure_ = 0;
  IoPlace place_ = IoPlace::kNone;
};

}  // namespace vrz
