/*
 * Checks the output file's buffering, the calls it makes to the file system and the way its
 * failures are kept and told. The fixture puts an OutputTextFile on a FaultyFileSystem, which
 * records the calls and fails the chosen ones, while the bytes land in files that the tests read
 * back. A failure stays pending with its place until TakeIoFailure hands over the code, so the
 * place has to be read first. The later tests follow a pending failure through CheckIo to the
 * console line, the end note and the ProgramEnd exception.
 */
#include "data/output_text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/data_fixture.h"
#include "pc/end_notes.h"
#include "pc/program_end.h"
#include "support/faulty_file_system.h"
#include "support/headless_machine.h"

namespace vrz {
namespace {

using Call = FaultyFileSystem::Call;


class OutputTextFileTest : public testing::DriveDirectory {
 protected:
  // Declared before file, which is built on it: members are constructed in this order and
  // destroyed in reverse, so files outlives its user.
  FaultyFileSystem files;
  OutputTextFile file{files};
};

TEST_F(OutputTextFileTest, WritesThroughA128ByteBufferThenSyncsTheFileAndItsFolder) {
  file.Create(OnDrive("essai.RRR"));
  ASSERT_TRUE(file.IsOpen());
  file.Write(std::string(127, 'a'));
  EXPECT_EQ(files.Count(Call::kWrite), 0);
  file.WriteChar('b');  // fills the buffer: written at once
  EXPECT_EQ(files.Count(Call::kWrite), 1);
  EXPECT_EQ(Contents("essai.RRR").size(), 128u);
  file.Write(std::string(300, 'c'));  // two more full blocks, 44 bytes left
  EXPECT_EQ(files.Count(Call::kWrite), 3);
  file.WriteLineEnd();
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.TakeIoFailure(), 0);
  // 127 + 1 + 300 + 2 = 430 bytes: three blocks of 128 go out while writing and the last 46 at
  // Close, hence the fourth write. The order matters: the sync needs the descriptor still open,
  // and the folder comes last, once the file's own content is settled.
  EXPECT_EQ(files.calls, (std::vector<Call>{Call::kCreate, Call::kWrite, Call::kWrite,
                                            Call::kWrite, Call::kWrite, Call::kSync,
                                            Call::kClose, Call::kSyncFolder}));
  EXPECT_EQ(Contents("essai.RRR"),
            std::string(127, 'a') + "b" + std::string(300, 'c') + "\r\n");
}

TEST_F(OutputTextFileTest, ReplacesAnExistingFile) {
  // Far longer than the new text, so old bytes left behind the first four would show in Contents.
  Put("essai.RRR", std::string(5000, 'x'));
  std::string lowerCaseDrive = OnDrive("essai.RRR");
  // Moves a capital to its small letter, as 'T' - 'A' + 'a' gives 't'; the drive must be found in
  // either case.
  lowerCaseDrive[0] = static_cast<char>(lowerCaseDrive[0] - 'A' + 'a');
  file.Create(lowerCaseDrive);
  file.Write("neuf");
  file.Close();
  EXPECT_EQ(file.TakeIoFailure(), 0);
  EXPECT_EQ(Contents("essai.RRR"), "neuf");
}

TEST_F(OutputTextFileTest, ShortWritesAndInterruptionsLoseNothing) {
  files.LimitWrites(7);
  files.Fail(Call::kCreate, 1, HostFailure::kInterrupted);
  files.Fail(Call::kWrite, 2, HostFailure::kInterrupted);
  files.Fail(Call::kSync, 1, HostFailure::kInterrupted);
  files.Fail(Call::kClose, 1, HostFailure::kInterrupted);  // the descriptor is gone all the same
  files.Fail(Call::kSyncFolder, 1, HostFailure::kInterrupted);
  file.Create(OnDrive("essai.RRR"));
  std::string text;
  // The letters repeat every 26 bytes and a write takes at most 7, so a piece lost, doubled or
  // misplaced changes the text.
  for (int i = 0; i < 300; ++i) text += static_cast<char>('A' + i % 26);
  file.Write(text);
  file.Close();
  EXPECT_EQ(file.TakeIoFailure(), 0);
  EXPECT_EQ(Contents("essai.RRR"), text);
  // Two is the interrupted attempt plus one retry, here and for both syncs.
  EXPECT_EQ(files.Count(Call::kCreate), 2);
  EXPECT_EQ(files.Count(Call::kSync), 2);
  EXPECT_EQ(files.Count(Call::kSyncFolder), 2);
}

struct FaultCase {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  Call call;
  // Counted from 1 among calls of the same kind. The test writes 202 bytes: write 1 is the full
  // block, write 2 the 74 bytes left for Close.
  int nth;
  // kNone is not a success here: FullBlockNoProgress pairs it with a write and expects 101, the
  // same code as a full disk.
  HostFailure failure;
  int code;
  IoPlace place;
};

// GoogleTest builds a new fixture for each case, so injected failures and call counts do not carry
// over.
class OutputTextFileFaultTest : public OutputTextFileTest,
                                public ::testing::WithParamInterface<FaultCase> {};

// 200 bytes: one full block written while writing, the rest at close.
TEST_P(OutputTextFileFaultTest, LeavesThePendingFailureAndItsPlace) {
  const FaultCase& c = GetParam();
  files.Fail(c.call, c.nth, c.failure);
  file.Create(OnDrive("essai.RRR"));
  file.Write(std::string(200, 'z'));
  file.WriteLineEnd();
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.PendingPlace(), c.place);
  EXPECT_EQ(file.TakeIoFailure(), c.code);
  // The first take cleared the failure, so the second finds 0.
  EXPECT_EQ(file.TakeIoFailure(), 0);
  // Never more than one descriptor, always released.
  EXPECT_EQ(files.Count(Call::kClose), files.Count(Call::kCreate) - (c.call == Call::kCreate));
}

