/*
 * The POSIX side of the tool's file access: it reads a titration with a bound on its size, answers
 * questions about paths, and writes a set of output files. Failures travel as errno values, turned
 * into French by SystemErrorText as soon as they are seen, before another call can change errno.
 * Writing goes in three passes over the set: check every destination, write every temporary file,
 * then rename them. Descriptors are owned by FileDescriptor, so early returns don't leak them.
 */
#include "vrz-courbe/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "devices/posix_failures.h"
#include "vrz-courbe/failure_text.h"
#include "vrz-courbe/titration_file.h"

namespace vrz::courbe {

namespace {

// Closes on every path out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  // Not copyable, since two owners would close the same descriptor twice.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, reporting the close's own failure (a full disk may show
  // only there).
  int Close() {
    const int result = ::close(fd_);
    // Marks the descriptor as gone even when close failed, so that the destructor doesn't close a
    // number the system may have given out again.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// write may take only part of the bytes, so the loop goes on from where the last call stopped. On
// false, errno holds the reason for the caller.
bool WriteWhole(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written =
        RetryOnEintr([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
    if (written < 0) return false;
    // A write of zero bytes sets no errno and would loop forever, so it is reported as a full
    // disk.
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(written);
  }
  return true;
}

std::string Failed(const std::string& path, int error) {
  return path + " : " + SystemErrorText(error);
}

}  // namespace

const char kPathSeparators[] = "/";

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

// A POSIX terminal takes the bytes as they are: nothing to relay.
struct ToolConsole::Relay {};
ToolConsole::ToolConsole() = default;
ToolConsole::~ToolConsole() = default;

std::string SystemErrorText(int error) {
  const HostFailure failure = HostFailureForErrno(error);
  std::string text = FailureText(failure, error);
  // An unclassified failure has only a number in FailureText, so the system's own description is
  // added.
  if (failure == HostFailure::kOther) text += " (" + std::string(std::strerror(error)) + ")";
  return text;
}

FileRead ReadTitrationBytes(const std::string& path) {
  FileRead result;
  // Non-blocking, so that opening a pipe or a serial device never waits.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    result.error = SystemErrorText(errno);
    return result;
  }
  struct stat info {};
  // Asks about the open descriptor, not the path, so the file checked is the one that will be read
  // even if the name changes hands in between.
  if (::fstat(file.get(), &info) != 0) {
    result.error = SystemErrorText(errno);
    return result;
  }
  if (S_ISDIR(info.st_mode)) {
    // Opening a directory read-only succeeds, so EISDIR is supplied here to get the usual wording.
    result.error = SystemErrorText(EISDIR);
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.error = "c'est un p\u00e9riph\u00e9rique ou un tube, pas un fichier";
    return result;
  }
  if (static_cast<unsigned long long>(info.st_size) > kTitrationFileLimit) {
    result.error = "le fichier est trop grand pour un titrage (plus de 1 Mo)";
    return result;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t got = RetryOnEintr([&] { return ::read(file.get(), buffer, sizeof buffer); });
    if (got < 0) {
      result.error = SystemErrorText(errno);
      return result;
    }
    if (got == 0) break;
    result.bytes.append(buffer, static_cast<size_t>(got));
    if (result.bytes.size() > kTitrationFileLimit) {  // grew while being read
      result.error = "le fichier est trop grand pour un titrage (plus de 1 Mo)";
      return result;
    }
  }
  // Set only after end of file was reached. On a failure midway, bytes may hold a partial content
  // that must not be used.
  result.ok = true;
  return result;
}

std::vector<std::string> ReadOnlyFiles(const std::vector<std::string>& paths) {
  namespace fs = std::filesystem;
  // Looks at the permission bits rather than asking whether this user may write, which gives root
  // the same answer as anyone else. Mode 0444 is listed, while 0644 and 0464 are not.
  constexpr fs::perms kWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  std::vector<std::string> readOnly;
  for (const std::string& path : paths) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Missing paths and those that can't be examined are left out, as are directories and devices.
    if (!error && fs::is_regular_file(status) &&
        (status.permissions() & kWrite) == fs::perms::none) {
      readOnly.push_back(path);
    }
  }
  return readOnly;
}

bool IsDirectory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error) && !error;
}

// Compares what the names lead to, not their spelling. False when the comparison fails, for
// instance because neither file exists.
bool SameFile(const std::string& first, const std::string& second) {
  std::error_code error;
  return std::filesystem::equivalent(first, second, error) && !error;
}

bool WriteAllOrNothing(const std::vector<OutputFile>& files, std::string& error) {
  // A place taken by a directory, a device or a read-only file fails before
  // anything is written.
  for (const OutputFile& file : files) {
    struct stat info {};
    // A failing stat is let through: the destination usually just doesn't exist yet, and any real
    // trouble with the folder shows when the temporary file is opened.
    if (::stat(file.path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      error = S_ISDIR(info.st_mode) ? Failed(file.path, EISDIR)
                                    : file.path + " : ce n'est pas un fichier ordinaire";
      return false;
    }
    if (!ReadOnlyFiles({file.path}).empty()) {
      error = file.path + " : " + kReadOnlyText;
      return false;
    }
  }
  std::vector<std::string> temporaries;
  auto removeTemporaries = [&] {
    for (const std::string& temporary : temporaries) ::unlink(temporary.c_str());
  };
  for (const OutputFile& file : files) {
    // In the destination's own folder, so that the rename stays within one file system; rename
    // can't cross to another. The process number keeps two runs apart.
    const std::string temporary = file.path + ".vrz-courbe-" + std::to_string(::getpid());
    // O_EXCL refuses a name that already exists instead of overwriting it. The mode 0666 is
    // reduced by the user's umask.
    FileDescriptor out(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (out.get() < 0) {
      error = Failed(file.path, errno);
      removeTemporaries();
      return false;
    }
    // Recorded only once the open has succeeded, so that the cleanup never deletes a file this run
    // didn't create.
    temporaries.push_back(temporary);
    // The order matters: fsync needs the descriptor open and the bytes written, and close can
    // still report an error. The chain stops at the first failure, whose errno is read before
    // unlink can change it.
    if (!WriteWhole(out.get(), file.bytes) || ::fsync(out.get()) != 0 || out.Close() != 0) {
      error = Failed(file.path, errno);
      removeTemporaries();
      return false;
    }
  }
  // Starts only when every temporary file is complete and closed. rename replaces an existing
  // destination in one step, so a reader sees either the old content or the new.
  for (size_t i = 0; i < files.size(); ++i) {
    if (::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
      error = Failed(files[i].path, errno);
      temporaries.erase(temporaries.begin(), temporaries.begin() + static_cast<long>(i));
      removeTemporaries();
      return false;
    }
  }
  return true;
}

}  // namespace vrz::courbe
