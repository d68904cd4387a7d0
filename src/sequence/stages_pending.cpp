#include "sequence/program.h"

// The stages still to be written: each returns at once, and the save
// dialogue ends the program as it will.
namespace vrz {

void RunLinkSetup(Machine&, RunState&) {}
void DrawAcquisitionScreen(Machine&, RunState&) {}
void RunMeasurementLoop(Machine&, RunState&) {}
void RunSaveDialogue(Machine& machine, RunState&) { EndProgram(machine); }

}  // namespace vrz
