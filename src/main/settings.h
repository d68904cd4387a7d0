#pragma once

#include <functional>
#include <optional>
#include <string>

#include "devices/drives.h"
#include "front_ends/desktop_display.h"

namespace vrz {

// What the environment says to the program, read once at the start by the
// composition root, the one place that reads the environment; the values
// are handed down from here to the front ends and the devices. Each
// platform reads its own variables (main/settings_posix.cpp,
// main/windows/settings_windows.cpp); a field the platform has no variable
// for keeps its default.
struct Settings {
  // VRZ_DISPLAY: "terminal", "window", "" (unset: the program chooses) or a
  // value the program refuses.
  std::string display;
  // VRZ_COM1 and VRZ_COM2: a device ("/dev/ttyUSB0", "COM3") or "sim"; ""
  // (unset): the adapter found when the port is first opened.
  std::string com1;
  std::string com2;
  // VRZ_DEVICE_ROOT, for the tests: where the device tree is looked for
  // ("/" when unset or empty).
  std::string deviceRoot = "/";
  // VRZ_DRIVE_A to VRZ_DRIVE_Z, VRZ_MEDIA_ROOT, USER (Linux): the drives.
  DriveSettings drives;
  // SDL_VIDEODRIVER, DISPLAY, WAYLAND_DISPLAY (Linux): where a window may
  // open.
  DesktopDisplay desktop;
  // Where the titration under way is kept: from XDG_STATE_HOME or HOME on
  // Linux, %LOCALAPPDATA%\vrz on Windows; "" when there is nowhere.
  std::string stateDirectory;

  bool operator==(const Settings&) const = default;
};

// An environment variable's value (UTF-8), nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The settings from the variables `variable` gives: those of both
// platforms, then the platform's own (ReadPlatformSettings).
Settings SettingsFrom(const EnvironmentLookup& variable);
void ReadPlatformSettings(const EnvironmentLookup& variable, Settings& settings);

// The settings from this process's environment.
Settings SettingsFromEnvironment();

}  // namespace vrz
