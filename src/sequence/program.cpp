#include "sequence/program.h"

#include "pc/program_end.h"

namespace vrz {

void EndProgram(Machine& machine) {
  machine.frontEnd->Flush();
  throw ProgramEnd{0};
}

void ReadOption(Machine& machine, RunState& run, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return;
  // Only the second character of the first argument counts.
  const std::string& option = arguments.front();
  if (option.size() >= 2 && (option[1] == 'R' || option[1] == 'r')) {
    run.RegressiOnly = true;
    return;
  }
  Console& console = machine.console;
  console.WriteLine("Option incorrecte :");
  console.WriteLine("VRZ /R");
  EndProgram(machine);
}

void ShowTitleScreen(Machine& machine, const RunState& run) {
  Console& console = machine.console;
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
    console.MoveCursor(line.column, line.row);
    console.SetTextColour(line.colour);
    console.WriteLine(line.text);
  }
}

int RunProgram(Machine& machine, const std::vector<std::string>& arguments) {
  int status = 0;
  try {
    RunState run;
    machine.console.Start();
    run.RegressiOnly = false;
    if (machine.graph.RegisterDisplayDriver() < 0) {
      machine.console.WriteLine("Probl\x8Ame du driver graphique");
      EndProgram(machine);
    }
    ReadOption(machine, run, arguments);
    ShowTitleScreen(machine, run);
    RunLinkSetup(machine, run);
    DrawAcquisitionScreen(machine, run);
    RunMeasurementLoop(machine, run);
    RunSaveDialogue(machine, run);
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  machine.frontEnd->ProgramEnded(status);
  return status;
}

}  // namespace vrz
