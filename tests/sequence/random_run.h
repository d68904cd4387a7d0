#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "support/environment_drives.h"
#include "support/headless_front_end.h"
#include "pc/machine.h"
#include "devices/serial_back_ends.h"
#include "sequence/program.h"
#include "support/program_run.h"

namespace vrz::testing {

// Runs the whole program on keys made from arbitrary bytes: characters,
// extended keys, Ins, lock and held-key changes and idle steps, with the
// simulated meter on both ports. Returns the exit status, or -1 when the
// program was still waiting for a key at the end of the script.
inline int RunOnRandomKeys(const uint8_t* data, size_t size, const std::string& argument = "") {
  Machine machine(MakeHeadlessFrontEnd);
  auto& keys = static_cast<HeadlessFrontEnd&>(*machine.frontEnd);
  AttachSerialPorts(machine, "sim", "sim");
  machine.files = std::make_unique<testing::EnvironmentFileSystem>();
  for (size_t i = 0; i < size; ++i) {
    const uint8_t kind = data[i];
    const uint8_t value = i + 1 < size ? data[i + 1] : 13;
    switch (kind % 16) {
      case 0:
        keys.TypeExtended(value);
        ++i;
        break;
      case 1:
        keys.TypeInsert();
        break;
      case 2:
        keys.ToggleShift(value);
        ++i;
        break;
      case 3:
        keys.Idle();
        break;
      case 4:
        keys.Type("\r");
        break;
      default:
        keys.Type(std::string(1, static_cast<char>(value)));
        ++i;
    }
  }
  try {
    return RunProgram(machine, argument.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{argument});
  } catch (const ScriptExhausted&) {
    return -1;
  }
}

}  // namespace vrz::testing
