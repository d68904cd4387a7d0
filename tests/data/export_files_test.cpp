/*
 * Writes the REGRESSI and spreadsheet files into a real temporary directory and compares them byte
 * for byte, reads REGRESSI files back, and makes chosen file calls fail. Most cases go through
 * Save, which creates the file, checks the creation and runs one of the two writers; the writer
 * also closes the file, so the contents can be read as soon as Save returns. The table, the
 * fault-injecting file system, the console and the end notes belong to the fixture and carry over
 * from one Save to the next within a test. With a console and notes a failure ends the program
 * through ProgramEnd; without them it stays pending for the caller to take.
 */
#include "data/export_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/data_fixture.h"
#include "support/faulty_file_system.h"
#include "pc/end_notes.h"
#include "pc/program_end.h"
#include "support/headless_machine.h"

namespace vrz {
namespace {

using Call = FaultyFileSystem::Call;

// Turns pairs of hexadecimal digits into bytes, with spaces and commas allowed between pairs but
// not inside one. A pair moves i by two, once in the body and once in the loop header: in "0D 0A"
// the pairs are read at 0 and 3 and the space at 2 is skipped. A lone last digit is dropped, and
// std::stoi throws on a pair that does not begin with a digit.
std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); ++i) {
    if (hex[i] == ' ' || hex[i] == ',') continue;
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    ++i;
  }
  return bytes;
}

class ExportFilesTest : public testing::DriveDirectory {
 protected:
  // The base SetUp comes first because it makes the directory and drive T. Points are numbered
  // from 1, so this is the whole titration for a count of 1.
  void SetUp() override {
    DriveDirectory::SetUp();
    table[1] = {12.5, 7.02};
  }

  // Writes one of the files as the save dialogue writes the spreadsheet
  // file; returns the exit status if the I/O check ended the program, -1
  // otherwise.
  template <typename WriteFile>
  int Save(const std::string& drivePath, WriteFile write, const std::string& comment,
           int16_t count) {
    // The file object is local, so it is gone before the caller looks at the directory, also when
    // the program end was thrown.
    OutputTextFile file(files, vm.machine.console, notes);
    file.Create(drivePath);
    try {
      // Create leaves its failure pending; this check turns it into a ProgramEnd, and so it has to
      // stand inside the try, before anything is written.
      file.CheckIo();
      write(file, comment, table, count);
    } catch (const ProgramEnd& end) {
      return end.status;
    }
    return -1;
  }

  // Wrapping the writers in objects lets Save deduce its WriteFile parameter and call either one
  // with the same four arguments.
  static constexpr auto kRegressi = [](auto&&... arguments) { WriteRegressiFile(arguments...); };
  static constexpr auto kSpreadsheet = [](auto&&... arguments) {
    WriteSpreadsheetFile(arguments...);
  };

  testing::HeadlessMachine vm;
  EndNotes notes;
  // Counts the calls of each kind over the whole test, not per file: the second Save of a test
  // makes creation number 2.
  FaultyFileSystem files;
  MeasurementTable table;
};

// The header is spelled in hexadecimal, one group per line of the file, to pin the CP437 accents
// (82, 8A) and the CR LF ends. A value line is 17 characters, a space, 17 characters and CR LF, 37
// bytes; the total is 95 + 5 + 37 = 137.
TEST_F(ExportFilesTest, RegressiFileOfOnePointIsTheseBytes) {
  ASSERT_EQ(Save(OnDrive("essai.RRR"), kRegressi, "essai", 1), -1);
  const std::string expected =
      FromHex("45 56 41 52 49 53 54 45 20 52 45 47 52 45 53 53 49 20 32 2E 30 0D 0A,"
              "50 68 2D 6D 8A 74 72 65 20 54 61 63 75 73 73 65 6C 20 50 48 4D 20 32 31 30 0D 0A,"
              "56 20 70 48 0D 0A,"
              "76 6F 6C 75 6D 65 20 64 65 20 72 82 61 63 74 69 66 20 61 6A 6F 75 74 82 0D 0A,"
              "70 48 20 6D 65 73 75 72 82 0D 0A, 65 73 73 61 69 0D 0A") +
      " 1.2500000000E+01  7.0200000000E+00\r\n";
  EXPECT_EQ(expected.size(), 137u);
  EXPECT_EQ(Contents("essai.RRR"), expected);
}