// The code follows the kind of failure and the place follows the step: kIoError gives 162 at the
// create, the last block, either sync or the close. Whatever fails inside Close is reported as
// kClose, even a write.
INSTANTIATE_TEST_SUITE_P(
    Faults, OutputTextFileFaultTest,
    ::testing::Values(
        FaultCase{"CreateReadOnlyFile", Call::kCreate, 1, HostFailure::kAccessDenied, 5,
                  IoPlace::kCreate},
        FaultCase{"CreateWriteProtected", Call::kCreate, 1, HostFailure::kReadOnly, 150,
                  IoPlace::kCreate},
        FaultCase{"CreateIoError", Call::kCreate, 1, HostFailure::kIoError, 162, IoPlace::kCreate},
        FaultCase{"FullBlockDiskFull", Call::kWrite, 1, HostFailure::kNoSpace, 101,
                  IoPlace::kWrite},
        FaultCase{"FullBlockNoProgress", Call::kWrite, 1, HostFailure::kNone, 101, IoPlace::kWrite},
        FaultCase{"FullBlockDeviceGone", Call::kWrite, 1, HostFailure::kNoDevice, 152,
                  IoPlace::kWrite},
        FaultCase{"LastBlockIoError", Call::kWrite, 2, HostFailure::kIoError, 162, IoPlace::kClose},
        FaultCase{"SyncIoError", Call::kSync, 1, HostFailure::kIoError, 162, IoPlace::kClose},
        FaultCase{"SyncDiskFull", Call::kSync, 1, HostFailure::kNoSpace, 101, IoPlace::kClose},
        FaultCase{"CloseIoError", Call::kClose, 1, HostFailure::kIoError, 162, IoPlace::kClose},
        // The data is on the disk but perhaps not its name: not a file saved.
        FaultCase{"FolderSyncIoError", Call::kSyncFolder, 1, HostFailure::kIoError, 162,
                  IoPlace::kClose},
        FaultCase{"FolderSyncDiskFull", Call::kSyncFolder, 1, HostFailure::kNoSpace, 101,
                  IoPlace::kClose},
        FaultCase{"FolderSyncStickPulled", Call::kSyncFolder, 1, HostFailure::kNoDevice, 152,
                  IoPlace::kClose}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputTextFileTest, DoesNothingWhileAFailureIsPending) {
  files.Fail(Call::kWrite, 1, HostFailure::kNoSpace);
  file.Create(OnDrive("essai.RRR"));
  // Exactly one block, so the buffer fills and the failing write happens here rather than at
  // Close.
  file.Write(std::string(128, 'a'));
  ASSERT_EQ(file.PendingFailure(), 101);
  file.Write(std::string(500, 'b'));
  file.WriteChar('c');
  file.WriteLineEnd();
  file.Close();
  EXPECT_EQ(files.Count(Call::kWrite), 1);
  EXPECT_EQ(files.Count(Call::kSync), 0);
  // Close still releases the descriptor after a failure, but neither writes the rest nor syncs.
  EXPECT_EQ(files.Count(Call::kClose), 1);
  EXPECT_EQ(files.Count(Call::kSyncFolder), 0);
  // A new name does not clear the old failure: Create opens nothing until the 101 has been taken.
  file.Create(OnDrive("autre.RRR"));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.TakeIoFailure(), 101);
}

