#include "pc/machine.h"

namespace vrz {

Machine::Machine(const FrontEndFactory& makeFrontEnd)
    : frontEnd(makeFrontEnd(video, keyboard)),
      console(video, keyboard, *frontEnd),
      graph(video, *frontEnd, [this](std::string_view line) { console.WriteLine(line); }) {
  console.AttachEchoSurface(&graph);
}

Machine::~Machine() = default;

}  // namespace vrz