TEST_F(ExportFilesTest, SpreadsheetFileOfOnePointIsTheseBytes) {
  ASSERT_EQ(Save(OnDrive("essai.XLS"), kSpreadsheet, "essai", 1), -1);
  EXPECT_EQ(Contents("essai.XLS"),
            "essai\r\nV\tpH\r\n 1.2500000000E+01\t 7.0200000000E+00\r\n");
  EXPECT_EQ(Contents("essai.XLS").size(), 50u);
}

TEST_F(ExportFilesTest, EmptyTitrationAndEmptyCommentGiveTheHeaderLinesOnly) {
  ASSERT_EQ(Save(OnDrive("VIDE.RRR"), kRegressi, "", 0), -1);
  ASSERT_EQ(Save(OnDrive("VIDE.XLS"), kSpreadsheet, "", 0), -1);
  const std::string regressi = Contents("VIDE.RRR");
  EXPECT_EQ(regressi.size(), 95u);
  // The last 13 bytes are the 9 of the last title, its CR LF, and the CR LF of the empty comment,
  // which keeps a line of its own.
  EXPECT_EQ(regressi.substr(regressi.size() - 13), "pH mesur\x82\r\n\r\n");
  EXPECT_EQ(Contents("VIDE.XLS"), "\r\nV\tpH\r\n");
}

// A minus sign takes the place of the leading space, so negative values do not lengthen a line.
// Point 7 has volume 0.3 * 7 = 2.1 and the replaced pH; point 100 has 30 and 14 - 29 = -15, and
// the last 37 bytes are exactly its line.
TEST_F(ExportFilesTest, AFullTableWithNegativeValuesKeepsItsLineLengths) {
  for (int i = 1; i <= MeasurementTable::kCapacity; ++i) table[i] = {0.3 * i, 14 - 0.29 * i};
  table[7].ph = -3.25;
  ASSERT_EQ(Save(OnDrive("PLEIN.RRR"), kRegressi, "titrage HCl", 100), -1);
  ASSERT_EQ(Save(OnDrive("PLEIN.XLS"), kSpreadsheet, "titrage HCl", 100), -1);
  const std::string regressi = Contents("PLEIN.RRR");
  const std::string sheet = Contents("PLEIN.XLS");
  EXPECT_EQ(regressi.size(), 95u + 11 + 37 * 100);
  EXPECT_EQ(sheet.size(), 8u + 11 + 37 * 100);
  EXPECT_NE(regressi.find("\r\n 2.1000000000E+00 -3.2500000000E+00\r\n"), std::string::npos);
  EXPECT_NE(sheet.find("\r\n 2.1000000000E+00\t-3.2500000000E+00\r\n"), std::string::npos);
  EXPECT_EQ(sheet.substr(sheet.size() - 37), " 3.0000000000E+01\t-1.5000000000E+01\r\n");
  // No Ctrl-Z, the DOS end-of-text mark, is added to the file.
  EXPECT_EQ(regressi.find('\x1A'), std::string::npos);
}

