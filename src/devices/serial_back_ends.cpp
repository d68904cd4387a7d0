/*
 * Passes AttachPorts a maker that builds a SerialDevice on the real system calls. A setting with a
 * path is used as it is, while an empty one becomes a function that asks ChooseSerialPort later.
 */
#include "devices/serial_back_ends.h"

#include "devices/serial_adapters.h"
#include "devices/serial_device.h"
#include "devices/serial_port_assembly.h"
#include "devices/serial_system.h"

namespace vrz {

void AttachSerialPorts(Machine& machine, const std::string& com1, const std::string& com2,
                       const std::filesystem::path& deviceRoot) {
  // Each SerialDevice keeps a reference to this object and lives on in the machine after this call
  // returns, hence the static.
  static PosixSerialSystem system;
  AttachPorts(machine, com1, com2,
              [&machine, deviceRoot](int number, const std::string& setting,
                                     LinkNotice& notice) -> std::unique_ptr<ReconnectingDevice> {
                if (setting.empty()) {
                  // Chosen when the port is first opened: the adapter plugged in then.
                  return std::make_unique<SerialDevice>(
                      [number, deviceRoot] { return ChooseSerialPort(number, nullptr, deviceRoot); },
                      system, *machine.frontEnd, &notice);
                }
                return std::make_unique<SerialDevice>(setting, system, *machine.frontEnd, &notice);
              });
}

}  // namespace vrz
