/*
 * Carries out the recovery store's file, folder and process calls with the Windows API. Paths come
 * in as UTF-8 and are widened at each call; failures go back through WindowsFailure or FailedWith.
 * Files opened by CreateExclusive are written, synced and closed by descriptor, while ReadFile
 * opens and closes its own handle. The class holds no data of its own between calls.
 */
#include "devices/windows/windows_recovery_calls.h"

#include <windows.h>


#include "devices/windows/windows_errors.h"
#include "devices/windows/windows_file_system.h"
#include "devices/windows/windows_text.h"
#include "devices/windows/wait_handle.h"

namespace vrz {
namespace {

int LastError() { return WindowsFailure(::GetLastError()); }


// Seconds since 1970 of a file time (100 ns since 1601).
std::time_t UnixTime(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  constexpr uint64_t kTicksTo1970 = 116444736000000000ULL;
  // A time before 1970 becomes 0, since the unsigned subtraction would wrap to a huge value.
  // Fractions of a second are dropped: 25000000 ticks after 1970 give 2.
  return ticks < kTicksTo1970 ? 0 : static_cast<std::time_t>((ticks - kTicksTo1970) / 10000000);
}

}  // namespace

int WindowsRecoveryCalls::MakeDirectory(const std::string& path) {
  // The folder is under the user's own profile: private to the user already.
  if (::CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr)) return 0;
  // Kept now because the attribute query below may replace the thread's last error.
  const DWORD error = ::GetLastError();
  // "C:" and the like cannot be made, but are there.
  const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(path).c_str());
  // A plain file of that name also answers kExists; CheckDirectory is what tells a folder from a
  // file.
  if (error == ERROR_ALREADY_EXISTS || attributes != INVALID_FILE_ATTRIBUTES) {
    return FailedWith(HostFailure::kExists);
  }
  return WindowsFailure(error);
}

int WindowsRecoveryCalls::CheckDirectory(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return FailedWith(HostFailure::kNotADirectory);
  return 0;
}

int WindowsRecoveryCalls::CreateExclusive(const std::string& path) {
  // CREATE_NEW makes the test for an existing file and the creation one step, so two processes
  // cannot both create the same name. The loser gets kExists.
  const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  return WaitFdFromHandle(file);
}

long WindowsRecoveryCalls::Write(int fd, const char* bytes, size_t count) {
  // A temporary object will do, because Write uses only the descriptor and not the map of created
  // paths. One call writes at most 0x40000000 bytes, so the count returned can be less than the
  // count asked.
  return WindowsFileSystem().Write(fd, bytes, count);
}

int WindowsRecoveryCalls::Sync(int fd) { return WindowsFileSystem().Sync(fd); }

int WindowsRecoveryCalls::Close(int fd) { return WindowsFileSystem().Close(fd); }

int WindowsRecoveryCalls::Rename(const std::string& from, const std::string& to, bool replace) {
  // Without the replace flag an existing target makes the move fail. Write-through holds the
  // return until the move is on the disk, which is why SyncDirectory can simply answer 0.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (::MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), flags)) return 0;
  return LastError();
}

int WindowsRecoveryCalls::Remove(const std::string& path) {
  return ::DeleteFileW(WideFromUtf8(path).c_str()) ? 0 : LastError();
}

int WindowsRecoveryCalls::SyncDirectory(const std::string& /*path*/) { return 0; }

int WindowsRecoveryCalls::ListFiles(const std::string& path, std::vector<DirectoryEntry>& files) {
  files.clear();
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(WideFromUtf8(path + "/*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // No match at all is an empty list, not a failure.
    return ::GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : LastError();
  }
  do {
    // Folders, "." and ".." among them, and reparse points such as symbolic links are left out.
    constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((found.dwFileAttributes & kNotPlain) == 0) {
      files.push_back(DirectoryEntry{Utf8FromWide(found.cFileName), UnixTime(found.ftLastWriteTime)});
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return 0;
}

int WindowsRecoveryCalls::ReadFile(const std::string& path, size_t limit, std::string& contents) {
  contents.clear();
  // Sharing for writing is needed to read a file that another process still holds open from
  // CreateExclusive; without it the open would fail with a sharing violation.
  const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  int result = 0;
  LARGE_INTEGER size{};
  // A file already over the limit sets a failure here, so the loop below does not run and nothing
  // is read.
  if (!::GetFileSizeEx(file, &size)) {
    result = LastError();
  } else if (static_cast<unsigned long long>(size.QuadPart) > limit) {
    result = FailedWith(HostFailure::kFileTooLarge);
  }
  char chunk[4096];
  while (result == 0) {
    DWORD got = 0;
    if (!::ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
      result = LastError();
      break;
    }
    if (got == 0) break;
    contents.append(chunk, got);
    // Exactly `limit` bytes are accepted. With a limit of 10000, a file that grew fails at the
    // third full chunk, at 12288 bytes.
    if (contents.size() > limit) result = FailedWith(HostFailure::kFileTooLarge);  // grown since
  }
  ::CloseHandle(file);
  // A failure partway leaves no partial text for the caller.
  if (result < 0) contents.clear();
  return result;
}

bool WindowsRecoveryCalls::ProcessIsRunning(long process) {
  if (process <= 0) return false;
  const HANDLE handle =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  // Access denied: there, but another user's.
  if (handle == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  // A process that has ended can still be opened while someone holds a handle to it, so opening it
  // proves nothing and the exit code decides.
  const bool running = ::GetExitCodeProcess(handle, &code) && code == STILL_ACTIVE;
  ::CloseHandle(handle);
  return running;
}

long WindowsRecoveryCalls::ThisProcess() const {
  return static_cast<long>(::GetCurrentProcessId());
}

std::string WindowsRecoveryCalls::ShownPath(const std::string& path) const {
  std::string shown = path;
  for (char& c : shown) {
    if (c == '/') c = '\\';
  }
  return shown;
}

// "C:\Users\x\Local\" becomes "C:/Users/x/Local/vrz": the separators are turned first, so the trim
// has only "/" to look for.
std::string WindowsStateDirectory(std::string_view localAppData) {
  if (localAppData.empty()) return "";
  std::string directory(localAppData);
  for (char& c : directory) {
    if (c == '\\') c = '/';
  }
  while (directory.size() > 3 && directory.back() == '/') directory.pop_back();
  return directory + "/vrz";
}

}  // namespace vrz
