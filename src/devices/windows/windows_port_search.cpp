/*
 * Reads the serial ports from the registry and picks the one that a program port number stands
 * for. ListedSerialPorts does the reading; ChooseWindowsPort works on the list it is given, so the
 * choice depends on that list and the number alone.
 */
#include "devices/windows/windows_port_search.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "devices/windows/windows_text.h"

namespace vrz {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (size_t i = 0; i < start.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(start[i]))) {
      return false;
    }
  }
  return true;
}

// The number of "COM<n>"; 0 for any other name.
unsigned long ComNumber(const std::string& port) {
  // A bare "COM" has no digits and counts as no port.
  if (!StartsWithNoCase(port, "COM") || port.size() == 3) return 0;
  unsigned long number = 0;
  for (size_t i = 3; i < port.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(port[i]))) return 0;
    // The cap keeps a long run of digits from overflowing: the largest value before it applies is
    // 1000000 * 10 + 9, which fits in 32 bits.
    number = std::min<unsigned long>(number * 10 + static_cast<unsigned long>(port[i] - '0'), 1000000);
  }
  return number;
}

// Adapters are found by exclusion: a device whose name has neither prefix is taken as one,
// whatever its driver calls it.
bool IsAdapter(const SerialCommEntry& entry) {
  return ComNumber(entry.port) > 0 && !StartsWithNoCase(entry.device, "\\Device\\Serial") &&
         !StartsWithNoCase(entry.device, "\\Device\\BthModem");
}

}  // namespace

std::vector<SerialCommEntry> ListedSerialPorts() {
  std::vector<SerialCommEntry> listed;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return listed;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    // Both lengths are overwritten by each call and must be set again every round. The name's is
    // in characters, the value's in bytes.
    DWORD nameLength = 256;
    wchar_t value[256];
    DWORD valueBytes = sizeof value;
    DWORD type = 0;
    const LONG result = ::RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                        reinterpret_cast<BYTE*>(value), &valueBytes);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;  // too long, or not a name
    // The stored text may include its ending null: "COM5" with it is 10 bytes, so 5 characters,
    // and the loop below trims it to 4.
    const size_t characters = valueBytes / sizeof(wchar_t);
    std::wstring port(value, characters);
    while (!port.empty() && port.back() == L'\0') port.pop_back();
    listed.push_back({Utf8FromWide(std::wstring(name, nameLength)), Utf8FromWide(port)});
  }
  ::RegCloseKey(key);
  return listed;
}

std::string ChooseWindowsPort(int number, const std::vector<SerialCommEntry>& listed) {
  std::vector<SerialCommEntry> adapters;
  std::copy_if(listed.begin(), listed.end(), std::back_inserter(adapters), IsAdapter);
  std::stable_sort(adapters.begin(), adapters.end(),
                   [](const SerialCommEntry& a, const SerialCommEntry& b) {
                     return ComNumber(a.port) < ComNumber(b.port);
                   });
  // With COM3 and COM10 listed, 1 gives COM3 and 2 gives COM10; with COM7 alone, 2 falls through
  // to "COM2". The lower bound keeps 0 from indexing before the first adapter.
  if (number >= 1 && static_cast<size_t>(number) <= adapters.size()) {
    return adapters[static_cast<size_t>(number) - 1].port;
  }
  return "COM" + std::to_string(number);
}

}  // namespace vrz
