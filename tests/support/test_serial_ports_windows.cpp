#include "support/test_serial_ports.h"

#include "devices/windows/windows_serial_ports.h"

namespace vrz::testing {

// Windows has no device tree to search: the ports by their Windows names.
void AttachTestSerialPorts(Machine& machine, const std::string& com1, const std::string& com2) {
  AttachWindowsSerialPorts(machine, com1, com2);
}

}  // namespace vrz::testing
