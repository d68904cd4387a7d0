#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vrz {

// What the environment says of the drives, read by the composition root.
struct DriveSettings {
  // VRZ_DRIVE_A to VRZ_DRIVE_Z: the folder of each letter, A first; "" when
  // the variable is unset or empty.
  std::array<std::string, 26> folders;
  // VRZ_MEDIA_ROOT, for the tests: the one folder USB sticks are mounted
  // in; "": the desktop's.
  std::string mediaRoot;
  // USER: whose desktop mounts the sticks; "": the process's user.
  std::string user;

  bool operator==(const DriveSettings&) const = default;
};

// The PC's drives on this machine. A path is a drive letter, ":" and a plain
// file name ("A:essai.RRR"). Drive X (either case) is the directory named by
// VRZ_DRIVE_X (`drives.folders`) when it is set and not empty; else
// A: is the first USB stick the desktop mounted and B: the second (see
// devices/removable_media.h); else, and for every other letter, the current
// directory. Any other drive character is a drive that does not
// exist. Only a plain name reaches the file system (IsPlainDrivePath in
// devices/drive_letters.h: no "/", "\", ":" or NUL, not "." or "..", not
// empty).
//
// Returns 0 and the host path, or ENOENT for a drive that does not exist or
// a name that is not plain (both "path not found" to the program).
int HostPathForDrivePath(std::string_view drivePath, const DriveSettings& drives,
                         std::string& hostPath);

// Where USB sticks are mounted: the folder VRZ_MEDIA_ROOT names (for tests),
// else the desktop's folders for the user (/media/<user>, /run/media/<user>).
std::vector<std::string> MediaRoots(const DriveSettings& drives);

// A host path as the user can look it up: a relative one is put under the
// current directory, without its "." and ".." steps (and left relative if
// the current directory cannot be had).
std::string AbsoluteHostPath(const std::string& hostPath);

}  // namespace vrz
