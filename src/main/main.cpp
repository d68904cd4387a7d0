#include <string>
#include <vector>

#include "devices/recovery_calls.h"
#include "main/composition.h"
#include "main/last_words.h"
#include "main/recovery_backup.h"
#include "pc/machine.h"
#include "sequence/program.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  // Before the front end, whose own signal handlers hand on to these.
  vrz::InstallLastWords();
  vrz::PosixRecoveryCalls recoveryCalls;
  vrz::RecoveryBackup backup(recoveryCalls, vrz::StateDirectoryFromEnvironment(),
                             vrz::StartNow());
  vrz::Machine machine(vrz::SelectFrontEnd());
  vrz::AttachBackEnds(machine);
  return vrz::RunProgram(machine, arguments, backup);
}
