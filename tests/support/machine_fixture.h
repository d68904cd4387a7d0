#pragma once

#include <memory>

#include "support/headless_front_end.h"
#include "pc/machine.h"

namespace vrz::testing {

// A machine with the scripted keyboard and a virtual clock.
inline std::unique_ptr<Machine> MakeHeadlessMachine() {
  return std::make_unique<Machine>(MakeHeadlessFrontEnd);
}

inline HeadlessFrontEnd& Headless(Machine& machine) {
  return static_cast<HeadlessFrontEnd&>(*machine.frontEnd);
}

}  // namespace vrz::testing
