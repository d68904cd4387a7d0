/*
 * Fills the machine's two ports in one pass, attaching either a simulated meter or a device from
 * the maker. Ownership of the devices goes to the ports object, while the descriptions keep plain
 * pointers to the same devices for later questions.
 */
#include "devices/serial_port_assembly.h"

#include <map>

#include "devices/simulated_meter.h"

namespace vrz {
namespace {

// Which device stands behind each port and why it cannot be opened, asked
// of the devices; a port missing from `devices` has the simulated meter.
class DevicePortDescriptions : public PortDescriptions {
 public:
  // Not owned: the devices belong to the PcSerialPorts in machine.uart, so these pointers hold
  // only as long as it does.
  std::map<uint16_t, ReconnectingDevice*> devices;
  std::string OpenProblem(uint16_t base) override {
    const auto found = devices.find(base);
    return found != devices.end() ? found->second->OpenProblem() : std::string();
  }
  std::string DeviceName(uint16_t base) override {
    const auto found = devices.find(base);
    return found != devices.end() ? found->second->DeviceName()
                                  : std::string(kSimulatedMeterName);
  }
};

}  // namespace

void AttachPorts(Machine& machine, const std::string& com1, const std::string& com2,
                 const SerialDeviceMaker& makeDevice) {
  auto ports = std::make_unique<PcSerialPorts>(*machine.frontEnd, machine.console);
  auto descriptions = std::make_unique<DevicePortDescriptions>();
  struct Port {
    uint16_t base;
    int number;
    // A reference to the caller's string, valid since the array is used only within this call.
    const std::string& setting;
  };
  for (const Port& port : {Port{uart::kCom1Base, 1, com1}, Port{uart::kCom2Base, 2, com2}}) {
    if (port.setting == "sim") {
      ports->Attach(port.base, MakeSimulatedMeterLink(machine));
      continue;
    }
    std::unique_ptr<ReconnectingDevice> device =
        makeDevice(port.number, port.setting, machine.linkNotice);
    // Must come before the move below, after which device.get() would be null.
    descriptions->devices[port.base] = device.get();
    ports->Attach(port.base, std::move(device));
  }
  machine.uart = std::move(ports);
  machine.portDescriptions = std::move(descriptions);
}

}  // namespace vrz
