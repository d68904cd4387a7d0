/*
 * Turns a drive path such as "E:X.RRR" into the UTF-16 path given to Windows. WindowsPathFor
 * decides from its arguments; WindowsPathForDrivePath gathers those arguments from the system at
 * each call, then hands over to it. Nothing is kept between calls.
 */
#include "devices/windows/windows_drives.h"

#include <windows.h>

#include "devices/drive_letters.h"
#include "pc/cp437_wide.h"

namespace vrz {
namespace {

char UpperLetter(char letter) {
  return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

bool Present(char letter, uint32_t presentDrives) {
  // The range test comes first: it keeps the shift between 0 and 25. For E: the shift is 4, so the
  // mask 0x10 means present.
  return letter >= 'A' && letter <= 'Z' && (presentDrives >> (letter - 'A') & 1u) != 0;
}

std::u16string Ascii16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

std::u16string WindowsPathFor(const std::string& drivePath, uint32_t presentDrives,
                              const std::vector<std::string>& removableRoots) {
  const char letter = UpperLetter(drivePath.empty() ? '\0' : drivePath[0]);
  const std::u16string name = Utf16FromCp437(drivePath.size() > 2 ? drivePath.substr(2) : "");
  // C: is settled before the mask is looked at, so "C:X.RRR" gives the relative "X.RRR" even
  // though Windows has a C: of its own.
  if (letter == 'C') return name;
  if (Present(letter, presentDrives) || (letter != 'A' && letter != 'B')) {
    return Utf16FromCp437(drivePath);
  }
  const std::string medium = RemovableMediumFor(letter, removableRoots);
  // The root brings its own backslash: "E:\" and "X.RRR" give "E:\X.RRR".
  return medium.empty() ? name : Ascii16(medium) + name;
}

std::vector<std::string> RemovableDrivesWithMedium() {
  // No "There is no disk in the drive" box from Windows for an empty reader.
  DWORD previousMode = 0;
  ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  std::vector<std::string> roots;
  const DWORD present = ::GetLogicalDrives();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!Present(letter, present)) continue;
    const std::string root = std::string(1, letter) + ":\\";
    const std::wstring wideRoot(root.begin(), root.end());
    if (::GetDriveTypeW(wideRoot.c_str()) != DRIVE_REMOVABLE) continue;
    // The buffers are null because only success matters: the call fails when no volume can be read
    // in the drive.
    if (::GetVolumeInformationW(wideRoot.c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                0)) {
      roots.push_back(root);
    }
  }
  ::SetThreadErrorMode(previousMode, nullptr);
  return roots;
}

std::u16string WindowsPathForDrivePath(const std::string& drivePath) {
  const DWORD present = ::GetLogicalDrives();
  const char letter = UpperLetter(drivePath.empty() ? '\0' : drivePath[0]);
  const bool wantsMedia = (letter == 'A' || letter == 'B') && !Present(letter, present);
  return WindowsPathFor(drivePath, present,
                        wantsMedia ? RemovableDrivesWithMedium() : std::vector<std::string>{});
}

}  // namespace vrz