// A REGRESSI file read back is whole exactly when it is what the writer
// puts down for some number of points: cut anywhere, it is whole only at
// the end of a value line, with the points before the cut.
TEST_F(ExportFilesTest, ARegressiFileReadBackIsWholeOnlyAsTheWriterLeavesIt) {
  for (int i = 1; i <= MeasurementTable::kCapacity; ++i) table[i] = {0.3 * i, 14 - 0.29 * i};
  // A three-digit exponent costs the mantissa one digit, so these numbers still fill 17 characters
  // and the line keeps its 37 bytes.
  table[2] = {-1e-300, 1e300};  // the widest forms of the numbers
  const std::string comment = "Titrage commenc\x82 le 30/12/2026 \x85 09:18:27";
  ASSERT_EQ(Save(OnDrive("TROIS.RRR"), kRegressi, comment, 3), -1);
  const std::string three = Contents("TROIS.RRR");
  // The five fixed lines take 93 bytes, then come the comment and its CR LF. With this 41-byte
  // comment the values start at 136, so the whole cuts are 136, 173, 210 and 247, with 0, 1, 2 and
  // 3 points.
  const size_t headerAndComment = 93 + comment.size() + 2;
  for (size_t cut = 0; cut <= three.size(); ++cut) {
    const RegressiFileRead read = ReadRegressiFile(std::string_view(three).substr(0, cut));
    const bool lineEnd = cut >= headerAndComment && (cut - headerAndComment) % 37 == 0;
    ASSERT_EQ(read.whole, lineEnd) << "cut at " << cut;
    if (!lineEnd) continue;
    EXPECT_EQ(read.count, static_cast<int>((cut - headerAndComment) / 37));
    EXPECT_EQ(read.comment, comment);
  }
  ASSERT_EQ(Save(OnDrive("PLEIN.RRR"), kRegressi, "", 100), -1);
  const RegressiFileRead full = ReadRegressiFile(Contents("PLEIN.RRR"));
  EXPECT_TRUE(full.whole);
  EXPECT_EQ(full.count, 100);
  EXPECT_EQ(full.comment, "");

  const std::string line = " 1.0000000000E+00  7.0000000000E+00\r\n";
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each text departs from a valid file in one respect where it can. The zeroed one keeps its full
  // length and is spoilt from the fifth byte of the first value line; the one with an x in a
  // number still has lines of 37 bytes. So a check of the length alone would let both through.
  const Case refused[] = {
      {"a byte after the last line", three + "\x1A"},
      {"an LF alone at the end", three.substr(0, three.size() - 2) + "\n"},
      {"zeros where the data was", three.substr(0, 140) + std::string(three.size() - 140, '\0')},
      {"another header", "EVARISTE REGRESSI 2.1" + three.substr(21)},
      {"a spreadsheet file", "essai\r\nV\tpH\r\n 1.2500000000E+01\t 7.0200000000E+00\r\n"},
      {"a value that is not a number",
       three.substr(0, headerAndComment) + " 1.0000000000E+00  7.00000x0000E+00\r\n"},
      {"a value line one byte short", three.substr(0, headerAndComment) + line.substr(1)},
      {"a tab between the values",
       three.substr(0, headerAndComment) + " 1.0000000000E+00\t 7.0000000000E+00\r\n"},
      {"more points than the table holds",
       Contents("PLEIN.RRR") + " 1.0000000000E+00  7.0000000000E+00\r\n"},
  };
  for (const Case& c : refused) EXPECT_FALSE(ReadRegressiFile(c.bytes).whole) << c.what;
}

TEST_F(ExportFilesTest, AnyCommentOf126Cp437BytesIsWrittenUnchanged) {
  std::string comment;
  // 37 and 224 have no common factor, so the 126 bytes are all different, and they lie between 32
  // and 255: no CR or LF can end the comment line early. The next two lines force in the bytes
  // 0xFF and 0x80.
  for (int i = 0; i < 126; ++i) comment += static_cast<char>(32 + (i * 37) % 224);
  comment[0] = static_cast<char>(0xFF);
  comment[1] = static_cast<char>(0x80);
  ASSERT_EQ(Save(OnDrive("ACCENT.RRR"), kRegressi, comment, 0), -1);
  ASSERT_EQ(Save(OnDrive("ACCENT.XLS"), kSpreadsheet, comment, 0), -1);
  EXPECT_EQ(Contents("ACCENT.RRR").substr(93), comment + "\r\n");
  EXPECT_EQ(Contents("ACCENT.XLS"), comment + "\r\nV\tpH\r\n");
}

TEST_F(ExportFilesTest, AnExistingFileIsReplaced) {
  // The old file is longer than the new one, so a missing truncation would show as a size of 4096.
  Put("essai.RRR", std::string(4096, 'x'));
  ASSERT_EQ(Save(OnDrive("essai.RRR"), kRegressi, "essai", 1), -1);
  EXPECT_EQ(Contents("essai.RRR").size(), 137u);
}



