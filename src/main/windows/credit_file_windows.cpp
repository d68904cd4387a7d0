// The school's credit line on Windows: credit.txt beside vrz.exe.
#include <windows.h>

#include <string>
#include <vector>

#include "main/credit_file.h"
#include "sequence/program.h"

namespace vrz {

std::string CreditLineFromFile(const std::filesystem::path& path) {
  // A folder cannot be opened this way; a device or a pipe is refused below.
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string(kDefaultCreditLine);
  std::string bytes;
  LARGE_INTEGER size{};
  bool whole = ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileSizeEx(file, &size) &&
               size.QuadPart <= static_cast<LONGLONG>(kCreditFileLimit);
  if (whole) {
    // One byte more than the limit: a file that grew since is refused too.
    bytes.resize(kCreditFileLimit + 1);
    DWORD got = 0;
    whole = ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
            got <= kCreditFileLimit;
    bytes.resize(got);
  }
  ::CloseHandle(file);
  return whole ? CreditLineFromText(bytes) : std::string(kDefaultCreditLine);
}

std::filesystem::path CreditFilePath() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      return std::filesystem::path(std::wstring(name.data(), length)).parent_path() / L"credit.txt";
    }
    name.resize(name.size() * 2);  // a long path: try again with room
  }
}

}  // namespace vrz
