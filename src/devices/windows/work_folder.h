#pragma once

#include <cstdint>
#include <string>

namespace vrz {

// Where the program works when it was started in its own folder (the
// Start-menu entries and vrz-demo.cmd start it there) or in Windows's own
// folders, which a pupil cannot write into: the VRZ folder of the user's
// Documents, made at the first launch, so that the files of drive C: go
// there. A Documents folder that cannot be had or written (gone, or
// redirected to a network share that is offline) is tried once, then the
// VRZ folder of the user's own folder (C:\Users\<user>\VRZ); when neither
// can be made, the program stays where it was started.
class WorkFolderCalls {
 public:
  virtual ~WorkFolderCalls() = default;
  // The current folder, as Windows writes it (no "\" at its end but a
  // drive's root's).
  virtual std::u16string CurrentFolder() = 0;
  // The folders the program was not meant to work in: the one of vrz.exe,
  // Windows's and its system folder.
  virtual std::u16string ProgramFolder() = 0;
  virtual std::u16string WindowsFolder() = 0;
  virtual std::u16string SystemFolder() = 0;
  // The user's Documents and own folder: 0 and the folder, or Windows's
  // error code.
  virtual uint32_t Documents(std::u16string& folder) = 0;
  virtual uint32_t Profile(std::u16string& folder) = 0;
  // Makes the folder unless it is there; 0 or Windows's error code.
  virtual uint32_t MakeFolder(const std::u16string& folder) = 0;
  virtual uint32_t EnterFolder(const std::u16string& folder) = 0;
};

struct WorkFolderChoice {
  bool moved = false;      // the program now works in `folder`
  std::u16string folder;
  std::string notice;      // in French (CP437) when Documents\VRZ could not be had; else ""
};

// Goes to Documents\VRZ (or the fallback) when the current folder is one
// of the folders the program was not meant to work in; else stays.
WorkFolderChoice EnterWorkFolder(WorkFolderCalls& calls);

// The calls of this Windows (SHGetKnownFolderPath, CreateDirectoryW, ...).
WorkFolderCalls& SystemWorkFolderCalls();

}  // namespace vrz
