#include "devices/windows/windows_file_system.h"

#include <windows.h>

#include <string_view>
#include <vector>

#include "devices/drive_letters.h"
#include "devices/windows/windows_drives.h"
#include "devices/windows/windows_errors.h"
#include "devices/windows/windows_text.h"
#include "pc/cp437_wide.h"
#include "devices/windows/wait_handle.h"

namespace vrz {
namespace {

int LastError() { return WindowsFailure(::GetLastError()); }

HANDLE HandleOf(int fd) { return static_cast<HANDLE>(HandleFromWaitFd(fd)); }

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

}  // namespace

int WindowsFileSystem::Create(const std::string& drivePath) {
  if (!IsPlainDrivePath(drivePath)) return FailedWith(HostFailure::kNotFound);
  const std::u16string path = WindowsPathForDrivePath(drivePath);
  created_[drivePath] = path;
  // A drive with no medium is "not ready" (152) for the program to say,
  // never Windows's own "insert a disk" box.
  DWORD previousMode = 0;
  ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  const int fd = CreateAt(path);
  ::SetThreadErrorMode(previousMode, nullptr);
  return fd;
}

int WindowsFileSystem::CreateAt(const std::u16string& path) {
  // A read-only file is refused, as a DOS create was. Windows refuses it
  // too, but Wine run by root lets the create through: asked here first.
  const DWORD attributes = ::GetFileAttributesW(Wide(path));
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return FailedWith(HostFailure::kAccessDenied);
  }
  const HANDLE file = ::CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  return WaitFdFromHandle(file);
}

long WindowsFileSystem::Write(int fd, const char* bytes, size_t count) {
  DWORD written = 0;
  const DWORD chunk = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
  if (!::WriteFile(HandleOf(fd), bytes, chunk, &written, nullptr)) return LastError();
  return static_cast<long>(written);
}

int WindowsFileSystem::Sync(int fd) {
  return ::FlushFileBuffers(HandleOf(fd)) ? 0 : LastError();
}

int WindowsFileSystem::Close(int fd) { return ::CloseHandle(HandleOf(fd)) ? 0 : LastError(); }

int WindowsFileSystem::SyncFolder(const std::string& drivePath) {
  return IsPlainDrivePath(drivePath) ? 0 : FailedWith(HostFailure::kNotFound);
}

std::string WindowsFileSystem::HostPath(const std::string& drivePath) {
  if (!IsPlainDrivePath(drivePath)) return {};
  // Where the file was created, even if the sticks have changed since.
  const auto created = created_.find(drivePath);
  const std::u16string path =
      created != created_.end() ? created->second : WindowsPathForDrivePath(drivePath);
  std::vector<wchar_t> full(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetFullPathNameW(Wide(path), static_cast<DWORD>(full.size()),
                                            full.data(), nullptr);
    if (length == 0) return drivePath;
    if (length < full.size()) return Utf8FromWide(std::wstring_view(full.data(), length));
    full.resize(length + 1);
  }
}

}  // namespace vrz
