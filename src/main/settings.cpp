// The settings both platforms read alike.
#include "main/settings.h"

namespace vrz {

Settings SettingsFrom(const EnvironmentLookup& variable) {
  Settings settings;
  settings.display = variable("VRZ_DISPLAY").value_or("");
  settings.com1 = variable("VRZ_COM1").value_or("");
  settings.com2 = variable("VRZ_COM2").value_or("");
  ReadPlatformSettings(variable, settings);
  return settings;
}

}  // namespace vrz
