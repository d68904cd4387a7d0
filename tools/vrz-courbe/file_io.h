#pragma once

#include <string>
#include <vector>

namespace vrz::courbe {

// Why a system call failed (errno), in French.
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
inline constexpr char kReadOnlyText[] = "fichier en lecture seule, il n'est jamais remplac\u00e9";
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
