// Any keys at any prompt of the whole program, on the headless front end
// with the simulated meter: no crash, no sanitizer report, and every file it
// writes lands in the drive directory (a scratch directory here).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "sequence/random_run.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char scratch[] = "/tmp/vrz-fuzz-program-XXXXXX";
  if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) std::abort();
  setenv("VRZ_DRIVE_A", scratch, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  vrz::testing::RunOnRandomKeys(data, size);
  return 0;
}
