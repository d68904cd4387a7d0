#include <string>
#include <vector>

#include "main/composition.h"
#include "main/credit_file.h"
#include "main/last_words.h"
#include "main/recovery_backup.h"
#include "main/settings.h"
#include "pc/machine.h"
#include "sequence/program.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  // First: on Windows the console front end's handler, installed after it,
  // runs before it; on POSIX its step comes after the terminal's restore.
  vrz::InstallLastWords();
  const vrz::Settings settings = vrz::SettingsFromEnvironment();
  const std::string creditLine = vrz::CreditLineFromFile(vrz::CreditFilePath());
  vrz::RecoveryBackup backup(vrz::SystemRecoveryCalls(), settings.stateDirectory, vrz::StartNow());
  backup.TakeInInterruptedVersions();
  vrz::Machine machine(vrz::SelectFrontEnd(settings));
  vrz::AttachBackEnds(machine, settings);
  return vrz::RunProgram(machine, arguments, backup, creditLine);
}
