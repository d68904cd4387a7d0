#pragma once

#include <string>
#include <vector>

namespace vrz::courbe {

// The tool's dealings with its system, one file a platform: file_io.cpp
// (POSIX), windows/file_io_windows.cpp (Win32, wide characters). Paths and
// texts are UTF-8 on both.

// The characters after which a file's name starts: "/" on POSIX; "\\", "/"
// and a drive's ":" on Windows. The first is the one put between a folder
// and a name.
extern const char kPathSeparators[];

// The arguments after the program's name, in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The console of one run: what the tool writes on standard output and
// error, in UTF-8, shown as it is while this lives. On Windows, a console
// opened for this run alone (a file dropped on vrz-courbe.exe or on its
// shortcut) asks for Enter before it goes, so that the results can be read.
class ToolConsole {
 public:
  ToolConsole();
  ~ToolConsole();
  ToolConsole(const ToolConsole&) = delete;
  ToolConsole& operator=(const ToolConsole&) = delete;

  struct Relay;  // the platform's own

 private:
  Relay* relay_ = nullptr;
};

// Why a system call failed, in French (errno on POSIX, GetLastError on
// Windows).
std::string SystemErrorText(int error);

// The bytes of a regular file of at most kTitrationFileLimit bytes; a
// directory, a device or a pipe is refused without waiting on it.
struct FileRead {
  bool ok = false;
  std::string bytes;
  std::string error;  // French, UTF-8
};
FileRead ReadTitrationBytes(const std::string& path);

struct OutputFile {
  std::string path;
  std::string bytes;
};

// An existing file without any write permission is read-only: vrz-courbe
// never replaces it, whoever runs it (root included). The paths of `paths`
// that are such files, in order.
inline constexpr char kReadOnlyText[] = "fichier en lecture seule, il n'est jamais remplacé";
std::vector<std::string> ReadOnlyFiles(const std::vector<std::string>& paths);

// Whether `path` is an existing directory.
bool IsDirectory(const std::string& path);

// Whether the two names are one existing file (a link, "./A" and "A").
bool SameFile(const std::string& first, const std::string& second);

// Writes every file or none: each goes under a temporary name beside its
// place, reaches the disk, and only when all are there are they renamed to
// their names. A read-only file in the way fails before anything is
// written. On failure the temporary files are removed and `error`
// names the file and the reason.
bool WriteAllOrNothing(const std::vector<OutputFile>& files, std::string& error);

}  // namespace vrz::courbe
