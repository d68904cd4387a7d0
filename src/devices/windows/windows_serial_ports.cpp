/*
 * Hands AttachPorts a factory that makes a Windows serial device from a port's setting, either
 * under the name given or under one looked up later.
 */
#include "devices/windows/windows_serial_ports.h"

#include <memory>

#include "devices/serial_port_assembly.h"
#include "devices/windows/windows_port_search.h"
#include "devices/windows/windows_serial_device.h"

namespace vrz {

void AttachWindowsSerialPorts(Machine& machine, const std::string& com1,
                              const std::string& com2) {
  // The devices hold a reference to this object after the function has returned, so it cannot be
  // an ordinary local.
  static Win32SerialCalls calls;
  AttachPorts(machine, com1, com2,
              [&machine](int number, const std::string& setting,
                         LinkNotice& notice) -> std::unique_ptr<ReconnectingDevice> {
                // The name function copies `number`, since it runs after this call has ended.
                if (setting.empty()) {
                  // Chosen when the port is first opened: the adapter plugged in then.
                  return std::make_unique<WindowsSerialDevice>(
                      [number] { return ChooseWindowsPort(number, ListedSerialPorts()); }, calls,
                      *machine.frontEnd, &notice);
                }
                return std::make_unique<WindowsSerialDevice>(setting, calls, *machine.frontEnd,
                                                             &notice);
              });
}

}  // namespace vrz
