#include "devices/serial_back_ends.h"

#include <map>

#include "devices/serial_adapters.h"
#include "devices/serial_device.h"
#include "devices/serial_system.h"
#include "devices/simulated_meter.h"
#include "pc/link_notice.h"

namespace vrz {
namespace {

// The bus, with the notice its devices show.
class MachineSerialPorts : public PcSerialPorts {
 public:
  explicit MachineSerialPorts(Machine& machine)
      : PcSerialPorts(*machine.frontEnd, machine.console),
        notice(machine.video, *machine.frontEnd) {}
  LinkNotice notice;
};

// Which device stands behind each port and why it cannot be opened, asked
// of the devices; a port missing from `devices` has the simulated meter.
class DevicePortDescriptions : public PortDescriptions {
 public:
  std::map<uint16_t, SerialDevice*> devices;
  std::string OpenProblem(uint16_t base) override {
    const auto found = devices.find(base);
    return found != devices.end() ? found->second->OpenProblem() : std::string();
  }
  std::string DeviceName(uint16_t base) override {
    const auto found = devices.find(base);
    return found != devices.end() ? found->second->path() : std::string(kSimulatedMeterName);
  }
};

std::unique_ptr<SerialLink> MakeLink(Machine& machine, LinkNotice& notice, int number,
                                     const std::string& setting,
                                     const std::filesystem::path& deviceRoot,
                                     SerialDevice*& device) {
  device = nullptr;
  if (setting != "sim") {
    static PosixSerialSystem system;
    std::unique_ptr<SerialDevice> link;
    if (setting.empty()) {
      link = std::make_unique<SerialDevice>(
          [number, deviceRoot] { return ChooseSerialPort(number, nullptr, deviceRoot); }, system,
          *machine.frontEnd, &notice);
    } else {
      link = std::make_unique<SerialDevice>(setting, system, *machine.frontEnd, &notice);
    }
    device = link.get();
    return link;
  }
  return MakeSimulatedMeterLink(machine);
}

}  // namespace

void AttachSerialPorts(Machine& machine, const std::string& com1, const std::string& com2,
                       const std::filesystem::path& deviceRoot) {
  auto ports = std::make_unique<MachineSerialPorts>(machine);
  auto descriptions = std::make_unique<DevicePortDescriptions>();
  struct Port {
    uint16_t base;
    int number;
    const std::string& setting;
  };
  for (const Port& port : {Port{uart::kCom1Base, 1, com1}, Port{uart::kCom2Base, 2, com2}}) {
    SerialDevice* device = nullptr;
    ports->Attach(port.base,
                  MakeLink(machine, ports->notice, port.number, port.setting, deviceRoot, device));
    if (device != nullptr) descriptions->devices[port.base] = device;
  }
  machine.uart = std::move(ports);
  machine.portDescriptions = std::move(descriptions);
}

}  // namespace vrz
