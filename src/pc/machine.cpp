#include "pc/machine.h"

namespace vrz {

Machine::Machine(const FrontEndFactory& makeFrontEnd)
    : frontEnd(makeFrontEnd(video, keyboard)),
      console(video, keyboard, *frontEnd),
      graph(video, *frontEnd, console) {
  console.AttachGraphSurface(&graph);
}

Machine::~Machine() = default;

}  // namespace vrz
