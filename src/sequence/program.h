#pragma once

#include <string>
#include <vector>

#include "pc/machine.h"
#include "sequence/run_state.h"

namespace vrz {

// Runs the program from its start to its end on this machine: the option,
// the title screen and the four stages. Returns the exit status.
int RunProgram(Machine& machine, const std::vector<std::string>& arguments);

// The one exit path of every end the program decides: pending output shown,
// screen left as it is, status 0.
[[noreturn]] void EndProgram(Machine& machine);

// The stages, in the order they run.
void RunLinkSetup(Machine& machine, RunState& run);
void DrawAcquisitionScreen(Machine& machine, RunState& run);
void RunMeasurementLoop(Machine& machine, RunState& run);
[[noreturn]] void RunSaveDialogue(Machine& machine, RunState& run);

// The option and the title, apart so that tests can reach them.
void ReadOption(Machine& machine, RunState& run, const std::vector<std::string>& arguments);
void ShowTitleScreen(Machine& machine, const RunState& run);

}  // namespace vrz
