#include "devices/windows/windows_serial_ports.h"

#include <map>
#include <memory>

#include "devices/serial_back_ends.h"
#include "devices/simulated_meter.h"
#include "devices/windows/windows_serial_device.h"
#include "pc/link_notice.h"

namespace vrz {
namespace {

class MachineSerialPorts : public PcSerialPorts {
 public:
  explicit MachineSerialPorts(Machine& machine)
      : PcSerialPorts(*machine.frontEnd, machine.console),
        notice(machine.video, *machine.frontEnd) {}
  LinkNotice notice;
};

// A port missing from `devices` has the simulated meter.
class WindowsPortDescriptions : public PortDescriptions {
 public:
  std::map<uint16_t, WindowsSerialDevice*> devices;
  std::string OpenProblem(uint16_t base) override {
    const auto found = devices.find(base);
    return found != devices.end() ? found->second->OpenProblem() : std::string();
  }
  std::string DeviceName(uint16_t base) override {
    const auto found = devices.find(base);
    return found != devices.end() ? found->second->name() : std::string(kSimulatedMeterName);
  }
};

}  // namespace

void AttachWindowsSerialPorts(Machine& machine, const std::string& com1,
                              const std::string& com2) {
  static Win32SerialCalls calls;
  auto ports = std::make_unique<MachineSerialPorts>(machine);
  auto descriptions = std::make_unique<WindowsPortDescriptions>();
  struct Port {
    uint16_t base;
    const char* name;
    const std::string& setting;
  };
  for (const Port& port : {Port{uart::kCom1Base, "COM1", com1}, Port{uart::kCom2Base, "COM2", com2}}) {
    if (port.setting == "sim") {
      ports->Attach(port.base, MakeSimulatedMeterLink(machine));
      continue;
    }
    auto device = std::make_unique<WindowsSerialDevice>(
        port.setting.empty() ? std::string(port.name) : port.setting, calls, *machine.frontEnd,
        &ports->notice);
    descriptions->devices[port.base] = device.get();
    ports->Attach(port.base, std::move(device));
  }
  machine.uart = std::move(ports);
  machine.portDescriptions = std::move(descriptions);
}

// The ports as the Linux build attaches them, for what is written for both
// (the tests of the simulated meter): Windows has no device tree to search.
void AttachSerialPorts(Machine& machine, const std::string& com1, const std::string& com2,
                       const std::filesystem::path& /*deviceRoot*/) {
  AttachWindowsSerialPorts(machine, com1, com2);
}

}  // namespace vrz
