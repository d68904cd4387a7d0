#include "platform/select_front_end.h"

#include <cstdlib>
#include <string_view>

#include "platform/headless_front_end.h"
#include "platform/serial_back_ends.h"

namespace vrz {

Machine::FrontEndFactory SelectFrontEnd() {
  return [](Video& video, KeyboardData& keyboard) -> std::unique_ptr<FrontEnd> {
    return std::make_unique<HeadlessFrontEnd>(video, keyboard);
  };
}

void AttachBackEnds(Machine& machine) {
  machine.files = std::make_unique<PosixFileSystem>();
  machine.uart = MakeSerialPorts(machine, SerialPortSetting("VRZ_COM1", "/dev/ttyS0"),
                                 SerialPortSetting("VRZ_COM2", "/dev/ttyS1"));
}

}  // namespace vrz
