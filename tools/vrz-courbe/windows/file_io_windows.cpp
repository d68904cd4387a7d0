// The tool's system calls on Windows: wide-character Win32 calls behind
// the UTF-8 paths of file_io.h, the command line read as UTF-16, the
// console switched to UTF-8.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/windows/windows_errors.h"
#include "vrz-courbe/failure_text.h"
#include "vrz-courbe/file_io.h"
#include "vrz-courbe/titration_file.h"

namespace vrz::courbe {

namespace {

// Closes on every path out.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Closes now, reporting the close's own failure.
  bool Close() {
    const bool closed = ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// Empty when `text` is not UTF-8 (never so for a path from the command
// line, which came as UTF-16).
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                        static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Utf8(const wchar_t* wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating NUL
  return text;
}

bool WriteWhole(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return false;
    if (written == 0) {
      ::SetLastError(ERROR_DISK_FULL);
      return false;
    }
    done += written;
  }
  return true;
}

std::string Failed(const std::string& path, DWORD error) {
  return path + " : " + SystemErrorText(static_cast<int>(error));
}

constexpr const char* kNotUtf8 = "nom de fichier illisible (pas en UTF-8)";

}  // namespace

const char kPathSeparators[] = "\\/:";

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

// Standard output and error, when they are the console, go through a pipe
// to a thread that shows them with WriteConsoleW: the console then shows
// the tool's UTF-8 whatever its code page and whatever the C library makes
// of bytes in a text-mode stream. Both streams unbuffered into one pipe
// keep the order they were written in.
struct ToolConsole::Relay {
  HANDLE console = INVALID_HANDLE_VALUE;
  HANDLE pipe = INVALID_HANDLE_VALUE;  // the read end
  HANDLE thread = nullptr;
  int savedOutput = -1;
  int savedError = -1;
  bool waitsForEnter = false;

  static DWORD WINAPI Show(void* self) {
    const Relay& relay = *static_cast<Relay*>(self);
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(relay.pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      pending.append(buffer, got);
      // A character cut between two reads waits for its end.
      size_t whole = pending.size();
      for (size_t back = 1; back <= 3 && back <= pending.size(); ++back) {
        const auto byte = static_cast<unsigned char>(pending[pending.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back) whole = pending.size() - back;
        break;
      }
      Write(relay.console, pending.substr(0, whole));
      pending.erase(0, whole);
    }
    Write(relay.console, pending);
    return 0;
  }

  static void Write(HANDLE console, const std::string& utf8) {
    if (utf8.empty()) return;
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                           nullptr, 0);
    if (size <= 0) return;
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
    DWORD written = 0;
    ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  }
};

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

}  // namespace

ToolConsole::ToolConsole() {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (!IsConsole(output) && !IsConsole(error)) return;  // redirected: UTF-8 bytes as they are
  HANDLE read = INVALID_HANDLE_VALUE, write = INVALID_HANDLE_VALUE;
  if (!::CreatePipe(&read, &write, nullptr, 0)) return;
  const int pipeFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(write), _O_BINARY | _O_WRONLY);
  if (pipeFd < 0) {
    ::CloseHandle(read);
    ::CloseHandle(write);
    return;
  }
  auto relay = std::make_unique<Relay>();
  // A handle of its own: the streams' ones are closed as they are redirected.
  relay->console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
  if (relay->console == INVALID_HANDLE_VALUE) {
    ::_close(pipeFd);
    ::CloseHandle(read);
    return;
  }
  relay->pipe = read;
  for (FILE* stream : {stdout, stderr}) {
    const int fd = ::_fileno(stream);
    if (!IsConsole(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)))) continue;
    (stream == stdout ? relay->savedOutput : relay->savedError) = ::_dup(fd);
    std::fflush(stream);
    ::_dup2(pipeFd, fd);
    std::setvbuf(stream, nullptr, _IONBF, 0);
  }
  ::_close(pipeFd);
  relay->thread = ::CreateThread(nullptr, 0, &Relay::Show, relay.get(), 0, nullptr);
  if (relay->thread == nullptr) {
    // No one to show the pipe: the streams go back to the console.
    if (relay->savedOutput >= 0) ::_dup2(relay->savedOutput, ::_fileno(stdout));
    if (relay->savedError >= 0) ::_dup2(relay->savedError, ::_fileno(stderr));
    ::CloseHandle(read);
    ::CloseHandle(relay->console);
    return;
  }
  // Alone on its console: Windows opened it for this run and closes it
  // with the program, before anyone has read a line.
  DWORD processes[2];
  relay->waitsForEnter = ::GetConsoleProcessList(processes, 2) == 1 &&
                         IsConsole(::GetStdHandle(STD_INPUT_HANDLE));
  relay_ = relay.release();
}