TEST_F(OutputTextFileTest, AFileNameThatIsADirectoryIsAccessDenied) {
  std::filesystem::create_directory(PathOf("ESSAI.RRR"));
  file.Create(OnDrive("ESSAI.RRR"));
  // No failure is injected here; the code comes from the attempt to create a file where a folder
  // stands.
  EXPECT_EQ(file.TakeIoFailure(), 5);
}

TEST_F(OutputTextFileTest, WritingWithoutAnOpenFileFails) {
  file.Write("x");
  EXPECT_EQ(file.PendingPlace(), IoPlace::kWrite);
  EXPECT_EQ(file.TakeIoFailure(), 103);
  file.Close();
  // The first 103 was already taken, so this one comes from Close itself, which also needs an open
  // file.
  EXPECT_EQ(file.TakeIoFailure(), 103);
}


TEST_F(OutputTextFileTest, TheIoCheckEndsTheProgramOnlyForAFileThatReportsToAConsole) {
  files.Fail(Call::kCreate, 1, HostFailure::kReadOnly);
  file.Create(OnDrive("essai.RRR"));
  file.CheckIo();  // left pending
  EXPECT_EQ(file.PendingFailure(), 150);

  testing::HeadlessMachine pc;
  EndNotes notes;
  OutputTextFile reporting(files, pc.machine.console, notes);
  reporting.Create(OnDrive("essai.RRR"));
  reporting.CheckIo();  // nothing pending
  reporting.Close();
  // The count runs over the whole life of files, which both objects share: create 1 was file's,
  // create 2 the successful essai.RRR, so create 3 is the next line's.
  files.Fail(Call::kCreate, 3, HostFailure::kReadOnly);
  reporting.Create(OnDrive("essai.XLS"));
  // No real status, so a CheckIo that returned without throwing would fail the check below.
  int status = -1;
  try {
    reporting.CheckIo();
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 150);
  EXPECT_EQ(reporting.PendingFailure(), 0);
  EXPECT_EQ(pc.keys.standardOutput, "Runtime error 150 at 0001:0010.\r\n");
  EXPECT_EQ(pc.TrimmedRow(1), "Runtime error 150 at 0001:0010.");
  // The note gives the full host path, not the drive path. The literal is cut after \x82 because
  // the c of "criture" is a hexadecimal digit and would be read as part of the escape.
  EXPECT_EQ(notes.Lines(), std::vector<std::string>{"Erreur 150 : le disque est prot\x82g\x82 en "
                                                    "\x82" "criture (" +
                                                    PathOf("essai.XLS").string() + ")"});
}

TEST(RuntimeErrorReportTest, ThreeDigitsAndTheFailingPlace) {
  EXPECT_EQ(RuntimeErrorReport(3, IoPlace::kCreate), "Runtime error 003 at 0001:0010.");
  EXPECT_EQ(RuntimeErrorReport(101, IoPlace::kWrite), "Runtime error 101 at 0001:0020.");
  EXPECT_EQ(RuntimeErrorReport(162, IoPlace::kClose), "Runtime error 162 at 0001:0030.");
}

TEST(RuntimeErrorNoteTest, TheSameCodeInWordsWithThePath) {
  EXPECT_EQ(RuntimeErrorNote(101, "/media/eleve/CLE/ESSAI.XLS"),
            "Erreur 101 : le disque est plein (/media/eleve/CLE/ESSAI.XLS)");
  // The path comes in as UTF-8 and the note is in CP437: the two bytes C3 A9 become 82, and C3 A8
  // become 8A.
  EXPECT_EQ(RuntimeErrorNote(3, "/media/\xC3\xA9l\xC3\xA8ve/ESSAI.XLS"),
            "Erreur 003 : le lecteur ou le dossier est introuvable (/media/\x82l\x8Ave/ESSAI.XLS)");
  EXPECT_EQ(RuntimeErrorNote(103, ""), "Erreur 103 : le fichier n'est pas ouvert");
}

// A file never created has no path to give: its failure is said without one.
TEST(RuntimeErrorNoteTest, AWriteWithNoFileSaysNoPath) {
  testing::HeadlessMachine pc;
  FaultyFileSystem files;
  EndNotes notes;
  OutputTextFile file(files, pc.machine.console, notes);
  file.Write("x");
  try {
    file.CheckIo();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 103);
  }
  // CheckIo leaves the note before the exception gets out, so it can be read after the catch.
  EXPECT_EQ(notes.Lines(), std::vector<std::string>{"Erreur 103 : le fichier n'est pas ouvert"});
}

}  // namespace
}  // namespace vrz
