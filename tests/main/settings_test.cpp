// The settings the composition root reads from the environment on Linux.
#include "main/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace vrz {
namespace {

using Environment = std::map<std::string, std::string>;

Settings From(const Environment& environment) {
  return SettingsFrom([&environment](const std::string& name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  });
}

TEST(SettingsTest, EachVariableMeansWhatItMeant) {
  struct Case {
    const char* what;
    Environment environment;
    Settings settings;
  };
  const auto with = [](auto change) {
    Settings settings;
    change(settings);
    return settings;
  };
  const Case cases[] = {
      {"nothing set", {}, Settings{}},
      {"the front end",
       {{"VRZ_DISPLAY", "window"}},
       with([](Settings& s) { s.display = "window"; })},
      {"a value the program refuses, taken as it is", {{"VRZ_DISPLAY", "fenetre"}},
       with([](Settings& s) { s.display = "fenetre"; })},
      {"the serial ports",
       {{"VRZ_COM1", "/dev/ttyUSB0"}, {"VRZ_COM2", "sim"}},
       with([](Settings& s) {
         s.com1 = "/dev/ttyUSB0";
         s.com2 = "sim";
       })},
      {"a device tree of the tests' own", {{"VRZ_DEVICE_ROOT", "/tmp/arbre"}},
       with([](Settings& s) { s.deviceRoot = "/tmp/arbre"; })},
      {"an empty device root is the real tree", {{"VRZ_DEVICE_ROOT", ""}}, Settings{}},
      {"the state directory from XDG_STATE_HOME first",
       {{"XDG_STATE_HOME", "/home/eleve/.etat/"}, {"HOME", "/home/eleve"}},
       with([](Settings& s) { s.stateDirectory = "/home/eleve/.etat/vrz"; })},
      {"else from HOME", {{"HOME", "/home/eleve"}},
       with([](Settings& s) { s.stateDirectory = "/home/eleve/.local/state/vrz"; })},
      {"a relative XDG_STATE_HOME is not taken",
       {{"XDG_STATE_HOME", "etat"}, {"HOME", "/home/eleve"}},
       with([](Settings& s) { s.stateDirectory = "/home/eleve/.local/state/vrz"; })},
      {"nowhere to keep the titration", {{"HOME", "relatif"}}, Settings{}},
      {"the Windows variables mean nothing here",
       {{"LOCALAPPDATA", "C:\\Users\\eleve\\AppData\\Local"}}, Settings{}},
  };
  for (const Case& c : cases) {
    const Settings got = From(c.environment);
    EXPECT_EQ(got.display, c.settings.display) << c.what;
    EXPECT_EQ(got.com1, c.settings.com1) << c.what;
    EXPECT_EQ(got.com2, c.settings.com2) << c.what;
    EXPECT_EQ(got.deviceRoot, c.settings.deviceRoot) << c.what;
    EXPECT_EQ(got.stateDirectory, c.settings.stateDirectory) << c.what;
  }
}

}  // namespace
}  // namespace vrz
