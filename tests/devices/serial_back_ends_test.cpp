// The serial back end on a device tree of the test's own: which device each
// port reaches, found when the port is first opened, and how the device is
// named to the user.
#include "devices/serial_back_ends.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/fake_device_tree.h"
#include "serial/meter_dialogue.h"
#include "serial/port_driver.h"
#include "support/headless_machine.h"
#include "support/pty_pair.h"

namespace vrz {
namespace {

using testing::FakeDeviceTree;
using testing::PtyPair;

// Devices of the tree, each a pseudo-terminal of its own, by a short name.
struct Plugged {
  const char* path;    // under the root
  const char* device;  // "A", "B", "S0", "S1": which pseudo-terminal
};

class SerialBackEndTest : public ::testing::Test {
 protected:
  void Plug(const std::vector<Plugged>& entries) {
    for (const Plugged& entry : entries) {
      tree->Add(entry.path, "->" + devices.at(entry.device)->path());
    }
  }
  void Attach(const std::string& com1, const std::string& com2) {
    machine = testing::MakeHeadlessMachine();
    AttachSerialPorts(*machine, com1, com2, tree->root());
  }
  // Which device hears an identification sent on `port` ("" for none).
  std::string Reached(const std::string& port) {
    InitPort(*machine->uart, port, 9600, 8, 1, 'n');
    Exchange(*machine->uart, port, kIdentifyCommand, 50);  // no one answers
    std::string reached;
    for (auto& [name, device] : devices) {
      if (device->Receive(4, 20) == kIdentifyCommand) reached += name;
    }
    return reached;
  }
  std::string Name(uint16_t base) { return machine->portDescriptions->DeviceName(base); }
  std::string Under(const std::string& relative) { return (tree->root() / relative).string(); }
  void SetUp() override {
    for (const char* name : {"A", "B", "S0", "S1"}) devices[name] = std::make_unique<PtyPair>();
  }

  std::unique_ptr<FakeDeviceTree> tree = std::make_unique<FakeDeviceTree>(
      std::initializer_list<testing::TreeEntry>{});
  std::map<std::string, std::unique_ptr<PtyPair>> devices;
  std::unique_ptr<Machine> machine;
};

TEST_F(SerialBackEndTest, EachPortReachesTheAdapterOfItsRankElseItsBuiltInPort) {
  struct Case {
    const char* name;
    std::vector<Plugged> atStart;
    std::vector<Plugged> plugged;  // after the start, before the port is opened
    std::string com1Setting, com2Setting;
    std::string com1, com2;                // the devices reached
    std::string com1Name, com2Name;        // as the user is told (under the root)
  };
  const std::vector<Plugged> builtIn = {{"dev/ttyS0", "S0"}, {"dev/ttyS1", "S1"}};
  const Case cases[] = {
      {"no adapter: the built-in ports", builtIn, {}, "", "", "S0", "S1", "dev/ttyS0",
       "dev/ttyS1"},
      {"by-id names in order", builtIn,
       {{"dev/ttyUSB0", "B"},
        {"dev/ttyUSB1", "A"},
        {"dev/serial/by-id/usb-Prolific-port0", "B"},
        {"dev/serial/by-id/usb-FTDI-port0", "A"}},
       "", "", "A", "B", "dev/serial/by-id/usb-FTDI-port0", "dev/serial/by-id/usb-Prolific-port0"},
      {"no by-id: ttyUSB then ttyACM", builtIn, {{"dev/ttyACM0", "B"}, {"dev/ttyUSB3", "A"}}, "",
       "", "A", "B", "dev/ttyUSB3", "dev/ttyACM0"},
      {"one adapter plugged after the start is COM1", builtIn,
       {{"dev/serial/by-id/usb-FTDI-port0", "A"}}, "", "", "A", "S1",
       "dev/serial/by-id/usb-FTDI-port0", "dev/ttyS1"},
      {"a setting wins; the other port keeps its rank", builtIn,
       {{"dev/serial/by-id/usb-1", "A"}, {"dev/serial/by-id/usb-2", "B"}}, "dev/ttyS1", "", "S1",
       "B", "dev/ttyS1", "dev/serial/by-id/usb-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine.reset();
    tree = std::make_unique<FakeDeviceTree>(std::initializer_list<testing::TreeEntry>{});
    Plug(c.atStart);
    const auto setting = [&](const std::string& value) {
      return value.empty() ? value : Under(value);
    };
    Attach(setting(c.com1Setting), setting(c.com2Setting));
    Plug(c.plugged);
    EXPECT_EQ(Reached("COM1"), c.com1);
    EXPECT_EQ(Reached("COM2"), c.com2);
    EXPECT_EQ(Name(uart::kCom1Base), Under(c.com1Name));
    EXPECT_EQ(Name(uart::kCom2Base), Under(c.com2Name));
  }
}

TEST_F(SerialBackEndTest, TheDeviceChosenStaysForTheRun) {
  Plug({{"dev/serial/by-id/usb-B", "B"}});
  Attach("", "sim");
  EXPECT_EQ(Reached("COM1"), "B");
  // An adapter that sorts first, plugged in later, is not taken instead.
  Plug({{"dev/serial/by-id/usb-A", "A"}});
  EXPECT_EQ(Reached("COM1"), "B");
  EXPECT_EQ(Name(uart::kCom1Base), Under("dev/serial/by-id/usb-B"));
}

TEST_F(SerialBackEndTest, TheSimulatedMeterAndAMissingPortAreNamed) {
  Attach("", "sim");
  EXPECT_EQ(Name(uart::kCom2Base), "le pH-m\x8Atre simul\x82");
  EXPECT_EQ(PortProblem(machine->portDescriptions.get(), "COM2"), "");
  // No adapter and no built-in port in the tree.
  EXPECT_EQ(PortProblem(machine->portDescriptions.get(), "COM1"),
            "Impossible d'ouvrir " + Under("dev/ttyS0") +
                " : ce port n'existe pas (adaptateur d\x82" "branch\x82 ?)");
}

}  // namespace
}  // namespace vrz
