#include "pc/machine.h"

namespace vrz {

Machine::Machine(const FrontEndFactory& makeFrontEnd)
    : frontEnd(makeFrontEnd(video, keyboard)),
      console(video, keyboard, *frontEnd),
      graph(video, *frontEnd, [this](std::string_view line) { console.WriteLine(line); }),
      linkNotice(video, *frontEnd) {
  console.AttachEchoSurface(&graph);
  // Until the composition root plugs devices in, both ports are there with
  // nothing on their lines, as on a PC with no cable.
  uart = std::make_unique<PcSerialPorts>(*frontEnd, console);
}

Machine::~Machine() = default;

}  // namespace vrz
