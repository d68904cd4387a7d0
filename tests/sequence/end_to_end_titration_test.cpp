// Whole titrations of the real program on a pseudo-terminal, against the real
// simulated meter, saved on a drive mapped to a temporary directory; the graph
// goes to a window on the X server of DISPLAY.
#include <sys/mount.h>
#include <sys/stat.h>

#include <regex>
#include <set>

#include "data/export_files.h"
#include "data/number_text.h"
#include "data/output_text_file.h"
#include "pc/cp437.h"
#include "sequence/end_to_end_fixture.h"

namespace vrz::e2e {
namespace {

const std::string kPoint125 = " 1.2500000000E+01  7.0200000000E+00\r\n";
const std::string kSheetPoint125 = " 1.2500000000E+01\t 7.0200000000E+00\r\n";

std::string ValueLine(const std::string& volume, char separator = ' ') {
  return volume + separator + " 7.0200000000E+00\r\n";
}

// Keeps in memory what the program's own writer puts down.
class WrittenBytes final : public FileSystem {
 public:
  int Create(const std::string&) override {
    bytes.clear();
    return 3;
  }
  long Write(int, const char* data, size_t count) override {
    bytes.append(data, count);
    return static_cast<long>(count);
  }
  int Sync(int) override { return 0; }
  int Close(int) override { return 0; }
  int SyncFolder(const std::string&) override { return 0; }
  std::string bytes;
};

// The REGRESSI file the save dialogue writes with `comment` for these
// volumes, each read as 7.02.
std::string SavedRegressi(std::string_view comment, const std::vector<std::string>& volumes) {
  MeasurementTable table;
  for (size_t i = 0; i < volumes.size(); ++i) {
    table[static_cast<int>(i) + 1] = {ParseReal(volumes[i]).value, ParseReal("7.02").value};
  }
  WrittenBytes disk;
  OutputTextFile file(disk);
  file.Create("A:ESSAI.RRR");
  WriteRegressiFile(file, comment, table, static_cast<int16_t>(volumes.size()));
  EXPECT_EQ(file.TakeIoFailure(), 0);
  return disk.bytes;
}

// The one recovery file holds exactly what the save dialogue would have
// written for `volumes`, with the start of the titration as its comment,
// the same start as in its name.
void ExpectKept(const std::vector<fs::path>& kept, const std::vector<std::string>& volumes) {
  ASSERT_EQ(kept.size(), 1u);
  std::ifstream in(kept.front(), std::ios::binary);
  const std::string recovery(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(recovery.substr(0, kRegressiHeader.size()), kRegressiHeader);
  const size_t commentEnd = recovery.find("\r\n", kRegressiHeader.size());
  ASSERT_NE(commentEnd, std::string::npos);
  const std::string comment =
      recovery.substr(kRegressiHeader.size(), commentEnd - kRegressiHeader.size());
  EXPECT_EQ(recovery, SavedRegressi(comment, volumes));
  std::smatch start;
  ASSERT_TRUE(std::regex_match(
      comment, start,
      std::regex("Titrage commenc\x82 le ([0-9]{2})/([0-9]{2})/([0-9]{4}) \x85 "
                 "([0-9]{2}):([0-9]{2}):([0-9]{2})")))
      << comment;
  EXPECT_EQ(kept.front().filename().string(), "vrz-" + start.str(3) + "-" + start.str(2) + "-" +
                                                  start.str(1) + "-" + start.str(4) +
                                                  start.str(5) + start.str(6) + ".RRR");
}

// The screen's rows run together, as the terminal wrapped them.
std::string AllRows(const TerminalModel& screen) {
  std::string rows;
  for (int row = 1; row <= kTerminalRows; ++row) rows += screen.Row(row);
  return rows;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string Utf8(std::string_view cp437) {
  std::string utf8;
  for (char c : cp437) AppendCp437AsUtf8(utf8, static_cast<uint8_t>(c));
  return utf8;
}

using EndToEndTitrationTest = EndToEndGraphTest;

TEST_F(EndToEndTitrationTest, OnePointIsTheExampleOfBothFiles) {
  StartMeter();
  StartProgram();
  LinkUp();
  Point("12.5");
  EndAcquisition("1");
  Save();
  ASSERT_TRUE(program->WaitForText(20, 5, "1 enregistrements sauvegard\x82s dans fichier essai.RRR"));
  EXPECT_EQ(program->WaitForEnd(), 0);
  const std::string regressi = File("essai.RRR");
  EXPECT_EQ(regressi, kRegressiHeader + "essai\r\n" + kPoint125);
  EXPECT_EQ(regressi.size(), 137u);
  const std::string sheet = File("essai.XLS");
  EXPECT_EQ(sheet, "essai\r\nV\tpH\r\n" + kSheetPoint125);
  EXPECT_EQ(sheet.size(), 50u);
  const TerminalModel screen = program->Screen();
  EXPECT_TRUE(screen.Shows(10, 5, "Les fichiers sont disponibles pour le traitement", 0x0F))
      << screen.Dump();
  EXPECT_TRUE(screen.Shows(12, 5, "Maintenant ... \x85 vous de jouer ! ", 0x0F));
  // Below the last screen, where the shell's prompt would come: where the
  // files went, in one line that the terminal wraps.
  EXPECT_EQ(screen.Row(13) + screen.TrimmedRow(14), "Fichiers enregistr\x82s : " + dir + "/essai.RRR, " + dir +
                                       "/essai.XLS") << screen.Dump();
  EXPECT_TRUE(SameModes(program->Modes(), program->ModesBefore()));
}

TEST_F(EndToEndTitrationTest, SeveralPointsWithRefusedVolumes) {
  StartMeter();
  StartProgram();
  LinkUp();
  // Refused volumes are asked again without a flush: they can go ahead.
  program->Type("1,5\r.5\r-1\r1e3\r1.2.3\r\r");
  Point("12.5");
  Point("13.");
  Point("007");
  Point("999.99");
  EndAcquisition("4", "1000.000");
  // The terminal types UTF-8; the file holds CP437.
  Save("\r", "titrage\r", "HCl 0,1 mol/L \xC3\xA9t\xC3\xA9\r");
  EXPECT_EQ(program->WaitForEnd(), 0);
  const std::string comment = "HCl 0,1 mol/L \x82t\x82";
  EXPECT_EQ(File("titrage.RRR"), kRegressiHeader + comment + "\r\n" + kPoint125 +
                                     ValueLine(" 1.3000000000E+01") +
                                     ValueLine(" 7.0000000000E+00") +
                                     ValueLine(" 9.9999000000E+02"));
  EXPECT_EQ(File("titrage.XLS"), comment + "\r\nV\tpH\r\n" + kSheetPoint125 +
                                     ValueLine(" 1.3000000000E+01", '\t') +
                                     ValueLine(" 7.0000000000E+00", '\t') +
                                     ValueLine(" 9.9999000000E+02", '\t'));
  // One reading cycle at least per point, none for the refused ones or the end.
  EXPECT_GE(meter->Count(kRead), 4);
}

TEST_F(EndToEndTitrationTest, RegressiOnlyWritesOneFileAndEndsGreen) {
  StartMeter();
  StartProgram({"/R"});
  ASSERT_TRUE(program->WaitForText(5, 10, "           pour traitement avec REGRESSI"));
  LinkUp();
  Point("12.5");
  EndAcquisition("1");
  Save();
  EXPECT_EQ(program->WaitForEnd(), 0);
  EXPECT_EQ(File("essai.RRR"), kRegressiHeader + "essai\r\n" + kPoint125);
  EXPECT_FALSE(Exists("essai.XLS"));
  const TerminalModel screen = program->Screen();
  EXPECT_TRUE(screen.Shows(10, 5, "Le fichier est disponible pour le traitement avec REGRESSI",
                           0x02)) << screen.Dump();
  EXPECT_TRUE(screen.Shows(12, 5, "Maintenant ... \x85 vous de jouer ! ", 0x02));
}

TEST_F(EndToEndTitrationTest, EmptyTitration) {
  StartMeter();
  StartProgram();
  LinkUp();
  EndAcquisition("0");
  Save("\r", "vide\r", "\r");
  ASSERT_TRUE(program->WaitForText(20, 5, "0 enregistrements sauvegard\x82s dans fichier vide.RRR"));
  EXPECT_TRUE(program->Screen().Shows(21, 5, "r\x82" "cup\x82rable dans REGRESSI", 0x0F));
  ASSERT_TRUE(program->WaitForText(20, 5, "0 enregistrements sauvegard\x82s dans fichier vide.XLS"));
  EXPECT_TRUE(program->Screen().Shows(21, 5, "r\x82" "cup\x82rable dans Tableur ", 0x0F));
  EXPECT_TRUE(program->Screen().Shows(14, 5, "Sauvegarde pour  Tableur", 0x0F));
  EXPECT_EQ(program->WaitForEnd(), 0);
  EXPECT_EQ(File("vide.RRR"), kRegressiHeader + "\r\n");
  EXPECT_EQ(File("vide.XLS"), "\r\nV\tpH\r\n");
  meter->Stop();
  EXPECT_EQ(meter->Count(kRead), 0);
}

TEST_F(EndToEndTitrationTest, SaveDialogueWithTheFloppyWarningAndARefusedName) {
  StartMeter();
  StartProgram();
  LinkUp();
  Point("12.5");
  EndAcquisition("1");
  ASSERT_TRUE(program->WaitForText(5, 5, kDrivePrompt));
  program->Type("a\r");
  ASSERT_TRUE(program->WaitForText(10, 5, kNamePrompt));
  TerminalModel screen = program->Screen();
  EXPECT_TRUE(screen.Shows(1, 1, "S A U V E G A R D E", 0x0D)) << screen.Dump();
  EXPECT_TRUE(screen.Shows(3, 1, "1 enregistrements", 0x0E));
  EXPECT_TRUE(screen.Shows(5, 5, kDrivePrompt, 0x0E));
  EXPECT_EQ(screen.Text(5, 56, 1), "a");
  EXPECT_TRUE(screen.Shows(7, 5, "V\x82rifier la pr\x82sence d'une disquette dans le lecteur", 0x05));
  EXPECT_TRUE(screen.Shows(10, 5, kNamePrompt, 0x0E));

  // A refused name: the words flash through the colours, then go.
  program->Type("ess.ai\r");
  ASSERT_TRUE(program->WaitForText(11, 5, "nom incorrect!"));
  std::set<int> colours;
  const auto flashing = Clock::now();
  program->WaitForScreen([&](const TerminalModel& s) {
    if (s.Shows(11, 5, "nom incorrect!")) colours.insert(s.At(5, 11).attribute);
    return s.TrimmedRow(11).empty();
  });
  const auto flashed = Clock::now() - flashing;
  EXPECT_TRUE(program->Screen().TrimmedRow(11).empty());
  EXPECT_GT(flashed, std::chrono::milliseconds(1000));  // 30 passes of 50 ms
  EXPECT_GE(colours.size(), 5u);
  for (int attribute : colours) EXPECT_EQ(attribute & 0xF0, 0) << attribute;  // on black
  EXPECT_TRUE(program->Running());

  program->Type("essai\r");
  ASSERT_TRUE(program->WaitForText(12, 5, kCommentPrompt));
  screen = program->Screen();
  EXPECT_TRUE(screen.Shows(12, 5, kCommentPrompt, 0x07));
  EXPECT_EQ(screen.Text(10, 46, 5), "essai");
  program->Type("essai\r");
  ASSERT_TRUE(program->WaitForText(20, 5, "1 enregistrements sauvegard\x82s dans fichier essai.RRR"));
  screen = program->Screen();
  EXPECT_TRUE(screen.Shows(12, 29, "essai", 0x0F));  // the comment, in white
  EXPECT_TRUE(screen.Shows(14, 5, "Sauvegarde pour REGORPHY", 0x0F));
  EXPECT_TRUE(screen.Shows(20, 5, "1 enregistrements sauvegard\x82s dans fichier essai.RRR", 0x0F));
  EXPECT_TRUE(screen.Shows(21, 5, "r\x82" "cup\x82rable dans REGRESSI", 0x0F));
  EXPECT_EQ(program->WaitForEnd(), 0);
  EXPECT_EQ(File("essai.RRR").size(), 137u);
}

TEST_F(EndToEndTitrationTest, DriveCHasNoWarningAndAGreyPrompt) {
  StartMeter();
  StartProgram();
  LinkUp();
  EndAcquisition("0");
  ASSERT_TRUE(program->WaitForText(5, 5, kDrivePrompt));
  program->Type("C\r");
  ASSERT_TRUE(program->WaitForText(10, 5, kNamePrompt));
  const TerminalModel screen = program->Screen();
  EXPECT_EQ(screen.TrimmedRow(7), "") << screen.Dump();
  EXPECT_TRUE(screen.Shows(10, 5, kNamePrompt, 0x07));
  program->Type("essai\r\r");
  EXPECT_EQ(program->WaitForEnd(), 0);
  EXPECT_EQ(File("essai.RRR"), kRegressiHeader + "\r\n");
}

TEST_F(EndToEndTitrationTest, RegressiCreationRetriedUntilTheDriveIsThere) {
  const std::string stick = dir + "/stick";
  drive = stick;  // not there yet
  StartMeter();
  StartProgram();
  LinkUp();
  Point("12.5");
  EndAcquisition("1");
  Save();
  ASSERT_TRUE(program->WaitForText(17, 5, "Faites le n\x82" "cessaire puis frapper une touche"));
  const TerminalModel screen = program->Screen();
  EXPECT_TRUE(screen.Shows(16, 5, "disque non pr\x88t ou prot\x82g\x82", 0x0D)) << screen.Dump();
  EXPECT_TRUE(screen.Shows(17, 5, "Faites le n\x82" "cessaire puis frapper une touche", 0x0F));
  fs::create_directory(stick);
  program->Type(" ");
  EXPECT_EQ(program->WaitForEnd(), 0);
  EXPECT_EQ(File("stick/essai.RRR"), kRegressiHeader + "essai\r\n" + kPoint125);
  EXPECT_EQ(File("stick/essai.XLS").size(), 50u);
}

TEST_F(EndToEndTitrationTest, RegressiWriteFailureOnAFullDiskIsRetriedWithNoPointLost) {
  fs::create_symlink("/dev/full", dir + "/essai.RRR");
  StartMeter();
  StartProgram();
  LinkUp();
  for (const char* volume : {"1", "2", "3", "4", "5"}) Point(volume);
  EndAcquisition("5");
  Save();
  ASSERT_TRUE(program->WaitForText(16, 5, "disque non pr\x88t ou prot\x82g\x82"))
      << program->Screen().Dump();
  EXPECT_TRUE(program->Running());
  fs::remove(dir + "/essai.RRR");  // the user makes room
  program->Type(" ");
  ASSERT_TRUE(program->WaitForText(20, 5, "5 enregistrements sauvegard\x82s dans fichier essai.RRR"));
  EXPECT_EQ(program->WaitForEnd(), 0);
  EXPECT_EQ(fs::symlink_status(dir + "/essai.RRR").type(), fs::file_type::regular);
  std::string points;
  for (const char* volume : {" 1.0000000000E+00", " 2.0000000000E+00", " 3.0000000000E+00",
                             " 4.0000000000E+00", " 5.0000000000E+00"}) {
    points += ValueLine(volume);
  }
  EXPECT_EQ(File("essai.RRR"), kRegressiHeader + "essai\r\n" + points);
  EXPECT_EQ(File("essai.XLS").size(), 8u + 5 + 5 * 37);
}

TEST_F(EndToEndTitrationTest, SpreadsheetFailureEndsWithTheReportAndKeepsRegressiAndTheRecoveryFile) {
  // A directory in the file's place: no creation can take it, not even as root.
  fs::create_directory(dir + "/essai.XLS");
  StartMeter();
  StartProgram();
  LinkUp();
  Point("12.5");
  EndAcquisition("1");
  Save();
  const int status = program->WaitForEnd();
  const TerminalModel screen = program->Screen();
  EXPECT_EQ(status, 5) << screen.Dump();  // access denied
  bool reported = false;
  for (int row = 1; row <= 25; ++row) {
    reported |= std::regex_search(screen.Row(row),
                                  std::regex("Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\\."));
  }
  EXPECT_TRUE(reported) << screen.Dump();
  // The run ended before the save dialogue did: the titration stays kept
  // too, said after the explained error. The end notes below the status
  // line scroll the screen up.
  const std::vector<fs::path> kept = RecoveryFiles();
  ExpectKept(kept, {"12.5"});
  if (HasFatalFailure()) return;
  const std::string keptLine = "1 point de mesure est conserv\x82 dans " + kept.front().string();
  const int keptRows = static_cast<int>((keptLine.size() + 79) / 80);
  EXPECT_TRUE(screen.Shows(11 - keptRows, 5, "Sauvegarde pour  Tableur")) << screen.Dump();
  EXPECT_EQ(screen.TrimmedRow(23 - keptRows), "Fichier enregistr\x82 : " + dir + "/essai.RRR");
  EXPECT_EQ(screen.TrimmedRow(24 - keptRows), "Courbe : vrz-courbe " + dir + "/essai.RRR");
  EXPECT_EQ(screen.TrimmedRow(25 - keptRows),
            "Erreur 005 : l'acc\x8As au fichier est refus\x82 (" + dir + "/essai.XLS)");
  std::string keptRowsText;
  for (int row = 26 - keptRows; row <= 25; ++row) keptRowsText += screen.Row(row);
  EXPECT_EQ(keptRowsText.substr(0, keptLine.size()), keptLine) << screen.Dump();
  EXPECT_EQ(Occurrences(program->Output(), Utf8(keptLine)), 1u);
  EXPECT_EQ(File("essai.RRR"), kRegressiHeader + "essai\r\n" + kPoint125);
  EXPECT_TRUE(fs::is_directory(dir + "/essai.XLS"));
  EXPECT_TRUE(SameModes(program->Modes(), program->ModesBefore()));
}

TEST_F(EndToEndTitrationTest, TheHundredthPointEndsTheAcquisition) {
  StartMeter({"--readings", "7.02"});
  StartProgram({"/R"});
  LinkUp();
  std::string points;
  for (int i = 1; i <= 100; ++i) {
    Point(std::to_string(i) + ".5");
    if (HasFatalFailure()) return;
    char volume[32];
    std::snprintf(volume, sizeof volume, " %.10E", i + 0.5);
    points += ValueLine(volume);
  }
  // No 1000: the save dialogue comes by itself.
  ASSERT_TRUE(program->WaitForText(3, 1, "100 enregistrements")) << program->Screen().Dump();
  Save();
  EXPECT_EQ(program->WaitForEnd(), 0);
  const std::string regressi = File("essai.RRR");
  EXPECT_EQ(regressi.size(), 95u + 5 + 100 * 37);
  EXPECT_EQ(regressi, kRegressiHeader + "essai\r\n" + points);
}

// The break key at the volume entry and between two readings: "^C" where the
// console's cursor is (the volume's place, or the row under it once the
// volume's Enter was taken), nothing saved, the terminal as it was.
TEST_F(EndToEndTitrationTest, BreakInTheMeasurementLoop) {
  struct Case {
    bool duringReadings;
    int row, column;
  };
  for (const Case& test : {Case{false, 23, 7}, Case{true, 24, 1}}) {
    SCOPED_TRACE(test.duringReadings ? "during the readings" : "at the volume entry");
    StartMeter();
    StartProgram();
    LinkUp();
    if (test.duringReadings) {
      Point("12.5");
      TypeVolume("13");
    } else {
      // Once the terminal says where the graph is, the graph screen is being
      // drawn: the next thing the program reads the keyboard for is the
      // first volume (after a point nothing would tell when its Enter was
      // taken).
      ASSERT_TRUE(program->WaitForText(1, 1, kGraphHint)) << program->Screen().Dump();
    }
    program->Type("\x03");
    EXPECT_EQ(program->WaitForEnd(), 255);
    const TerminalModel screen = program->Screen();
    int row = test.row;
    if (test.duringReadings) {
      // The point confirmed before the break is kept, and said below the
      // last screen (from row 26, the screen scrolling up as it goes).
      const std::vector<fs::path> kept = RecoveryFiles();
      ASSERT_EQ(kept.size(), 1u);
      const std::string recovery = ReadWhole(kept.front());
      const std::string comment = "Titrage commenc\x82 le ";
      ASSERT_EQ(recovery.substr(0, kRegressiHeader.size()), kRegressiHeader);
      const size_t commentEnd = recovery.find("\r\n", kRegressiHeader.size());
      ASSERT_NE(commentEnd, std::string::npos);
      EXPECT_EQ(recovery.substr(kRegressiHeader.size(), comment.size()), comment);
      EXPECT_EQ(recovery.substr(commentEnd + 2), kPoint125);
      const std::string note = "1 point de mesure est conserv\x82 dans " + kept.front().string();
      const int noteRows = static_cast<int>((note.size() + 79) / 80);
      row -= noteRows - 1;
      EXPECT_EQ(screen.Text(26 - noteRows, 1, 40), note.substr(0, 40)) << screen.Dump();
      // Said with the end notes, and not by the last words as well.
      EXPECT_EQ(Occurrences(program->Output(), Utf8(note)), 1u) << program->Output();
    } else {
      EXPECT_TRUE(RecoveryFiles().empty()) << "nothing confirmed, nothing kept";
    }
    EXPECT_EQ(screen.Text(row, test.column, 2), "^C") << screen.Dump();
    EXPECT_TRUE(SameModes(program->Modes(), program->ModesBefore()));
    EXPECT_TRUE(screen.defaultColours());
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_TRUE(fs::is_empty(dir));
    std::error_code ignored;
    fs::remove_all(stateHome + "/vrz", ignored);
  }
}

TEST_F(EndToEndTitrationTest, BreakWhileWaitingForAReading) {
  // A slow meter, stopped once it has heard the request: its reply never comes.
  StartMeter({"--readings", "7.02", "--reply-delay", "1000"});
  StartProgram();
  LinkUp();
  program->Type("13\r");
  ASSERT_TRUE(meter->WaitHeardMoreThan(kRead, 0));
  meter->Pause();
  // Asleep on the serial line as well as the keyboard: not a wait for keys
  // (what is typed now goes into the flush after the next key).
  std::optional<Program::PollSleep> sleep;
  ASSERT_TRUE(LookUntil([&] { return (sleep = program->MainThreadPoll()).has_value(); }, 10000))
      << "never asleep in a poll";
  EXPECT_TRUE(sleep->onAnotherTerminalLine);
  EXPECT_FALSE(program->SleepsWaitingForKeys());
  program->Type("\x03");
  EXPECT_EQ(program->WaitForEnd(), 255);
  const TerminalModel screen = program->Screen();
  // Under the volume's row: the volume was taken and its reading awaited.
  EXPECT_EQ(screen.Text(24, 1, 2), "^C") << screen.Dump();
  EXPECT_EQ(meter->Count(kRead), 1);
  EXPECT_TRUE(SameModes(program->Modes(), program->ModesBefore()));
}

// A signal in the middle of the readings, several points confirmed: every
// one of them is in the recovery file. A signal the program can catch has
// the terminal restored, then the line saying where they are, once; nothing
// can speak after SIGKILL.
TEST_F(EndToEndTitrationTest, EverySignalMidTitrationKeepsEveryConfirmedPoint) {
  struct Case {
    const char* name;
    int signal;
    bool caught;
  };
  const std::vector<std::string> volumes = {"1", "2.5", "13"};
  for (const Case& test : {Case{"SIGTERM", SIGTERM, true}, Case{"SIGHUP", SIGHUP, true},
                           Case{"SIGSEGV sent", SIGSEGV, true}, Case{"SIGUSR1", SIGUSR1, true},
                           Case{"SIGXFSZ", SIGXFSZ, true}, Case{"SIGKILL", SIGKILL, false}}) {
    SCOPED_TRACE(test.name);
    StartMeter();
    StartProgram();
    LinkUp();
    for (const std::string& volume : volumes) Point(volume);
    TypeVolume("14");  // its live pH shows
    if (HasFatalFailure()) return;
    program->Signal(test.signal);
    EXPECT_EQ(program->WaitForEnd(), -1);
    EXPECT_EQ(program->EndSignal(), test.signal);
    const std::vector<fs::path> kept = RecoveryFiles();
    ExpectKept(kept, volumes);
    if (HasFatalFailure()) return;
    const std::string line = "3 points de mesure sont conserv\x82s dans " + kept.front().string();
    const TerminalModel screen = program->Screen();
    const std::string output = program->Output();
    if (test.caught) {
      EXPECT_TRUE(SameModes(program->Modes(), program->ModesBefore()));
      EXPECT_TRUE(screen.defaultColours());
      EXPECT_TRUE(screen.cursorVisible());
      // Below the last screen, once the terminal is restored (default
      // colours and the cursor shown first).
      EXPECT_EQ(Occurrences(output, Utf8(line) + "\r\n"), 1u) << output;
      EXPECT_NE(AllRows(screen).find(line), std::string::npos) << screen.Dump();
      const size_t restored = output.rfind("\x1b[0m\x1b[?25h");
      ASSERT_NE(restored, std::string::npos);
      EXPECT_GT(output.find(Utf8(line)), restored);
    } else {
      EXPECT_EQ(output.find("conserv"), std::string::npos) << output;
    }
    EXPECT_TRUE(fs::is_empty(dir));
    meter.reset();
    program.reset();
    std::error_code ignored;
    fs::remove_all(StateDirectory(), ignored);
  }
}

// A run killed between a version's fsync and its rename leaves that version
// in a temporary file: the next run puts it in place of the recovery file
// as it starts, and says so at its end, however it ends.
TEST_F(EndToEndTitrationTest, AVersionLeftByAKilledRunIsTakenInAtTheNextStartAndSaid) {
  StartMeter();
  StartProgram();
  LinkUp();
  Point("12.5");
  Point("13");
  TypeVolume("14");
  if (HasFatalFailure()) return;
  const pid_t killed = program->Pid();
  program->Signal(SIGKILL);
  EXPECT_EQ(program->WaitForEnd(), -1);
  const std::vector<fs::path> kept = RecoveryFiles();
  ExpectKept(kept, {"12.5", "13"});
  if (HasFatalFailure()) return;
  const std::string recovery = ReadWhole(kept.front());
  const size_t commentEnd = recovery.find("\r\n", kRegressiHeader.size());
  const std::string comment =
      recovery.substr(kRegressiHeader.size(), commentEnd - kRegressiHeader.size());
  // The third point's version, on the disk but never renamed.
  const std::string third = SavedRegressi(comment, {"12.5", "13", "14"});
  const fs::path leftover = StateDirectory() + "/.vrz-" + std::to_string(killed) + "-3.tmp";
  meter.reset();

  const std::string line =
      "Titrage interrompu retrouv\x82 : 3 points de mesure sont conserv\x82s dans " +
      kept.front().string();
  for (const int signal : {0, SIGTERM}) {
    SCOPED_TRACE(signal == 0 ? "a break" : "SIGTERM");
    std::ofstream(kept.front(), std::ios::binary) << recovery;
    std::ofstream(leftover, std::ios::binary) << third;
    StartMeter();
    StartProgram();
    ASSERT_TRUE(program->WaitForText(11, 6, "1 ou 2 ")) << program->Screen().Dump();
    ASSERT_TRUE(program->WaitUntilWaitingForKeys());
    if (signal == 0) {
      program->Type("\x03");
      EXPECT_EQ(program->WaitForEnd(), 255);
    } else {
      program->Signal(signal);
      EXPECT_EQ(program->WaitForEnd(), -1);
    }
    EXPECT_EQ(ReadWhole(kept.front()), third);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(RecoveryFiles(), kept);
    // With the end notes, or by the last words below the restored terminal.
    EXPECT_EQ(Occurrences(program->Output(), Utf8(line) + "\r\n"), 1u) << program->Output();
    meter.reset();
    program.reset();
  }
}

// vrz in its own window on DISPLAY, its standard streams on the pty; keys
// go to the window through xdotool.
class EndToEndWindowTest : public EndToEndTitrationTest {
 protected:
  void SetUp() override {
    EndToEndTitrationTest::SetUp();
    if (IsSkipped()) return;
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  }
  void StartWindowProgram() {
    program = std::make_unique<Program>(
        std::vector<std::string>{},
        std::map<std::string, std::string>{{"VRZ_DISPLAY", "window"},
                                           {"VRZ_COM1", meter->path()},
                                           {"VRZ_DRIVE_A", drive},
                                           {"XDG_STATE_HOME", stateHome},
                                           {"SDL_AUDIODRIVER", "dummy"}},
        std::vector<std::string>{});
    // Once the window is up, the signal handlers are in place.
    // Searched again while it fails: xdotool gives up when another test's
    // window goes away in the middle of its search.
    const std::string search = "for i in $(seq 200); do xdotool search --all --pid " +
                               std::to_string(program->Pid()) +
                               " --name '^VRZ$' 2>/dev/null | grep -m1 . && exit 0; "
                               "sleep 0.05; done; exit 1";
    FILE* pipe = ::popen(search.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[64] = {};
    const bool found = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    ASSERT_TRUE(found) << "no window\n" << program->Output();
    window_ = std::strtoul(line, nullptr, 10);
  }
  void KeysInWindow(const std::string& keys) {
    const std::string command =
        "xdotool key --window " + std::to_string(window_) + " " + keys + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // `keys` in the window once the program waits for keys, until the meter
  // has heard `command` more than `count` times.
  void KeysUntilHeard(const std::string& keys, std::string_view command, int count) {
    ASSERT_TRUE(program->WaitUntilWaitingForKeys()) << "no key wait for " << keys;
    KeysInWindow(keys);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(meter->WaitHeardMoreThan(command, count))
        << "the meter never heard more than " << count << " for " << keys;
  }
  unsigned long window_ = 0;
};

// Ctrl+C typed in the terminal the window was started from: the kernel sends
// SIGINT with the si_code of a fault, and it still ends the program at once.
TEST_F(EndToEndWindowTest, SigintFromTheTerminalEndsTheProgram) {
  StartMeter();
  StartWindowProgram();
  if (HasFatalFailure()) return;
  program->Type("\x03");
  EXPECT_EQ(program->WaitForEnd(), -1);
  EXPECT_EQ(program->EndSignal(), SIGINT);
}

// SIGTERM with the window open, in the middle of the readings: the points
// are kept, and standard error says where.
TEST_F(EndToEndWindowTest, SigtermSaysWhereThePointsAreOnStandardError) {
  StartMeter();
  StartWindowProgram();
  if (HasFatalFailure()) return;
  KeysUntilHeard("1 Return", kIdentify, 0);
  KeysUntilHeard("space", kModeQuery, 0);
  for (const char* keys : {"1 2 period 5 Return", "1 3 Return"}) {
    KeysUntilHeard(keys, kRead, meter->Count(kRead));
    if (HasFatalFailure()) return;
    // Held while the Enter goes in: at most one reading more for this point.
    meter->Pause();
    KeysInWindow("Return");
    meter->Resume();
    ASSERT_TRUE(meter->WaitQuiet(kRead, 300));
  }
  KeysUntilHeard("1 4 Return", kRead, meter->Count(kRead));  // its live pH shows
  if (HasFatalFailure()) return;
  program->Signal(SIGTERM);
  EXPECT_EQ(program->WaitForEnd(), -1);
  EXPECT_EQ(program->EndSignal(), SIGTERM);
  const std::vector<fs::path> kept = RecoveryFiles();
  ExpectKept(kept, {"12.5", "13"});
  if (HasFatalFailure()) return;
  const std::string line = "2 points de mesure sont conserv\x82s dans " + kept.front().string();
  EXPECT_EQ(Occurrences(program->Output(), Utf8(line) + "\r\n"), 1u) << program->Output();
}

// The recovery file goes once the save dialogue has written the files; it is
// there until then.
TEST_F(EndToEndTitrationTest, TheRecoveryFileGoesAfterTheSave) {
  for (const bool regressiOnly : {false, true}) {
    SCOPED_TRACE(regressiOnly ? "/R" : "both files");
    StartMeter();
    StartProgram(regressiOnly ? std::vector<std::string>{"/R"} : std::vector<std::string>{});
    LinkUp();
    Point("12.5");
    Point("13");
    EndAcquisition("2");
    ExpectKept(RecoveryFiles(), {"12.5", "13"});
    Save();
    EXPECT_EQ(program->WaitForEnd(), 0);
    EXPECT_EQ(File("essai.RRR"), SavedRegressi("essai", {"12.5", "13"}));
    EXPECT_TRUE(RecoveryFiles().empty());
    EXPECT_TRUE(fs::is_directory(StateDirectory()));
    EXPECT_EQ(program->Output().find("conserv"), std::string::npos) << program->Output();
    meter.reset();
    program.reset();
    std::error_code ignored;
    fs::remove_all(dir + "/essai.RRR", ignored);
    fs::remove_all(dir + "/essai.XLS", ignored);
  }
}

// Older runs' files beside it: the twenty newest stay, this run's among
// them; a file of the user's own is never touched.
TEST_F(EndToEndTitrationTest, TheTwentyNewestRecoveryFilesStay) {
  fs::create_directories(StateDirectory());
  std::vector<std::string> older;
  for (int i = 1; i <= 25; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "vrz-2001-01-01-0000%02d.RRR", i);
    older.push_back(name);
    std::ofstream(StateDirectory() + "/" + name) << "older";
  }
  std::ofstream(StateDirectory() + "/notes.txt") << "mine";
  StartMeter();
  StartProgram();
  LinkUp();
  Point("12.5");
  TypeVolume("13");
  if (HasFatalFailure()) return;
  program->Type("\x03");
  EXPECT_EQ(program->WaitForEnd(), 255);
  std::vector<std::string> names;
  for (const fs::path& file : RecoveryFiles()) names.push_back(file.filename().string());
  ASSERT_EQ(names.size(), 21u);
  EXPECT_EQ(names.front(), "notes.txt");
  // The six oldest went.
  EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.begin() + 20),
            std::vector<std::string>(older.begin() + 6, older.end()));
  EXPECT_EQ(names.back().rfind("vrz-20", 0), 0u);
  EXPECT_GT(names.back(), older.back());
}

// A state directory that cannot be written: the titration goes on and is
// saved as usual, with one notice at the end.
class EndToEndUnwritableStateTest : public EndToEndTitrationTest {
 protected:
  // The one notice, for a state directory that cannot be written because of
  // `reason`.
  std::string NotKeptNotice(const std::string& reason) const {
    return "Les mesures n'ont pas pu \x88tre conserv\x82\x65s en secours dans " + StateDirectory() +
           " : " + reason;
  }
  void SaveAndExpectOneNotice(const std::string& reason) {
    StartMeter();
    StartProgram();
    LinkUp();
    Point("12.5");
    Point("13");
    EndAcquisition("2");
    Save();
    EXPECT_EQ(program->WaitForEnd(), 0);
    EXPECT_EQ(File("essai.RRR"), SavedRegressi("essai", {"12.5", "13"}));
    EXPECT_EQ(File("essai.XLS").size(), 8u + 5 + 2 * 37);
    const std::string notice = NotKeptNotice(reason);
    const std::string output = program->Output();
    EXPECT_EQ(Occurrences(output, Utf8(notice)), 1u) << output;
    EXPECT_NE(AllRows(program->Screen()).find(notice), std::string::npos)
        << program->Screen().Dump();
    EXPECT_EQ(output.find("points de mesure"), std::string::npos);
  }
};

TEST_F(EndToEndUnwritableStateTest, AFileInPlaceOfTheStateHome) {
  fs::remove(stateHome);
  std::ofstream(stateHome) << "not a folder";
  SaveAndExpectOneNotice("un fichier occupe la place d'un dossier");
}

// Ended by a signal before the save, the program still says that nothing
// could be kept, below the restored terminal.
TEST_F(EndToEndUnwritableStateTest, SaidAtASignalToo) {
  fs::remove(stateHome);
  std::ofstream(stateHome) << "not a folder";
  StartMeter();
  StartProgram();
  LinkUp();
  Point("12.5");
  TypeVolume("13");
  if (HasFatalFailure()) return;
  program->Signal(SIGTERM);
  EXPECT_EQ(program->WaitForEnd(), -1);
  const std::string notice = NotKeptNotice("un fichier occupe la place d'un dossier");
  EXPECT_EQ(Occurrences(program->Output(), Utf8(notice) + "\r\n"), 1u) << program->Output();
  EXPECT_TRUE(SameModes(program->Modes(), program->ModesBefore()));
}

TEST_F(EndToEndUnwritableStateTest, AReadOnlyDisk) {
  if (::mount("tmpfs", stateHome.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
    GTEST_SKIP() << "no read-only disk can be mounted here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{stateHome};
  SaveAndExpectOneNotice("le disque est en lecture seule");
}

// The state directory's disk fills up during the titration and is still
// full at the save: the save on the drive completes with every point, the
// user is told once that the backup stopped, and the recovery file goes.
TEST_F(EndToEndUnwritableStateTest, ADiskThatFillsUpBeforeTheSave) {
  if (::mount("tmpfs", stateHome.c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "no small disk can be mounted here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{stateHome};
  StartMeter();
  StartProgram();
  LinkUp();
  Point("12.5");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(program->WaitUntilWaitingForKeys()) << "no key wait for the next volume";
  ASSERT_EQ(RecoveryFiles().size(), 1u);  // the point's version, before the disk is full
  {
    std::ofstream filler(stateHome + "/filler", std::ios::binary);
    const std::string block(1024, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  Point("13");
  EndAcquisition("2");
  Save();
  EXPECT_EQ(program->WaitForEnd(), 0);
  EXPECT_EQ(File("essai.RRR"), SavedRegressi("essai", {"12.5", "13"}));
  EXPECT_EQ(File("essai.XLS").size(), 8u + 5 + 2 * 37);
  const std::string notice = NotKeptNotice("le disque est plein");
  EXPECT_EQ(Occurrences(program->Output(), Utf8(notice)), 1u) << program->Output();
  EXPECT_EQ(program->Output().find("points de mesure"), std::string::npos);
  EXPECT_TRUE(RecoveryFiles().empty());
}

// Without an X server the graph cannot open: the first drawing ends the run.
TEST_F(EndToEndTest, GraphicsErrorWithoutADisplay) {
  StartMeter();
  StartProgram({}, false, /*withDisplay=*/false);
  LinkUp();
  EXPECT_EQ(program->WaitForEnd(), 1);
  const TerminalModel screen = program->Screen();
  EXPECT_EQ(screen.TrimmedRow(1), "Graphics error: graphics not initialized") << screen.Dump();
  meter->Stop();  // all it heard is in
  EXPECT_EQ(meter->Count(kModeQuery), 1);
  EXPECT_EQ(meter->Count(kRead), 0);
  EXPECT_TRUE(SameModes(program->Modes(), program->ModesBefore()));
}

}  // namespace
}  // namespace vrz::e2e
