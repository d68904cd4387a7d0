#include <string>
#include <vector>

#include "pc/machine.h"
#include "main/composition.h"
#include "sequence/program.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  vrz::Machine machine(vrz::SelectFrontEnd());
  vrz::AttachBackEnds(machine);
  return vrz::RunProgram(machine, arguments);
}