// Ten points make 8 + 5 + 370 = 383 bytes, more than the 128-byte buffer, so the first write call
// comes while the lines are being written and reports 0020. The sync and the close come at the end
// and report 0030.
TEST_F(ExportFilesTest, FailuresWhileWritingEndTheProgramWithTheirCode) {
  for (int i = 1; i <= 10; ++i) table[i] = {1.0 * i, 7};
  const struct {
    Call call;
    HostFailure failure;
    int status;
    const char* report;
    std::string explained;  // the end note, before the file's path
  } cases[] = {
      {Call::kWrite, HostFailure::kIoError, 162, "Runtime error 162 at 0001:0020.",
       "Erreur 162 : le disque ne r\x82pond pas correctement"},
      {Call::kWrite, HostFailure::kNoDevice, 152, "Runtime error 152 at 0001:0020.",
       "Erreur 152 : le lecteur n'est pas pr\x88t (support absent ou retir\x82)"},
      {Call::kWrite, HostFailure::kNoSpace, 101, "Runtime error 101 at 0001:0020.",
       "Erreur 101 : le disque est plein"},
      {Call::kSync, HostFailure::kIoError, 162, "Runtime error 162 at 0001:0030.",
       "Erreur 162 : le disque ne r\x82pond pas correctement"},
      {Call::kClose, HostFailure::kReadOnly, 150, "Runtime error 150 at 0001:0030.",
       "Erreur 150 : le disque est prot\x82g\x82 en \x82" "criture"},
  };
  for (const auto& c : cases) {
    // A new machine, file system and set of notes for each case, because the output, notes and
    // call counts are compared as totals.
    testing::HeadlessMachine fresh;
    FaultyFileSystem faulty;
    faulty.Fail(c.call, 1, c.failure);
    EndNotes failureNotes;
    int status = -1;
    {
      OutputTextFile file(faulty, fresh.machine.console, failureNotes);
      file.Create(OnDrive("essai.XLS"));
      try {
        WriteSpreadsheetFile(file, "essai", table, 10);
      } catch (const ProgramEnd& end) {
        status = end.status;
      }
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(fresh.keys.standardOutput, std::string(c.report) + "\r\n");
    EXPECT_EQ(failureNotes.Lines(),
              std::vector<std::string>{c.explained + " (" + PathOf("essai.XLS").string() + ")"});
    // Read after the inner block, when the file object has been destroyed. The count is 1 even
    // when that close is the failing call, so the close is not tried again.
    EXPECT_EQ(faulty.Count(Call::kClose), 1);  // released as the run ends
  }
}

TEST_F(ExportFilesTest, TheRegressiFileStaysWhenTheSpreadsheetFileCannotBeCreated) {
  ASSERT_EQ(Save(OnDrive("essai.RRR"), kRegressi, "essai", 1), -1);
  // The first Save has already made creation 1, so number 2 is that of the spreadsheet file.
  files.Fail(Call::kCreate, 2, HostFailure::kNoSpace);
  EXPECT_EQ(Save(OnDrive("essai.XLS"), kSpreadsheet, "essai", 1), 101);
  EXPECT_EQ(vm.keys.standardOutput, "Runtime error 101 at 0001:0010.\r\n");
  EXPECT_EQ(notes.Lines(), std::vector<std::string>{"Erreur 101 : le disque est plein (" +
                                                    PathOf("essai.XLS").string() + ")"});
  EXPECT_EQ(Contents("essai.RRR").size(), 137u);
}

// The count is held to the 100 points of the table: 300 writes them all, and a negative count
// writes the header lines alone.
TEST_F(ExportFilesTest, CountsBeyondTheTableStopAtItsEnd) {
  ASSERT_EQ(Save(OnDrive("essai.RRR"), kRegressi, "", 300), -1);
  ASSERT_EQ(Save(OnDrive("moins.RRR"), kRegressi, "", -4), -1);
  EXPECT_EQ(Contents("essai.RRR").size(), 95u + 37 * 100);
  EXPECT_EQ(Contents("moins.RRR").size(), 95u);
}

}  // namespace
}  // namespace vrz

namespace vrz {
namespace {

TEST_F(ExportFilesTest, AFailureLeftPendingClosesTheFileForTheCallerToWriteAgain) {
  for (int i = 1; i <= 10; ++i) table[i] = {1.0 * i, 7};
  files.Fail(Call::kWrite, 1, HostFailure::kNoSpace);
  // Without a console and notes the failure does not throw: the writer returns with the file
  // closed and the code waiting in TakeIoFailure.
  OutputTextFile file(files);
  file.Create(OnDrive("essai.RRR"));
  WriteRegressiFile(file, "essai", table, 10);
  EXPECT_FALSE(file.IsOpen());
  // The 470 bytes would fill the 128-byte buffer three times; after the first failed write no
  // other write and no sync is attempted.
  EXPECT_EQ(files.Count(Call::kWrite), 1);
  EXPECT_EQ(files.Count(Call::kSync), 0);
  EXPECT_EQ(file.TakeIoFailure(), 101);
  EXPECT_EQ(vm.keys.standardOutput, "");

  // Taking the failure cleared it, so the same object can be used again. The injected fault
  // concerned write 1 and does not come back.
  file.Create(OnDrive("essai.RRR"));
  WriteRegressiFile(file, "essai", table, 10);
  EXPECT_EQ(file.TakeIoFailure(), 0);
  EXPECT_EQ(Contents("essai.RRR").size(), 95u + 5 + 37 * 10);
}

}  // namespace
}  // namespace vrz
