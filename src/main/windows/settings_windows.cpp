// The settings from the environment on Windows.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "devices/windows/windows_recovery_calls.h"
#include "devices/windows/windows_text.h"
#include "main/settings.h"

namespace vrz {

Settings SettingsFrom(const EnvironmentLookup& variable) {
  const auto value = [&variable](const char* name) { return variable(name).value_or(""); };
  Settings settings;
  settings.display = value("VRZ_DISPLAY");
  settings.com1 = value("VRZ_COM1");
  settings.com2 = value("VRZ_COM2");
  settings.stateDirectory = WindowsStateDirectory(value("LOCALAPPDATA"));
  return settings;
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
