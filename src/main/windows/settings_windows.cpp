// The settings from the environment that only Windows reads, and the
// environment read wide.
#include <windows.h>

#include <string>

#include "devices/windows/windows_recovery_calls.h"
#include "devices/windows/windows_text.h"
#include "main/settings.h"

namespace vrz {

void ReadPlatformSettings(const EnvironmentLookup& variable, Settings& settings) {
  settings.stateDirectory = WindowsStateDirectory(variable("LOCALAPPDATA").value_or(""));
}

Settings SettingsFromEnvironment() {
  // The wide environment: a user's folder with accents is the folder.
  return SettingsFrom([](const std::string& name) -> std::optional<std::string> {
    const wchar_t* value = ::_wgetenv(WideFromUtf8(name).c_str());
    if (value == nullptr) return std::nullopt;
    return Utf8FromWide(value);
  });
}

}  // namespace vrz
