#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrz {

// The drives of the program on a Windows PC of today, the rule of the Linux
// build (devices/drive_letters.h) with Windows's own letters:
//   - a letter Windows has (a subst A:, a network H:, a stick's E:) keeps its
//     meaning: "E:ESSAI.RRR" is the file in the current folder of E:;
//   - C: is the program's current folder, wherever it is (Documents\VRZ
//     from the Start menu; see devices/windows/work_folder.h), as the
//     current directory is on Linux;
//   - A: and B:, which PCs no longer have, are the first and second
//     removable drives with a medium in them, by letter (USB sticks, a card
//     reader's card), else the current folder too;
//   - any other letter is left to Windows, which answers "path not found".
// `drivePath` is a plain drive path (IsPlainDrivePath); `presentDrives` the
// bits of GetLogicalDrives (bit 0 A:); `removableRoots` the removable drives
// as "E:\", by letter. Returns the Windows path in UTF-16: relative (the
// current folder) or with its drive.
std::u16string WindowsPathFor(const std::string& drivePath, uint32_t presentDrives,
                              const std::vector<std::string>& removableRoots);

// The same with the drives present now, looked up at each call (so that a
// stick plugged in during the titration is found at the save); the
// removable drives are looked for only for A: and B: when Windows has no
// such letter.
std::u16string WindowsPathForDrivePath(const std::string& drivePath);

// The removable drives with a medium in them now ("E:\", "F:\"), by
// letter: an empty card reader is no medium. Windows shows no "insert a
// disk" box while they are looked at.
std::vector<std::string> RemovableDrivesWithMedium();

}  // namespace vrz