ToolConsole::~ToolConsole() {
  if (relay_ == nullptr) return;
  std::unique_ptr<Relay> relay(relay_);
  std::fflush(stdout);
  std::fflush(stderr);
  // The pipe's last writers closed: the thread shows what is left and ends.
  for (const int saved : {relay->savedOutput, relay->savedError}) {
    if (saved < 0) continue;
    ::_dup2(saved, saved == relay->savedOutput ? ::_fileno(stdout) : ::_fileno(stderr));
    ::_close(saved);
  }
  ::WaitForSingleObject(relay->thread, INFINITE);
  ::CloseHandle(relay->thread);
  ::CloseHandle(relay->pipe);
  if (relay->waitsForEnter) {
    Relay::Write(relay->console, "\nAppuyez sur Entr\u00e9e pour fermer cette fen\u00eatre.");
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    ::FlushConsoleInputBuffer(input);
    wchar_t typed[64];
    DWORD got = 0;
    // A line read by the console ends with the Enter key.
    ::ReadConsoleW(input, typed, 64, &got, nullptr);
  }
  ::CloseHandle(relay->console);
}

std::string SystemErrorText(int error) {
  const auto code = static_cast<uint32_t>(error);
  return FailureText(HostFailureForWindowsError(code), error);
}

FileRead ReadTitrationBytes(const std::string& path) {
  FileRead result;
  const std::wstring wide = Wide(path);
  if (wide.empty()) {
    result.error = kNotUtf8;
    return result;
  }
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    result.error = FailureText(HostFailure::kIsADirectory, 0);
    return result;
  }
  Handle file(::CreateFileW(wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    result.error = SystemErrorText(static_cast<int>(::GetLastError()));
    return result;
  }
  // A COM port, the console or a pipe is never read: it could wait forever.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    result.error = "c'est un p\u00e9riph\u00e9rique ou un tube, pas un fichier";
    return result;
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) {
    result.error = SystemErrorText(static_cast<int>(::GetLastError()));
    return result;
  }
  if (static_cast<unsigned long long>(size.QuadPart) > kTitrationFileLimit) {
    result.error = "le fichier est trop grand pour un titrage (plus de 1 Mo)";
    return result;
  }
  char buffer[8192];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      result.error = SystemErrorText(static_cast<int>(::GetLastError()));
      return result;
    }
    if (got == 0) break;
    result.bytes.append(buffer, got);
    if (result.bytes.size() > kTitrationFileLimit) {  // grew while being read
      result.error = "le fichier est trop grand pour un titrage (plus de 1 Mo)";
      return result;
    }
  }
  result.ok = true;
  return result;
}

std::vector<std::string> ReadOnlyFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> readOnly;
  for (const std::string& path : paths) {
    const std::wstring wide = Wide(path);
    if (wide.empty()) continue;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        (attributes & FILE_ATTRIBUTE_READONLY)) {
      readOnly.push_back(path);
    }
  }
  return readOnly;
}

bool IsDirectory(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameFile(const std::string& first, const std::string& second) {
  // One file: the same volume and the same index on it.
  auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const std::wstring wide = Wide(path);
    if (wide.empty()) return false;
    Handle file(::CreateFileW(wide.c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.valid() && ::GetFileInformationByHandle(file.get(), &info) != 0;
  };
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  return identity(first, a) && identity(second, b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool WriteAllOrNothing(const std::vector<OutputFile>& files, std::string& error) {
  std::vector<std::wstring> places;
  // A place taken by a folder fails before anything is written.
  for (const OutputFile& file : files) {
    places.push_back(Wide(file.path));
    if (places.back().empty()) {
      error = file.path + " : " + kNotUtf8;
      return false;
    }
    const DWORD attributes = ::GetFileAttributesW(places.back().c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      error = file.path + " : " + FailureText(HostFailure::kIsADirectory, 0);
      return false;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      error = file.path + " : " + kReadOnlyText;
      return false;
    }
  }
  std::vector<std::wstring> temporaries;
  auto removeTemporaries = [&] {
    for (const std::wstring& temporary : temporaries) ::DeleteFileW(temporary.c_str());
  };
  for (size_t i = 0; i < files.size(); ++i) {
    const std::wstring temporary =
        places[i] + L".vrz-courbe-" + std::to_wstring(::GetCurrentProcessId());
    Handle out(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.valid()) {
      error = Failed(files[i].path, ::GetLastError());
      removeTemporaries();
      return false;
    }
    temporaries.push_back(temporary);
    if (!WriteWhole(out.get(), files[i].bytes) || !::FlushFileBuffers(out.get()) ||
        !out.Close()) {
      error = Failed(files[i].path, ::GetLastError());
      removeTemporaries();
      return false;
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    // A read-only file in the way is refused (access denied), never replaced.
    if (!::MoveFileExW(temporaries[i].c_str(), places[i].c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = Failed(files[i].path, ::GetLastError());
      temporaries.erase(temporaries.begin(), temporaries.begin() + static_cast<long>(i));
      removeTemporaries();
      return false;
    }
  }
  return true;
}

}  // namespace vrz::courbe
