// Saves a titration as the REGRESSI file the way the save dialogue does, on
// the headless front end, and ends through the I/O check. Standard output
// gets what the program wrote there, then the end notes, one a line; the
// exit status is the program's.
//
//   harness_io_failure DRIVEPATH COUNT [CALL NTH ERRNO]
//
// CALL is create, write, sync, close or syncfolder: its NTH call fails with
// ERRNO.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "data/export_files.h"
#include "devices/posix_failures.h"
#include "support/faulty_file_system.h"
#include "support/headless_front_end.h"
#include "pc/machine.h"
#include "pc/program_end.h"

int main(int argc, char** argv) {
  using vrz::FaultyFileSystem;
  if (argc != 3 && argc != 6) {
    std::fprintf(stderr, "usage: %s DRIVEPATH COUNT [CALL NTH ERRNO]\n", argv[0]);
    return 2;
  }
  vrz::Machine machine(vrz::MakeHeadlessFrontEnd);
  auto files = std::make_unique<FaultyFileSystem>();
  if (argc == 6) {
    const std::string call = argv[3];
    const FaultyFileSystem::Call kind = call == "create" ? FaultyFileSystem::Call::kCreate
                                        : call == "write"  ? FaultyFileSystem::Call::kWrite
                                        : call == "sync"   ? FaultyFileSystem::Call::kSync
                                        : call == "syncfolder" ? FaultyFileSystem::Call::kSyncFolder
                                                           : FaultyFileSystem::Call::kClose;
    files->Fail(kind, std::atoi(argv[4]), vrz::HostFailureForErrno(std::atoi(argv[5])));
  }
  machine.files = std::move(files);

  vrz::MeasurementTable table;
  for (int i = 1; i <= vrz::MeasurementTable::kCapacity; ++i) table[i] = {0.5 * i, 7};
  int status = 0;
  vrz::EndNotes notes;
  try {
    machine.console.Start();
    vrz::OutputTextFile file(*machine.files, machine.console, notes);
    file.Create(argv[1]);
    file.CheckIo();
    vrz::WriteRegressiFile(file, "essai", table, static_cast<int16_t>(std::atoi(argv[2])));
  } catch (const vrz::ProgramEnd& end) {
    status = end.status;
  }
  machine.frontEnd->ProgramEnded(status, notes);
  const auto& frontEnd = static_cast<vrz::HeadlessFrontEnd&>(*machine.frontEnd);
  std::string out = frontEnd.standardOutput;
  for (const std::string& line : frontEnd.endNotes) out += line + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return status;
}
