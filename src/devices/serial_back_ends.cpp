#include "devices/serial_back_ends.h"

#include <cstdlib>

#include "pc/link_notice.h"
#include "devices/simulated_meter.h"
#include "devices/serial_device.h"

namespace vrz {
namespace {

class MachineSerialPorts : public PcSerialPorts {
 public:
  explicit MachineSerialPorts(Machine& machine)
      : PcSerialPorts(*machine.frontEnd, machine.console),
        notice(machine.video, *machine.frontEnd) {}
  LinkNotice notice;
};

std::unique_ptr<UartChannel> MakeChannel(Machine& machine, LinkNotice& notice,
                                         const std::string& setting) {
  if (setting != "sim") {
    return std::make_unique<SerialDeviceUart>(setting, *machine.frontEnd, machine.console,
                                              &notice);
  }
  auto meter = std::make_shared<MeterModel>();
  // The meter follows the volumes typed, as the bench's burette would.
  FrontEnd* frontEnd = machine.frontEnd.get();
  auto previous = std::move(machine.console.lineObserver);
  machine.console.lineObserver = [meter, frontEnd, previous](std::string_view line) {
    if (previous) previous(line);
    meter->ObserveLine(line, frontEnd->NowMs());
  };
  return std::make_unique<SimulatedMeterUart>(meter, *machine.frontEnd, machine.console);
}

}  // namespace

std::string SerialPortSetting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

std::unique_ptr<UartBus> MakeSerialPorts(Machine& machine, const std::string& com1,
                                         const std::string& com2) {
  auto ports = std::make_unique<MachineSerialPorts>(machine);
  ports->Attach(uart::kCom1Base, MakeChannel(machine, ports->notice, com1));
  ports->Attach(uart::kCom2Base, MakeChannel(machine, ports->notice, com2));
  return ports;
}

}  // namespace vrz
