#include <string>
#include <vector>

#include "devices/recovery_calls.h"
#ifdef _WIN32
#include "devices/windows/windows_recovery_calls.h"
#endif
#include "main/composition.h"
#include "main/credit_file.h"
#include "main/last_words.h"
#include "main/recovery_backup.h"
#include "pc/machine.h"
#include "sequence/program.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  // First: on Windows the console front end's handler, installed after it,
  // runs before it; on POSIX its step comes after the terminal's restore.
  vrz::InstallLastWords();
#ifdef _WIN32
  vrz::WindowsRecoveryCalls recoveryCalls;
  const std::string stateDirectory = vrz::WindowsStateDirectory();
#else
  vrz::PosixRecoveryCalls recoveryCalls;
  const std::string stateDirectory = vrz::StateDirectoryFromEnvironment();
#endif
  const std::string creditLine = vrz::CreditLineFromFile(vrz::CreditFilePath());
  vrz::RecoveryBackup backup(recoveryCalls, stateDirectory, vrz::StartNow());
  backup.TakeInInterruptedVersions();
  vrz::Machine machine(vrz::SelectFrontEnd());
  vrz::AttachBackEnds(machine);
  return vrz::RunProgram(machine, arguments, backup, creditLine);
}
