#include "devices/serial_back_ends.h"

#include <cstdlib>
#include <map>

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

// Why a device cannot be opened, asked of the devices behind the ports.
class DevicePortDescriptions : public PortDescriptions {
 public:
  std::map<uint16_t, SerialDevice*> devices;
  std::string OpenProblem(uint16_t base) override {
    const auto found = devices.find(base);
    return found != devices.end() ? found->second->OpenProblem() : std::string();
  }
};

std::unique_ptr<SerialLink> MakeLink(Machine& machine, LinkNotice& notice,
                                     const std::string& setting, SerialDevice*& device) {
  device = nullptr;
  if (setting != "sim") {
    static PosixSerialSystem system;
    auto link = std::make_unique<SerialDevice>(setting, system, *machine.frontEnd, &notice);
    device = link.get();
    return link;
  }
  auto meter = std::make_shared<MeterModel>();
  // The meter follows the volumes typed, as the bench's burette would.
  FrontEnd* frontEnd = machine.frontEnd.get();
  auto previous = std::move(machine.console.lineObserver);
  machine.console.lineObserver = [meter, frontEnd, previous](std::string_view line) {
    if (previous) previous(line);
    meter->ObserveLine(line, frontEnd->NowMs());
  };
  return std::make_unique<SimulatedMeterLink>(meter, *machine.frontEnd);
}

}  // namespace

std::string SerialPortSetting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

void AttachSerialPorts(Machine& machine, const std::string& com1, const std::string& com2) {
  auto ports = std::make_unique<MachineSerialPorts>(machine);
  auto descriptions = std::make_unique<DevicePortDescriptions>();
  for (const auto& [base, setting] : {std::pair{uart::kCom1Base, &com1},
                                      std::pair{uart::kCom2Base, &com2}}) {
    SerialDevice* device = nullptr;
    ports->Attach(base, MakeLink(machine, ports->notice, *setting, device));
    if (device != nullptr) descriptions->devices[base] = device;
  }
  machine.uart = std::move(ports);
  machine.portDescriptions = std::move(descriptions);
}

}  // namespace vrz
