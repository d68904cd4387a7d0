/*
 * Forwards both port names unchanged to the AttachSerialPorts of the devices code.
 */
#include "support/test_serial_ports.h"

#include "devices/serial_back_ends.h"

namespace vrz::testing {

void AttachTestSerialPorts(Machine& machine, const std::string& com1, const std::string& com2) {
  AttachSerialPorts(machine, com1, com2);
}

}  // namespace vrz::testing
