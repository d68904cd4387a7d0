/*
 * Checks which serial devices are offered and which one each COM port gets, mostly on fake device
 * trees under a root of the test's own. UsbSerialAdapters takes the usable by-id links if there
 * are some, and else the ttyUSB then the ttyACM devices by number; its results are compared as
 * whole ordered lists. ChooseSerialPort puts a setting first, then the adapter of the port's rank,
 * then the built-in port. One test looks at the real machine instead.
 */
#include "devices/serial_adapters.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/fake_device_tree.h"

namespace vrz {
namespace {

namespace fs = std::filesystem;
using testing::FakeDeviceTree;
using testing::TreeEntry;

struct AdapterCase {
  const char* name;
  // An initializer_list does not own its entries. They live as long as the array of cases they are
  // braced into, so a copied case must not outlive that array.
  std::initializer_list<TreeEntry> tree;
  std::vector<std::string> expected;
};

TEST(UsbSerialAdapters, FoundInAStableOrderAndOnlyWhenTheyAreDevices) {
  // ttyUSB10 follows ttyUSB9 because the digits are compared as a number, even one too long for an
  // integer type; 01 and 1 are equal in value, and 01 comes first. A link is judged by what it
  // finally leads to, so ttyUSB6, which leads to a plain file, is left out like the dangling and
  // circular ones.
  const AdapterCase cases[] = {
      {"empty root", {}, {}},
      {"no adapter, only the built-in ports", {{"dev/ttyS0", "pty"}, {"dev/ttyS1", "pty"}}, {}},
      {"by-id links sorted by name, followed to their ttyUSB",
       {{"dev/ttyUSB0", "pty"},
        {"dev/ttyUSB1", "pty"},
        {"dev/ttyACM0", "pty"},
        {"dev/serial/by-id/usb-Prolific-if00-port0", "->../../ttyUSB1"},
        {"dev/serial/by-id/usb-FTDI_FT232R_A9XYZ-if00-port0", "->../../ttyUSB0"},
        {"dev/serial/by-id/usb-Arduino_Uno_7523-if00", "->../../ttyACM0"}},
       {"dev/serial/by-id/usb-Arduino_Uno_7523-if00",
        "dev/serial/by-id/usb-FTDI_FT232R_A9XYZ-if00-port0",
        "dev/serial/by-id/usb-Prolific-if00-port0"}},
      {"ttyUSB by number then ttyACM by number, without by-id",
       {{"dev/ttyACM1", "pty"},
        {"dev/ttyUSB10", "pty"},
        {"dev/ttyUSB2", "pty"},
        {"dev/ttyACM0", "pty"},
        {"dev/ttyUSB9", "pty"},
        {"dev/ttyUSB0", "pty"}},
       {"dev/ttyUSB0", "dev/ttyUSB2", "dev/ttyUSB9", "dev/ttyUSB10", "dev/ttyACM0", "dev/ttyACM1"}},
      {"leading zeros and a number too long for any integer",
       {{"dev/ttyUSB99999999999999999999999", "pty"},
        {"dev/ttyUSB01", "pty"},
        {"dev/ttyUSB1", "pty"},
        {"dev/ttyUSB3", "pty"}},
       {"dev/ttyUSB01", "dev/ttyUSB1", "dev/ttyUSB3", "dev/ttyUSB99999999999999999999999"}},
      {"names that only look like adapters",
       {{"dev/ttyUSB", "pty"},
        {"dev/ttyUSBx", "pty"},
        {"dev/ttyUSB1a", "pty"},
        {"dev/ttyUSB-1", "pty"},
        {"dev/xttyUSB1", "pty"},
        {"dev/ttyacm0", "pty"},
        {"dev/ttyACM7", "pty"}},
       {"dev/ttyACM7"}},
      {"entries that are not devices are left out",
       {{"dev/ttyUSB0", "file"},
        {"dev/ttyUSB1", "dir"},
        {"dev/ttyUSB2", "->ttyUSB42"},
        {"dev/ttyUSB3", "->ttyUSB4"},
        {"dev/ttyUSB4", "->ttyUSB3"},
        {"dev/ttyUSB5", "->ttyUSB5"},
        {"dev/ttyUSB6", "->ttyUSB0"},
        {"dev/ttyUSB7", "pty"}},
       {"dev/ttyUSB7"}},
      {"by-id entries that are not devices are left out",
       {{"dev/ttyUSB0", "pty"},
        {"dev/serial/by-id/a-dangling", "->../../ttyUSB9"},
        {"dev/serial/by-id/b-loop", "->c-loop"},
        {"dev/serial/by-id/c-loop", "->b-loop"},
        {"dev/serial/by-id/d-file", "file"},
        {"dev/serial/by-id/e-folder", "dir"},
        {"dev/serial/by-id/f-adapter", "->../../ttyUSB0"}},
       {"dev/serial/by-id/f-adapter"}},
      {"by-id with nothing usable: the ttyUSB list",
       {{"dev/ttyUSB0", "pty"}, {"dev/serial/by-id/usb-gone", "->../../ttyUSB1"}},
       {"dev/ttyUSB0"}},
      {"by-id is a file, not a folder",
       {{"dev/ttyACM0", "pty"}, {"dev/serial/by-id", "file"}},
       {"dev/ttyACM0"}},
      {"dev is a dangling link", {{"dev", "->nowhere"}}, {}},
  };
  for (const AdapterCase& c : cases) {
    FakeDeviceTree tree(c.tree);
    EXPECT_EQ(tree.Found(), c.expected) << c.name;
  }
}

TEST(UsbSerialAdapters, HundredsOfEntriesComeInOrder) {
  FakeDeviceTree tree({});
  std::vector<int> numbers(300);
  // 7 and 300 have no common factor, so this gives each number from 0 to 299 exactly once: 0, 7,
  // 14 and so on to 294, then 1.
  for (int n = 0; n < 300; ++n) numbers[static_cast<size_t>(n)] = (n * 7) % 300;  // a scramble
  for (int n : numbers) tree.Add("dev/ttyUSB" + std::to_string(n), "pty");
  std::vector<std::string> expected;
  for (int n = 0; n < 300; ++n) expected.push_back("dev/ttyUSB" + std::to_string(n));
  EXPECT_EQ(tree.Found(), expected);

  // By-id names are sorted as text. Adding 1000 gives all the numbers four digits, so that text
  // order and number order agree; usb-10 would otherwise come before usb-2. The ttyUSB entries
  // stay in the tree but must no longer be in the result.
  for (int n : numbers) {
    tree.Add("dev/serial/by-id/usb-" + std::to_string(1000 + n),
             "->../../ttyUSB" + std::to_string(n));
  }
  expected.clear();
  for (int n = 0; n < 300; ++n)
    expected.push_back("dev/serial/by-id/usb-" + std::to_string(1000 + n));
  EXPECT_EQ(tree.Found(), expected);
}

// The adapters found under `root` by a user who cannot read every folder:
// as root, permissions are not checked, so the look-up runs in a child
// process that has become "nobody".
std::vector<std::string> FoundWithoutPrivileges(const fs::path& root) {
  if (::geteuid() != 0) return UsbSerialAdapters(root);
  int channel[2];
  // Failures come back as a text that no case expects; an empty list would match the cases that
  // expect nothing.
  if (::pipe(channel) != 0) return {"pipe failed"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    // The group goes first: once the user ID is given up, the process may no longer change its
    // group. _exit leaves without running the exit handlers inherited from the test program.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    std::string found;
    for (const std::string& path : UsbSerialAdapters(root)) found += path + '\n';
    const bool written =
        ::write(channel[1], found.data(), found.size()) == static_cast<ssize_t>(found.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[4096];
  // read gives 0 only once every write end is closed, which is why the parent has closed its own.
  // The pipe is drained before waitpid, since a child blocked on a full pipe would never exit.
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // status starts at 0, which reads as a normal exit with code 0, so a failed fork needs its own
  // check.
  if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"child failed"};
  std::vector<std::string> found;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    found.push_back(text.substr(start, end - start));
  }
  return found;
}

TEST(UsbSerialAdapters, UnreadableFoldersGiveWhatCanStillBeSeen) {
  struct Case {
    const char* name;
    std::initializer_list<TreeEntry> tree;
    const char* lockedFolder;
    fs::perms lockedMode;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"by-id cannot be read: the ttyUSB list",
       {{"dev/ttyUSB0", "pty"}, {"dev/serial/by-id/usb-A", "->../../ttyUSB0"}},
       "dev/serial/by-id",
       fs::perms::none,
       {"dev/ttyUSB0"}},
      {"dev can be crossed but not listed: by-id still works",
       {{"dev/ttyUSB0", "pty"}, {"dev/serial/by-id/usb-A", "->../../ttyUSB0"}},
       "dev",
       fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
       {"dev/serial/by-id/usb-A"}},
      {"dev can be crossed but not listed, no by-id: nothing",
       {{"dev/ttyUSB0", "pty"}},
       "dev",
       fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
       {}},
      {"dev cannot be crossed: nothing",
       {{"dev/ttyUSB0", "pty"}, {"dev/serial/by-id/usb-A", "->../../ttyUSB0"}},
       "dev",
       fs::perms::none,
       {}},
  };
  for (const Case& c : cases) {
    FakeDeviceTree tree(c.tree);
    // Every folder open to all, but the locked one.
    for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
      if (entry.is_directory() && !entry.is_symlink())
        fs::permissions(entry.path(), fs::perms(0755));
    }
    // The iterator does not visit the root itself, so it is opened separately. The lock comes
    // last, as the loop would undo it.
    fs::permissions(tree.root(), fs::perms(0755));
    fs::permissions(tree.root() / c.lockedFolder, c.lockedMode);
    EXPECT_EQ(tree.Relative(FoundWithoutPrivileges(tree.root())), c.expected) << c.name;
    fs::permissions(tree.root() / c.lockedFolder, fs::perms(0755));  // so it can be removed
  }
}

