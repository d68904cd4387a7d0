/*
 * Turns the text of Linux's /proc/self/mountinfo into the folders where removable media are
 * mounted, and picks the host folder that stands for a drive letter. Each line of the table is
 * split into fields, checked and unescaped, then kept only if its mount point lies directly under
 * one of the desktop's media folders for the user. A non-empty setting comes before the mount
 * table, which is then not read. Failures give empty results, not errors: no user name leads to no
 * roots, and no roots to no media.
 */
#include "devices/removable_media.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "devices/drive_letters.h"

namespace vrz {
namespace {

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsDeviceNumber(std::string_view text) {  // "major:minor"
  const size_t colon = text.find(':');
  return colon != std::string_view::npos && IsDigits(text.substr(0, colon)) &&
         IsDigits(text.substr(colon + 1));
}

bool IsOctalDigit(char c) {
  return c >= '0' && c <= '7';
}

// A field with the kernel's "\ooo" escapes undone; any other backslash
// stays as it is.
std::string Unescaped(std::string_view field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    // The first digit stops at 3 so that the value fits one byte ("\377" is 255). "\040" gives 0 *
    // 64 + 4 * 8 + 0 = 32, a space.
    if (field[i] == '\\' && i + 3 < field.size() && IsOctalDigit(field[i + 1]) &&
        IsOctalDigit(field[i + 2]) && IsOctalDigit(field[i + 3]) && field[i + 1] <= '3') {
      text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                (field[i + 3] - '0'));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (start < line.size()) {
    // Without a further space, find returns npos and min brings it back to the end of the line.
    // Repeated spaces give no empty field.
    const size_t end = std::min(line.find(' ', start), line.size());
    if (end > start) fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
bool ParseMountLine(std::string_view line, MountEntry& mount) {
  const std::vector<std::string_view> fields = Fields(line);
  constexpr size_t kOptionalFields = 6;  // optional fields start after the options
  // The shortest valid line has ten fields: six fixed ones, then "-", type, source and super
  // options.
  if (fields.size() < kOptionalFields + 4) return false;
  if (!IsDigits(fields[0]) || !IsDigits(fields[1]) || !IsDeviceNumber(fields[2])) return false;
  // The search starts after the fixed fields, so a "-" among those is not taken for the separator.
  // With no separator at all, the distance to the end is 0 and the next check rejects the line.
  const auto separator = std::find(fields.begin() + kOptionalFields, fields.end(), "-");
  if (fields.end() - separator < 4) return false;  // fs type, source, super options
  // Unescaping comes after the split, so an escaped space in a folder name cannot cut the field in
  // two.
  mount.mountPoint = Unescaped(fields[4]);
  if (mount.mountPoint.empty() || mount.mountPoint.front() != '/') return false;
  mount.fsType = Unescaped(separator[1]);
  mount.source = Unescaped(separator[2]);
  return true;
}

bool IsDirectlyUnder(const std::string& path, std::string_view root) {
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  if (root.empty() || root.front() != '/') return false;
  // The index where the child's name starts. For root "/media/ann" it is 11: "/media/ann/KEY"
  // passes, "/media/anna/KEY" fails because path[10] is not a slash, and "/media/ann/KEY/sub"
  // fails on the later slash.
  const size_t start = root == "/" ? 1 : root.size() + 1;
  if (path.size() <= start || path.compare(0, root.size(), root) != 0 || path[start - 1] != '/') {
    return false;
  }
  return path.find('/', start) == std::string::npos;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view mountInfo) {
  std::vector<MountEntry> mounts;
  size_t start = 0;
  while (start < mountInfo.size()) {
    const size_t end = std::min(mountInfo.find('\n', start), mountInfo.size());
    MountEntry mount;
    if (ParseMountLine(mountInfo.substr(start, end - start), mount)) {
      mounts.push_back(std::move(mount));
    }
    start = end + 1;
  }
  return mounts;
}

std::vector<std::string> DesktopMediaRoots(std::string_view user) {
  // The name must be a single path component: an empty one would make "/media/" a root, and every
  // folder directly in /media would match.
  if (user.empty() || user == "." || user == ".." || user.find('/') != std::string_view::npos) {
    return {};
  }
  return {"/media/" + std::string(user), "/run/media/" + std::string(user)};
}

std::string CurrentUserName(std::string_view userSetting) {
  if (!userSetting.empty()) return std::string(userSetting);
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    // pw_name points into the local buffer; the returned string copies it before the buffer goes
    // away.
    return found->pw_name;
  }
  return "";
}

std::vector<std::string> RemovableMedia(std::string_view mountInfo,
                                        const std::vector<std::string>& mediaRoots) {
  std::vector<std::string> media;
  for (const MountEntry& mount : ParseMountInfo(mountInfo)) {
    const bool underARoot =
        std::any_of(mediaRoots.begin(), mediaRoots.end(),
                    [&](const auto& root) { return IsDirectlyUnder(mount.mountPoint, root); });
    // A mount over another one at the same place is still one medium.
    if (underARoot && std::find(media.begin(), media.end(), mount.mountPoint) == media.end()) {
      media.push_back(mount.mountPoint);
    }
  }
  return media;
}

std::vector<std::string> MountedRemovableMedia(const std::vector<std::string>& mediaRoots) {
  if (mediaRoots.empty()) return {};
  std::ifstream file("/proc/self/mountinfo");
  if (!file.is_open()) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return RemovableMedia(text.str(), mediaRoots);
}

std::string DriveFolderFor(char letter, const char* setting,
                           const std::vector<std::string>& media) {
  // A null setting and an empty one both mean "not set".
  if (setting != nullptr && *setting != '\0') return setting;
  return RemovableMediumFor(letter, media);
}

std::string DriveFolder(char letter, const std::string& setting,
                        const std::vector<std::string>& mediaRoots) {
  // Only A: and B: without a setting need the mount table.
  const bool fromMedia = setting.empty() && (letter == 'A' || letter == 'B');
  return DriveFolderFor(letter, setting.c_str(),
                        fromMedia ? MountedRemovableMedia(mediaRoots) : std::vector<std::string>{});
}

}  // namespace vrz
