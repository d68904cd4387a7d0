// vrz-courbe: reads titrations saved by vrz (.RRR, .XLS or recovery files),
// gives each one's equivalence points, pKa values and concentration, and
// writes its table as a CSV for the user's spreadsheet and its curve as PNG
// and SVG for a lab report; for a whole class, also one table of results
// and one picture with every curve.
#include <string>
#include <vector>

#include "vrz-courbe/file_io.h"
#include "vrz-courbe/run.h"

int main(int argc, char** argv) {
  vrz::courbe::ToolConsole console;
  return vrz::courbe::RunCourbe(vrz::courbe::ProgramArguments(argc, argv));
}
