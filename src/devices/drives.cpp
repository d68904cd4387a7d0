/*
 * Maps a drive path to a host path: the form is checked first, then the letter picks a folder and
 * the name is appended. Nothing is cached, so settings and media are consulted on each call.
 */
#include "devices/drives.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "devices/drive_letters.h"
#include "devices/removable_media.h"

namespace vrz {

std::vector<std::string> MediaRoots(const DriveSettings& drives) {
  if (!drives.mediaRoot.empty()) return {drives.mediaRoot};
  return DesktopMediaRoots(CurrentUserName(drives.user));
}

// On ENOENT hostPath is left as it was.
int HostPathForDrivePath(std::string_view drivePath, const DriveSettings& drives,
                         std::string& hostPath) {
  if (!IsPlainDrivePath(drivePath)) return ENOENT;
  char letter = drivePath[0];
  // Upper case makes the letter an index from 0 to 25 into the folders: "c:" and "C:" both give 2.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  const std::string_view name = drivePath.substr(2);

  // Looked up at each creation, so a USB stick plugged in during the
  // titration is found by the save dialogue.
  const std::string directory =
      DriveFolder(letter, drives.folders[static_cast<size_t>(letter - 'A')], MediaRoots(drives));
  if (directory.empty()) {
    hostPath.assign(name);  // relative: the current directory
    return 0;
  }
  hostPath.assign(directory);
  if (hostPath.back() != '/') hostPath += '/';
  hostPath.append(name);
  return 0;
}

// Purely textual: the file need not exist, and symbolic links are not resolved.
std::string AbsoluteHostPath(const std::string& hostPath) {
  if (hostPath.empty() || hostPath.front() == '/') return hostPath;
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return hostPath;
  return (current / hostPath).lexically_normal().string();
}

}  // namespace vrz
