// The program's choice of front end, run as the user runs it.

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
  int status = -1;
  std::string output;  // standard output and standard error together
};

ProgramRun RunVrz(const std::string& environment) {
  const std::string command = "env " + environment + " " VRZ_BINARY_DIR "/vrz </dev/null 2>&1";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[256];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, got);
  const int wait = ::pclose(pipe);
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
  return run;
}

TEST(FrontEndChoice, AnUnknownDisplaySettingIsRefusedInFrenchBeforeAnythingShows) {
  // "headless" was once offered to users; it names nothing the program can show.
  for (const char* setting : {"headless", "fenetre", "x"}) {
    const ProgramRun run = RunVrz(std::string("VRZ_DISPLAY=") + setting);
    EXPECT_EQ(run.status, 1) << setting << "\n" << run.output;
    EXPECT_NE(run.output.find("VRZ_DISPLAY=" + std::string(setting) + " n'est pas reconnu"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("terminate"), std::string::npos) << run.output;
  }
}

}  // namespace
