#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pc/console.h"
#include "pc/end_notes.h"
#include "pc/file_system.h"
#include "pc/graph_surface.h"
#include "pc/keyboard_data.h"
#include "pc/machine.h"
#include "pc/serial_link.h"
#include "pc/uart.h"
#include "sequence/run_state.h"
#include "sequence/titration_backup.h"

namespace vrz {

// The graph screen's credit line: who to ask about the program. Drawn at
// size 2 from x 20, so at most 38 characters fit.
inline constexpr size_t kCreditLineWidth = 38;
inline constexpr std::string_view kDefaultCreditLine = "VRZ 1.0 - aide : LISEZMOI";
// The line a school's credit file gives, in CP437: its first line (UTF-8,
// a leading byte-order mark skipped, a tab as a space, blanks at both ends
// dropped), cut to kCreditLineWidth characters, with "?" for a character
// CP437 lacks and for a byte that is not UTF-8. The default line when the
// text gives none: empty, a blank first line, or binary (a NUL or another
// control byte anywhere in it).
std::string CreditLineFromText(std::string_view text);

// Runs the program from its start to its end on this machine: the option,
// the title screen and the four stages, each given the machine's parts it
// uses. Whatever way it ends, the front end gets the status and the end
// notes gathered so far. Returns the exit status. `creditLine` (CP437) is the
// graph screen's last line.
int RunProgram(Machine& machine, const std::vector<std::string>& arguments,
               TitrationBackup& backup, std::string_view creditLine = kDefaultCreditLine);

// The one exit path of every end the program decides: pending output shown,
// screen left as it is, status 0.
[[noreturn]] void EndProgram(Console& console);

// The stages, in the order they run. The two that talk to the meter get the
// serial ports and what tells which device stands behind them; the link
// set-up also learns there what keeps a port from working, and the
// measurement loop gets the link notice, where it says how the meter answers.
void RunLinkSetup(Console& console, KeyboardData& keyboard, UartBus& serial,
                  PortDescriptions* ports, RunState& run);
void DrawAcquisitionScreen(Console& console, GraphSurface& graph, std::string_view creditLine);
void RunMeasurementLoop(Console& console, GraphSurface& graph, UartBus& serial,
                        PortDescriptions* ports, LinkNotice* notice, TitrationBackup& backup,
                        RunState& run);
// Each file written, and a failure that ends the run, go into `notes`.
[[noreturn]] void RunSaveDialogue(Console& console, KeyboardData& keyboard, GraphSurface& graph,
                                  FileSystem& files, TitrationBackup& backup, RunState& run,
                                  EndNotes& notes);

// The option and the title, apart so that tests can reach them.
void ReadOption(Console& console, RunState& run, const std::vector<std::string>& arguments);
void ShowTitleScreen(Console& console, const RunState& run);

}  // namespace vrz
