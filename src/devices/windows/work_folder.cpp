/*
 * Moves the process out of a folder not meant for files into a VRZ folder under Documents, or
 * failing that under the user's profile. EnterWorkFolder decides through the WorkFolderCalls
 * interface alone, and SystemCalls carries the steps out on Windows. Each step returns 0 or an
 * error code, and the first error ends its attempt. The Documents error is kept for the notice
 * even when the fallback succeeds.
 */
#include "devices/windows/work_folder.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "devices/recovery_store.h"
#include "devices/windows/windows_errors.h"
#include "pc/cp437_wide.h"

namespace vrz {
namespace {

// Both character types are 16 bits wide on Windows. The pointer holds only while `text` lives
// unchanged.
const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string WithoutEndSeparator(std::u16string folder) {
  // "C:\" stays as it is: it is a drive's root.
  while (folder.size() > 3 && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  return folder;
}

// Compares the spelling only, ignoring case and end separators: "C:\VRZ\" equals "c:\vrz". An
// empty name is a failed lookup, so two of them must not match.
bool SameFolder(const std::u16string& a, const std::u16string& b) {
  if (a.empty() || b.empty()) return false;
  const std::u16string left = WithoutEndSeparator(a), right = WithoutEndSeparator(b);
  return ::CompareStringOrdinal(Wide(left), static_cast<int>(left.size()), Wide(right),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

// `folder` must not be empty, as back() is read. A root keeps its own separator: "C:\" gives
// "C:\VRZ".
std::u16string Child(const std::u16string& folder, std::u16string_view name) {
  std::u16string child = WithoutEndSeparator(folder);
  if (child.back() != u'\\') child += u'\\';
  return child.append(name);
}

// Makes <parent>\VRZ and works there: 0, or the error of the first step
// that failed.
uint32_t EnterVrzFolderOf(WorkFolderCalls& calls, const std::u16string& parent,
                          std::u16string& folder) {
  // Set before anything can fail, so after an error it names the folder that was tried.
  folder = Child(parent, u"VRZ");
  if (const uint32_t error = calls.MakeFolder(folder); error != 0) return error;
  return calls.EnterFolder(folder);
}

}  // namespace

WorkFolderChoice EnterWorkFolder(WorkFolderCalls& calls) {
  WorkFolderChoice choice;
  const std::u16string current = calls.CurrentFolder();
  const bool notMeantForFiles = SameFolder(current, calls.ProgramFolder()) ||
                                SameFolder(current, calls.WindowsFolder()) ||
                                SameFolder(current, calls.SystemFolder());
  // Staying by choice leaves `folder` and `notice` empty; staying because both attempts failed
  // fills them.
  if (!notMeantForFiles) return choice;

  std::u16string documents;
  uint32_t error = calls.Documents(documents);
  if (error == 0) error = calls.MakeFolder(documents);  // a Documents folder someone removed
  std::u16string folder;
  if (error == 0) error = EnterVrzFolderOf(calls, documents, folder);
  if (error == 0) {
    choice.moved = true;
    choice.folder = folder;
    return choice;
  }
  // `documents` is still empty when the lookup itself failed, so there is no path to show.
  const std::string documentsNamed =
      documents.empty() ? "le dossier Documents"
                        : "le dossier Documents (" + Cp437FromUtf16(documents) + ")";
  const std::string why = "VRZ : " + documentsNamed + " n'est pas accessible : " +
                          RecoveryFailureText(WindowsFailure(error)) + ".\n";

  std::u16string profile;
  // Kept apart from `error`, whose text is already in `why`.
  uint32_t fallbackError = calls.Profile(profile);
  if (fallbackError == 0) fallbackError = EnterVrzFolderOf(calls, profile, folder);
  if (fallbackError == 0) {
    choice.moved = true;
    choice.folder = folder;
    // \x82 is é in CP437. A hex escape swallows any hex digits that follow, so a letter from a to
    // f right after it would need a split literal.
    choice.notice = why + "Les fichiers du lecteur C: seront enregistr\x82s dans " +
                    Cp437FromUtf16(folder) + ".\n";
    return choice;
  }
  // Entering is the last step of each attempt, so a failure there or earlier leaves the current
  // folder unchanged.
  choice.folder = current;
  choice.notice = why + "Les fichiers du lecteur C: iront dans " + Cp437FromUtf16(current) +
                  " ; s'il est prot\x82g\x82, enregistrez sur une cl\x82 USB (lecteur A:).\n";
  return choice;
}

namespace {

std::u16string FromWide(const wchar_t* text, size_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

// A folder that a call writes into a buffer, longer buffers while it asks.
template <typename Call>
std::u16string FolderFrom(Call call) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const UINT length = call(buffer.data(), static_cast<UINT>(buffer.size()));
    if (length == 0) return {};
    // On success the length excludes the final null; when the buffer is too short it is the size
    // needed. An answer of 300 for 260 characters therefore grows the buffer to 301 and asks
    // again.
    if (length < buffer.size()) return FromWide(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

class SystemCalls final : public WorkFolderCalls {
 public:
  std::u16string CurrentFolder() override {
    // GetCurrentDirectoryW takes the size first, unlike the two calls passed directly below.
    return FolderFrom([](wchar_t* buffer, UINT size) {
      return static_cast<UINT>(::GetCurrentDirectoryW(size, buffer));
    });
  }
  std::u16string ProgramFolder() override {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
      const DWORD length =
          ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length == 0) return {};
      // GetModuleFileNameW cuts a long path and returns the full buffer size, without the size
      // needed. Hence the doubling: 260, 520, 1040.
      if (length < buffer.size()) {
        std::u16string path = FromWide(buffer.data(), length);
        const size_t separator = path.find_last_of(u"\\/");
        if (separator == std::u16string::npos) return {};
        // For "C:\VRZ\vrz.exe" the separator is at 6, which leaves "C:\VRZ".
        path.resize(separator == 2 ? 3 : separator);  // "C:\vrz.exe": the root "C:\"
        return path;
      }
      buffer.resize(buffer.size() * 2);
    }
  }
  std::u16string WindowsFolder() override { return FolderFrom(::GetWindowsDirectoryW); }
  std::u16string SystemFolder() override { return FolderFrom(::GetSystemDirectoryW); }
  uint32_t Documents(std::u16string& folder) override { return Known(FOLDERID_Documents, folder); }
  uint32_t Profile(std::u16string& folder) override { return Known(FOLDERID_Profile, folder); }
  uint32_t MakeFolder(const std::u16string& folder) override {
    // Looked at first: a drive's root (Documents redirected to H:\) cannot
    // be created, only found.
    const DWORD attributes = ::GetFileAttributesW(Wide(folder));
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      // A plain file of that name is an error, as nothing can be stored under it.
      return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_ALREADY_EXISTS;
    }
    if (::CreateDirectoryW(Wide(folder), nullptr)) return 0;
    const DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS ? 0 : error;  // made meanwhile by another VRZ
  }
  uint32_t EnterFolder(const std::u16string& folder) override {
    return ::SetCurrentDirectoryW(Wide(folder)) ? 0 : ::GetLastError();
  }

 private:
  static uint32_t Known(REFKNOWNFOLDERID id, std::u16string& folder) {
    PWSTR path = nullptr;
    // Not KF_FLAG_CREATE: a folder that is not there is made by MakeFolder,
    // which says why when it cannot be.
    const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
    // FromWide copies the text, so the system's buffer can be freed next, which is due on failure
    // too.
    if (SUCCEEDED(result) && path != nullptr) folder = FromWide(path, wcslen(path));
    ::CoTaskMemFree(path);
    // A wrapped Windows error is unpacked: 0x80070035 gives 53. Other failures have no such code
    // and become ERROR_PATH_NOT_FOUND.
    if (FAILED(result)) return HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result)
                                                                          : ERROR_PATH_NOT_FOUND;
    // An empty result counts as a failure, which keeps empty parents away from Child.
    return folder.empty() ? ERROR_PATH_NOT_FOUND : 0;
  }
};

}  // namespace

WorkFolderCalls& SystemWorkFolderCalls() {
  static SystemCalls calls;
  return calls;
}

}  // namespace vrz
