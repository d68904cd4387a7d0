/*
 * Runs the stages in order, from the option check to the save dialogue, passing one RunState
 * through them. A stage ends the program early by throwing ProgramEnd, caught in one place, so
 * planned ends and a full run share the same closing steps.
 */
#include "sequence/program.h"

#include "pc/program_end.h"

namespace vrz {

// Does not return. The flush comes before the throw so that the last message is sent to the
// display; the status is 0 even after an error message.
void EndProgram(Console& console) {
  console.frontEnd().Flush();
  throw ProgramEnd{0};
}

void ReadOption(Console& console, RunState& run, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return;
  // Only the second character of the first argument counts.
  const std::string& option = arguments.front();
  // "/R", "-r" and "xRay" are all accepted; "R" alone is too short. The size test must come first,
  // as it guards option[1].
  if (option.size() >= 2 && (option[1] == 'R' || option[1] == 'r')) {
    run.RegressiOnly = true;
    return;
  }
  console.WriteLine("Option incorrecte :");
  console.WriteLine("VRZ /R");
  EndProgram(console);
}

void ShowTitleScreen(Console& console, const RunState& run) {
  console.ClearScreen();
  struct TitleLine {
    int row, column, colour;
    const char* text;
  };
  const TitleLine lines[] = {
      {1, 1, 14, ""},
      {2, 1, 14, "     RECUPERATION DES DONNEES sur sortie s\x82rie PH-METRE TACUSSEL"},
      {3, 1, 14, "                               PHM 210 "},
      {5, 10, 13,
       run.RegressiOnly ? "           pour traitement avec REGRESSI"
                        : "      pour traitement avec REGRESSI ou Tableur"},
      {6, 29, 15, "Version 05/00"},
      {7, 17, 15, "         Auteur : ZOLBERANT"},
  };
  for (const TitleLine& line : lines) {
    // The table lists row before column, while MoveCursor takes the column first.
    console.MoveCursor(line.column, line.row);
    console.SetTextColour(line.colour);
    console.WriteLine(line.text);
  }
}

int RunProgram(Machine& machine, const std::vector<std::string>& arguments,
               TitrationBackup& backup, std::string_view creditLine) {
  int status = 0;
  EndNotes notes(machine.curveCommand);  // outlives every end, planned or not
  // Just ProgramEnd is caught: another exception would leave without the closing calls below.
  try {
    Console& console = machine.console;
    GraphSurface& graph = machine.graph;
    RunState run;
    console.Start();
    run.RegressiOnly = false;
    if (graph.RegisterDisplayDriver() < 0) {
      console.WriteLine("Probl\x8Ame du driver graphique");
      EndProgram(console);
    }
    ReadOption(console, run, arguments);
    ShowTitleScreen(console, run);
    // Must precede the measurement loop, which builds its readings from the port name stored here.
    RunLinkSetup(console, machine.keyboard, *machine.uart, machine.portDescriptions.get(), run);
    DrawAcquisitionScreen(console, graph, creditLine);
    RunMeasurementLoop(console, graph, *machine.uart, machine.portDescriptions.get(),
                       &machine.linkNotice, backup, run);
    RunSaveDialogue(console, machine.keyboard, graph, *machine.files, backup, run, notes);
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  // Comes before ProgramEnded, which receives the same notes.
  backup.TellAtEnd(notes);
  machine.frontEnd->ProgramEnded(status, notes);
  return status;
}

}  // namespace vrz