TEST(UsbSerialAdapters, OnThisMachineEveryAdapterFoundIsADevice) {
  // stat follows links, so a by-id link is checked through to its device. With no adapter plugged
  // in, the loop has nothing to check and the test passes.
  for (const std::string& path : UsbSerialAdapters()) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << path;
  }
}

TEST(ChooseSerialPort, SettingsThenAdaptersThenTheBuiltInPorts) {
  struct Case {
    const char* name;
    const char* com1Setting;
    const char* com2Setting;
    int adapters;
    std::string com1;
    std::string com2;
  };
  // "A", "B": the adapters' by-id links; "ttyS0", "ttyS1": the built-in
  // ports of the tree.
  const Case cases[] = {
      {"no setting, no adapter", nullptr, nullptr, 0, "ttyS0", "ttyS1"},
      {"empty settings count as unset", "", "", 0, "ttyS0", "ttyS1"},
      {"one adapter is COM1", nullptr, nullptr, 1, "A", "ttyS1"},
      {"two adapters", nullptr, nullptr, 2, "A", "B"},
      {"a third adapter is not used", nullptr, nullptr, 3, "A", "B"},
      {"both settings win over adapters", "/dev/ttyS3", "sim", 2, "/dev/ttyS3", "sim"},
      {"COM1 set: COM2 is still the second adapter", "sim", nullptr, 2, "sim", "B"},
      {"COM1 set, one adapter: COM2 built in", "sim", "", 1, "sim", "ttyS1"},
      {"COM2 set: COM1 is the first adapter", "", "/dev/ttyUSB7", 1, "A", "/dev/ttyUSB7"},
  };
  for (const Case& c : cases) {
    FakeDeviceTree tree({});
    // Adapter n gets the link usb-A, usb-B or usb-C, so its rank is the order of the names. No
    // ttyS entry is created: a built-in port is returned even when it is absent.
    for (int n = 0; n < c.adapters; ++n) {
      const std::string device = "ttyUSB" + std::to_string(n);
      tree.Add("dev/" + device, "pty");
      tree.Add(std::string("dev/serial/by-id/usb-") + char('A' + n), "->../../" + device);
    }
    // One letter means a by-id link and a ttyS prefix a built-in port, both under the root.
    // "/dev/ttyS3" starts with a slash, so it passes through unchanged as a setting.
    const auto named = [&](const std::string& expected) {
      if (expected.size() == 1) {
        return (tree.root() / "dev/serial/by-id" / ("usb-" + expected)).string();
      }
      if (expected.rfind("ttyS", 0) == 0) return (tree.root() / "dev" / expected).string();
      return expected;  // a setting
    };
    EXPECT_EQ(ChooseSerialPort(1, c.com1Setting, tree.root()), named(c.com1)) << c.name;
    // COM2 takes only the second adapter. With COM1 set and one adapter plugged in, that adapter
    // stays unused and COM2 falls back to ttyS1.
    EXPECT_EQ(ChooseSerialPort(2, c.com2Setting, tree.root()), named(c.com2)) << c.name;
  }
  EXPECT_EQ(ChooseSerialPort(1, nullptr, "/nowhere"), "/nowhere/dev/ttyS0");
}

}  // namespace
}  // namespace vrz
