// The settings from the environment that only Linux reads.
#include "main/settings.h"

#include <cstdlib>
#include <string>

#include "devices/recovery_store.h"

namespace vrz {

// Reads the settings that come from Linux environment variables, and gives SettingsFrom a lookup
// over std::getenv that keeps an unset variable (nullopt) apart from an empty one.
void ReadPlatformSettings(const EnvironmentLookup& variable, Settings& settings) {
  const auto value = [&variable](const char* name) { return variable(name).value_or(""); };
  if (const std::string root = value("VRZ_DEVICE_ROOT"); !root.empty()) settings.deviceRoot = root;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // VRZ_DRIVE_A fills folders[0] and VRZ_DRIVE_Z folders[25]; an unset variable stores an empty
    // string.
    settings.drives.folders[static_cast<size_t>(letter - 'A')] =
        value((std::string("VRZ_DRIVE_") + letter).c_str());
  }
  settings.drives.mediaRoot = value("VRZ_MEDIA_ROOT");
  settings.drives.user = value("USER");
  // Being set is enough here, even to an empty string, whereas an empty DISPLAY or WAYLAND_DISPLAY
  // counts as absent.
  settings.desktop.driverNamed = variable("SDL_VIDEODRIVER").has_value();
  settings.desktop.x = !value("DISPLAY").empty();
  settings.desktop.wayland = !value("WAYLAND_DISPLAY").empty();
  settings.stateDirectory = StateDirectoryFor(value("XDG_STATE_HOME"), value("HOME"));
}

Settings SettingsFromEnvironment() {
  return SettingsFrom([](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace vrz
