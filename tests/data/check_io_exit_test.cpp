// The run-time error report and the exit status, seen from outside: the
// harness program runs as a child and its standard output is read back.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/data_fixture.h"

namespace vrz {
namespace {

// The status stays -1 when the child could not be started or did not exit normally, so a failed
// launch also fails the comparison with the expected status.
struct ChildResult {
  std::string output;
  int status = -1;
};

// The child inherits VRZ_DRIVE_T from the fixture, so "T:" names the same directory in both
// processes. popen hands the command to the shell, which splits the arguments at the spaces;
// standard error is not captured.
ChildResult RunHarness(const std::string& arguments) {
  const char* binaryDir = std::getenv("VRZ_BINARY_DIR");
  const std::string program = std::string(binaryDir ? binaryDir : VRZ_BINARY_DIR) + "/harness_io_failure";
  ChildResult result;
  if (!std::filesystem::exists(program)) {
    ADD_FAILURE() << program << " is not built";
    return result;
  }
  FILE* pipe = popen((program + " " + arguments).c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "popen failed";
    return result;
  }
  char buffer[256];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, count);
  // Comes after fread has drained the pipe, since closing it earlier could cut the child off in
  // the middle of its output.
  const int wait = pclose(pipe);
  result.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return result;
}

class CheckIoExitTest : public testing::DriveDirectory {};

TEST_F(CheckIoExitTest, TheReportGoesToStandardOutputAndTheCodeIsTheExitStatus) {
  std::filesystem::create_symlink("/dev/full", PathOf("FULL.RRR"));
  // The report, then the end note that explains it with the file's path.
  const std::string full = " (" + PathOf("FULL.RRR").string() + ")\n";
  const std::string essai = " (" + PathOf("essai.RRR").string() + ")\n";
  // The address tells the step that failed: 0010 the creation, 0020 a line being written, 0030 the
  // close. FULL.RRR with one point takes 95 + 5 + 37 = 137 bytes and overruns the 128-byte buffer
  // while its lines are written; with no point it takes 100 and fails at the close. The literal is
  // split before "criture" because c is a hexadecimal digit and would join the \x82 escape.
  const struct {
    std::string arguments;
    int status;
    std::string output;
  } cases[] = {
      {"T:ok.RRR 3", 0, ""},
      {"T:FULL.RRR 1", 101,
       "Runtime error 101 at 0001:0020.\r\nErreur 101 : le disque est plein" + full},
      {"T:FULL.RRR 0", 101,
       "Runtime error 101 at 0001:0030.\r\nErreur 101 : le disque est plein" + full},
      {"1:essai.RRR 3", 3,
       "Runtime error 003 at 0001:0010.\r\n"
       "Erreur 003 : le lecteur ou le dossier est introuvable (1:essai.RRR)\n"},
      {"T:essai.RRR 3 sync 1 " + std::to_string(EIO), 162,
       "Runtime error 162 at 0001:0030.\r\nErreur 162 : le disque ne r\x82pond pas correctement" +
           essai},
      {"T:essai.RRR 3 create 1 " + std::to_string(EROFS), 150,
       "Runtime error 150 at 0001:0010.\r\nErreur 150 : le disque est prot\x82g\x82 en \x82"
       "criture" + essai},
      {"T:essai.RRR 30 write 1 " + std::to_string(ENOMEDIUM), 152,
       "Runtime error 152 at 0001:0020.\r\n"
       "Erreur 152 : le lecteur n'est pas pr\x88t (support absent ou retir\x82)" + essai},
  };
  for (const auto& c : cases) {
    const ChildResult result = RunHarness(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_EQ(result.output, c.output) << c.arguments;
  }
  // Left by the first case: 95 bytes of fixed lines and line ends, a 5-byte comment and three
  // value lines of 37 bytes, 216 in all.
  EXPECT_EQ(Contents("ok.RRR").size(), 95u + 5 + 37 * 3);
}

}  // namespace
}  // namespace vrz
