/*
 * Sends text to a file through a fixed buffer and holds the first failure until someone takes it.
 * Data goes from the write calls through Put into the buffer, and from there through WriteOut to
 * the file system. The order is Create, writes, then Close, which alone sends out a partly filled
 * buffer. CheckIo may follow any step; with a report console it turns a pending failure into a
 * ProgramEnd exception.
 */
#include "data/output_text_file.h"

#include <cstdio>
#include <cstring>

#include "pc/console.h"
#include "pc/cp437.h"
#include "pc/end_notes.h"
#include "pc/program_end.h"

namespace vrz {

// The mask keeps the code within three digits; the place is printed as its high and low 16-bit
// halves.
std::string RuntimeErrorReport(int code, IoPlace place) {
  const auto where = static_cast<uint32_t>(place);
  char report[64];
  std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.", code & 0xFF,
                static_cast<unsigned>(where >> 16), static_cast<unsigned>(where & 0xFFFF));
  return report;
}

std::string RuntimeErrorNote(int code, std::string_view hostPath) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", code & 0xFF);
  std::string note = "Erreur ";
  note += number;
  note += " : ";
  note += PhraseForFailure(code);
  if (!hostPath.empty()) {
    note += " (";
    note += Cp437FromUtf8(hostPath);
    note += ")";
  }
  return note;
}

OutputTextFile::~OutputTextFile() { Release(); }

// The first failure wins, so the report names the original cause and not its consequences.
void OutputTextFile::Fail(int code, IoPlace place) {
  if (failure_ != 0) return;
  failure_ = code;
  place_ = place;
}

// Drops the buffered bytes unwritten. Does nothing when no file is open, so the destructor can
// call it after a Close.
void OutputTextFile::Release() {
  if (fd_ < 0) return;
  files_.Close(fd_);  // the run already has a failure to report, or is ending
  fd_ = -1;
  used_ = 0;
}

void OutputTextFile::Create(std::string_view drivePath) {
  if (IsOpen()) Close();
  // Tested after the implicit Close, whose failure must stop the new creation.
  if (failure_ != 0) return;
  used_ = 0;
  // Stored before the attempt, so that a failed creation can still be reported with its path.
  drivePath_.assign(drivePath);
  const int fd = RetryOnInterrupt([&] { return files_.Create(drivePath_); });
  if (fd < 0) {
    Fail(FailureCodeFor(FailureOf(fd)), IoPlace::kCreate);
    return;
  }
  fd_ = fd;
}

void OutputTextFile::Put(const char* bytes, size_t count) {
  if (failure_ != 0) return;
  if (!IsOpen()) {
    Fail(kFileNotOpen, IoPlace::kWrite);
    return;
  }
  while (count > 0) {
    // 300 bytes into an empty buffer go out as two blocks of 128, and 44 wait.
    const size_t part = std::min(count, kBufferSize - used_);
    std::memcpy(buffer_.data() + used_, bytes, part);
    used_ += part;
    bytes += part;
    count -= part;
    if (used_ == kBufferSize) {
      WriteOut(IoPlace::kWrite);
      if (failure_ != 0) return;
    }
  }
}

void OutputTextFile::WriteOut(IoPlace place) {
  size_t done = 0;
  while (done < used_) {
    const long written =
        RetryOnInterrupt([&] { return files_.Write(fd_, buffer_.data() + done, used_ - done); });
    if (written < 0) {
      Fail(FailureCodeFor(FailureOf(written)), place);
      return;
    }
    if (written == 0) {  // no progress: the disk takes nothing more
      Fail(kDiskWriteError, place);
      return;
    }
    // After a short write the loop resumes at the first byte not taken; used_ is reset only once
    // all are out.
    done += static_cast<size_t>(written);
  }
  used_ = 0;
}

void OutputTextFile::Write(std::string_view text) { Put(text.data(), text.size()); }

void OutputTextFile::WriteChar(uint8_t character) {
  const char byte = static_cast<char>(character);
  Put(&byte, 1);
}

void OutputTextFile::WriteLineEnd() { Put("\r\n", 2); }

void OutputTextFile::Close() {
  if (!IsOpen()) {
    Fail(kFileNotOpen, IoPlace::kClose);
    return;
  }
  if (failure_ != 0) {
    Release();
    return;
  }
  WriteOut(IoPlace::kClose);
  if (failure_ == 0) {
    const int result = RetryOnInterrupt([&] { return files_.Sync(fd_); });
    // A device or pipe that has nothing to put on a disk refuses the call.
    if (result < 0 && FailureOf(result) != HostFailure::kUnsupported) {
      Fail(FailureCodeFor(FailureOf(result)), IoPlace::kClose);
    }
  }
  // Not retried on an interruption: the descriptor is already released, and its number could by
  // then belong to another file.
  const int result = files_.Close(fd_);
  fd_ = -1;
  used_ = 0;
  // Interrupted: the descriptor is released all the same and the data
  // already synchronised, so there is nothing left to fail.
  if (result < 0 && FailureOf(result) != HostFailure::kInterrupted) {
    Fail(FailureCodeFor(FailureOf(result)), IoPlace::kClose);
  }
  if (failure_ != 0) return;
  // The file's name too, or a power cut could leave the data and no name.
  const int folder = RetryOnInterrupt([&] { return files_.SyncFolder(drivePath_); });
  if (folder < 0) Fail(FailureCodeFor(FailureOf(folder)), IoPlace::kClose);
}

std::string OutputTextFile::HostPath() const {
  // Empty until a first Create, in which case the end note leaves the path out.
  if (drivePath_.empty()) return {};
  const std::string hostPath = files_.HostPath(drivePath_);
  return hostPath.empty() ? drivePath_ : hostPath;
}

int OutputTextFile::TakeIoFailure() {
  const int code = failure_;
  failure_ = 0;
  place_ = IoPlace::kNone;
  return code;
}

void OutputTextFile::CheckIo() {
  if (failure_ == 0 || reportConsole_ == nullptr) return;
  const int code = failure_;
  // Built before TakeIoFailure, which clears the place.
  const std::string report = RuntimeErrorReport(code, place_);
  TakeIoFailure();
  reportConsole_->WriteLine(report);
  reportConsole_->frontEnd().StandardOutput(report + "\r\n");
  notes_->Add(RuntimeErrorNote(code, HostPath()));
  reportConsole_->frontEnd().Flush();
  // Thrown last, after the flush; unwinding then lets the destructor release a file still open.
  throw ProgramEnd{code};
}

}  // namespace vrz
