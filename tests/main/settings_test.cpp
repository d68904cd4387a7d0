// The settings the composition root reads from the environment on Linux.
#include "main/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "support/settings_table.h"

namespace vrz {

// Checks SettingsFor against a table that pairs an environment with the complete Settings it must
// give. The expected values start from a default Settings and change only the fields a case is
// about, so a variable that disturbs another field fails the comparison too. GoogleTest finds
// PrintTo through the namespace of its argument, which is why it stands in vrz and outside the
// unnamed namespace; it spells out both sides of a mismatch.
void PrintTo(const Settings& s, std::ostream* out) {
  *out << "{display=" << s.display << " com1=" << s.com1 << " com2=" << s.com2
       << " deviceRoot=" << s.deviceRoot << " desktop=" << s.desktop.driverNamed << s.desktop.x
       << s.desktop.wayland << " state=" << s.stateDirectory << " drives=";
  // Unset folders print as [], so a folder's place in the row still tells its drive letter.
  for (const std::string& folder : s.drives.folders) *out << "[" << folder << "]";
  *out << " media=" << s.drives.mediaRoot << " user=" << s.drives.user << "}";
}

namespace {

using testing::Environment;
using testing::SettingsFor;

// The change runs on a fresh default object, so nothing carries over from one case to the next.
Settings With(const std::function<void(Settings&)>& change) {
  Settings settings;
  change(settings);
  return settings;
}

TEST(SettingsTest, EachVariableMeansWhatItMeant) {
  struct Case {
    const char* what;
    Environment environment;
    Settings settings;
  };
  // Where two variables could decide, the table fixes the order: an absolute XDG_STATE_HOME wins
  // over HOME, a relative one falls back to HOME, and a relative HOME leaves the state directory
  // empty. The trailing slash of /home/eleve/.etat/ is not doubled when vrz is appended.
  const Case cases[] = {
      {"nothing set", {}, Settings{}},
      {"the front end", {{"VRZ_DISPLAY", "window"}},
       With([](Settings& s) { s.display = "window"; })},
      {"a value the program refuses, taken as it is", {{"VRZ_DISPLAY", "fenetre"}},
       With([](Settings& s) { s.display = "fenetre"; })},
      {"the serial ports", {{"VRZ_COM1", "/dev/ttyUSB0"}, {"VRZ_COM2", "sim"}},
       With([](Settings& s) {
         s.com1 = "/dev/ttyUSB0";
         s.com2 = "sim";
       })},
      {"a device tree of the tests' own", {{"VRZ_DEVICE_ROOT", "/tmp/arbre"}},
       With([](Settings& s) { s.deviceRoot = "/tmp/arbre"; })},
      {"an empty device root is the real tree", {{"VRZ_DEVICE_ROOT", ""}}, Settings{}},
      {"an X desktop", {{"DISPLAY", ":0"}}, With([](Settings& s) { s.desktop.x = true; })},
      {"X and Wayland", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
       With([](Settings& s) {
         s.desktop.x = true;
         s.desktop.wayland = true;
       })},
      {"empty display variables name no desktop", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
       Settings{}},
      {"a driver named for SDL, even empty", {{"SDL_VIDEODRIVER", ""}},
       With([](Settings& s) { s.desktop.driverNamed = true; })},
      {"the drives' folders, A to Z; an empty one is unset",
       {{"VRZ_DRIVE_A", "/media/cle"}, {"VRZ_DRIVE_Z", "/srv/z"}, {"VRZ_DRIVE_C", ""}},
       With([](Settings& s) {
         // Folders are indexed by letter from A: A is 0 and Z is 25, the last. The empty
         // VRZ_DRIVE_C leaves index 2 at its default.
         s.drives.folders[0] = "/media/cle";
         s.drives.folders[25] = "/srv/z";
       })},
      {"no drive of another name", {{"VRZ_DRIVE_a", "/x"}, {"VRZ_DRIVE_1", "/y"}}, Settings{}},
      {"where the sticks are, and whose", {{"VRZ_MEDIA_ROOT", "/tmp/media"}, {"USER", "eleve"}},
       With([](Settings& s) {
         s.drives.mediaRoot = "/tmp/media";
         s.drives.user = "eleve";
       })},
      {"the state directory from XDG_STATE_HOME first",
       {{"XDG_STATE_HOME", "/home/eleve/.etat/"}, {"HOME", "/home/eleve"}},
       With([](Settings& s) { s.stateDirectory = "/home/eleve/.etat/vrz"; })},
      {"else from HOME", {{"HOME", "/home/eleve"}},
       With([](Settings& s) { s.stateDirectory = "/home/eleve/.local/state/vrz"; })},
      {"a relative XDG_STATE_HOME is not taken",
       {{"XDG_STATE_HOME", "etat"}, {"HOME", "/home/eleve"}},
       With([](Settings& s) { s.stateDirectory = "/home/eleve/.local/state/vrz"; })},
      {"nowhere to keep the titration", {{"HOME", "relatif"}}, Settings{}},
      {"the Windows variables mean nothing here",
       {{"LOCALAPPDATA", "C:\\Users\\eleve\\AppData\\Local"}}, Settings{}},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all failing cases, each
  // named by its label.
  for (const Case& c : cases) EXPECT_EQ(SettingsFor(c.environment), c.settings) << c.what;
}

}  // namespace
}  // namespace vrz
