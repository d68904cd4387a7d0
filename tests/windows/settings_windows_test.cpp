// The settings the composition root reads from the environment on Windows.
#include "main/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/settings_table.h"

namespace vrz {
namespace {

using testing::Environment;
using testing::SettingsFor;

TEST(WindowsSettingsTest, EachVariableMeansWhatItMeant) {
  // The last four strings are the settings expected, in that order; an empty one means the setting
  // stays unset.
  struct Case {
    const char* what;
    Environment environment;
    std::string display, com1, com2, stateDirectory;
  };
  const Case cases[] = {
      {"nothing set", {}, "", "", "", ""},
      {"the front end and the ports",
       {{"VRZ_DISPLAY", "terminal"}, {"VRZ_COM1", "COM7"}, {"VRZ_COM2", "sim"}},
       "terminal", "COM7", "sim", ""},
      {"the state directory under LOCALAPPDATA",
       {{"LOCALAPPDATA", "C:\\Users\\\xC3\xA9l\xC3\xA8ve\\AppData\\Local"}},
       "", "", "", "C:/Users/\xC3\xA9l\xC3\xA8ve/AppData/Local/vrz"},
      {"an empty LOCALAPPDATA: nowhere", {{"LOCALAPPDATA", ""}}, "", "", "", ""},
      {"the Linux variables mean nothing here",
       {{"HOME", "/home/eleve"}, {"XDG_STATE_HOME", "/home/eleve/.etat"}}, "", "", "", ""},
  };
  for (const Case& c : cases) {
    // The variables come from the case's own table, so what the machine running the tests has set
    // does not matter.
    const Settings got = SettingsFor(c.environment);
    EXPECT_EQ(got.display, c.display) << c.what;
    EXPECT_EQ(got.com1, c.com1) << c.what;
    EXPECT_EQ(got.com2, c.com2) << c.what;
    // The folder comes back with forward slashes and "/vrz" added: C:\Users\x\AppData\Local would
    // give C:/Users/x/AppData/Local/vrz. An empty LOCALAPPDATA gives an empty string, not "/vrz"
    // at the root of a drive.
    EXPECT_EQ(got.stateDirectory, c.stateDirectory) << c.what;
  }
}

// The real environment, read wide: a folder with accents is that folder.
TEST(WindowsSettingsTest, TheEnvironmentIsReadInUtf16) {
  ::_wputenv(L"LOCALAPPDATA=C:\\Users\\\u00e9l\u00e8ve\\AppData\\Local");
  ::_wputenv(L"VRZ_COM1=COM4");
  // Read only after both variables are set, as this call takes them from the process's real
  // environment.
  const Settings settings = SettingsFromEnvironment();
  // The single UTF-16 unit 00E9 set above is expected as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(settings.stateDirectory, "C:/Users/\xC3\xA9l\xC3\xA8ve/AppData/Local/vrz");
  EXPECT_EQ(settings.com1, "COM4");
  ::_wputenv(L"VRZ_COM1=");
}

}  // namespace
}  // namespace vrz
