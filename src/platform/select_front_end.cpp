#include "platform/select_front_end.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/headless_front_end.h"
#include "platform/serial_back_ends.h"
#include "platform/terminal/terminal_front_end.h"

namespace vrz {

Machine::FrontEndFactory SelectFrontEnd() {
  const char* setting = std::getenv("VRZ_DISPLAY");
  const std::string_view display = setting != nullptr ? setting : "";
  if (display == "headless") {
    return [](Video& video, KeyboardData& keyboard) -> std::unique_ptr<FrontEnd> {
      return std::make_unique<HeadlessFrontEnd>(video, keyboard);
    };
  }
  const bool onTerminal = ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
  if (display == "window" || (display != "terminal" && !onTerminal)) {
    // The desktop window front end (MakeWindowFrontEnd) is chosen here. Until
    // it exists, the terminal front end serves on whatever standard input and
    // output are: the screen as ECMA-48 text, keys from the input, its end a
    // break.
  }
  return [](Video& video, KeyboardData& keyboard) -> std::unique_ptr<FrontEnd> {
    return std::make_unique<TerminalFrontEnd>(video, keyboard);
  };
}

void AttachBackEnds(Machine& machine) {
  machine.files = std::make_unique<PosixFileSystem>();
  machine.uart = MakeSerialPorts(machine, SerialPortSetting("VRZ_COM1", "/dev/ttyS0"),
                                 SerialPortSetting("VRZ_COM2", "/dev/ttyS1"));
}

}  // namespace vrz
