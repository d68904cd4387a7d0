#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vrz {

// One mount of /proc/self/mountinfo: the fields this program uses, with the
// kernel's octal escapes undone ("\040" space, "\011" tab, "\012" newline,
// "\134" backslash).
struct MountEntry {
  std::string mountPoint;
  std::string fsType;
  std::string source;
};

// The mounts of a mountinfo text, in its order (the order of mounting). A
// line that is not a whole mount (cut short, no "-" separator, numbers that
// are not numbers, a mount point that is not absolute) is skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view mountInfo);

// Where the desktop mounts the removable media of `user`: /media/<user>
// (Debian, Ubuntu) and /run/media/<user> (Fedora, Arch). None for an empty
// name or one that is not a plain name.
std::vector<std::string> DesktopMediaRoots(std::string_view user);

// The user this program runs for: `userSetting` (the value of USER) when
// not empty, else the name of the process's user, else "".
std::string CurrentUserName(std::string_view userSetting);

// The removable media of a mountinfo text: the mount points directly under
// one of `mediaRoots` (a USB stick at /media/eleve/CLE), oldest first, each
// once.
std::vector<std::string> RemovableMedia(std::string_view mountInfo,
                                        const std::vector<std::string>& mediaRoots);

// The same, read from this process's /proc/self/mountinfo; none when it
// cannot be read.
std::vector<std::string> MountedRemovableMedia(const std::vector<std::string>& mediaRoots);

// The host folder of drive `letter` (upper case, A to Z), as a school PC has
// its drives: `setting` (the value of VRZ_DRIVE_<letter>; null when unset)
// when it is not empty; else A: the first medium, B: the second; else ""
// for the current directory (C:, any other letter, or no such medium).
std::string DriveFolderFor(char letter, const char* setting, const std::vector<std::string>& media);

// The host folder of drive `letter` on this machine: `setting` (the value of
// VRZ_DRIVE_<letter>, "" when unset), then the media mounted now under
// `mediaRoots`.
std::string DriveFolder(char letter, const std::string& setting,
                        const std::vector<std::string>& mediaRoots);

}  // namespace vrz
