// Whole runs of the program on the headless front end with the simulated
// meter inside, saving on a drive mapped to a temporary directory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/call_journal.h"
#include "support/faulty_file_system.h"
#include "support/faulty_recovery_calls.h"
#include "devices/meter_model.h"
#include "devices/posix_failures.h"
#include "devices/shell_word.h"
#include "devices/simulated_meter.h"
#include "data/output_text_file.h"
#include "main/recovery_backup.h"
#include "pc/uart.h"
#include "sequence/program.h"
#include "support/program_run.h"
#include "support/headless_machine.h"

namespace vrz {
namespace {

using testing::HeadlessMachine;
namespace fs = std::filesystem;

// Counts what reaches the serial ports, in front of the real bus.
class CountingBus : public UartBus {
 public:
  explicit CountingBus(std::unique_ptr<UartBus> inner) : inner_(std::move(inner)) {}
  uint8_t Read(uint16_t port) override {
    ++accesses;
    return inner_->Read(port);
  }
  void Write(uint16_t port, uint8_t value) override {
    ++accesses;
    if ((port & 7) == 0 && sendsToThr) sent.push_back(static_cast<char>(value));
    inner_->Write(port, value);
  }
  bool WaitLineStatus(uint16_t base, uint8_t bits, int timeoutMs) override {
    return inner_->WaitLineStatus(base, bits, timeoutMs);
  }
  int64_t NowMs() override { return inner_->NowMs(); }
  int accesses = 0;
  bool sendsToThr = false;
  std::string sent;

 private:
  std::unique_ptr<UartBus> inner_;
};

struct Snapshot {
  std::vector<std::string> rows;
  std::vector<std::vector<uint8_t>> attributes;
};

class WholeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vrz-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    setenv("VRZ_DRIVE_A", dir.c_str(), 1);
    setenv("VRZ_DRIVE_C", dir.c_str(), 1);
    settings.readings = {7.02};
    settings.noise = 0;
    files = std::make_unique<FaultyFileSystem>();
    faults = files.get();
  }
  void TearDown() override {
    unsetenv("VRZ_DRIVE_A");
    unsetenv("VRZ_DRIVE_C");
    fs::remove_all(dir);
  }

  // The ports and drives, as they are at the start of the run.
  void Attach() {
    auto ports = std::make_unique<PcSerialPorts>(*pc.machine.frontEnd, pc.machine.console);
    for (uint16_t base : {uart::kCom1Base, uart::kCom2Base}) {
      ports->Attach(base, std::make_unique<SimulatedMeterLink>(std::make_shared<MeterModel>(settings),
                                                               *pc.machine.frontEnd));
    }
    auto counting = std::make_unique<CountingBus>(std::move(ports));
    bus = counting.get();
    pc.machine.uart = std::move(counting);
    pc.machine.files = std::move(files);
    pc.machine.curveCommand = ShellCurveCommand();  // as the composition root gives it
  }

  Snapshot Capture() const {
    Snapshot shot;
    for (int row = 1; row <= 25; ++row) {
      shot.rows.push_back(pc.Row(row));
      std::vector<uint8_t> attributes;
      for (int c = 1; c <= 80; ++c) attributes.push_back(pc.AttributeAt(c, row));
      shot.attributes.push_back(attributes);
    }
    return shot;
  }
  // A copy of the screen when the program reaches this point of the script.
  void CaptureInto(Snapshot& shot) {
    pc.keys.Do([this, &shot] { shot = Capture(); });
  }
  void CaptureGraphInto(Framebuffer& graph) {
    pc.keys.Do([this, &graph] { graph = pc.machine.video.graph; });
  }

  // Keys: each FlushKeyboard takes one idle step of the script.
  void LinkSetup(char port = '1', const std::string& baud = "\r") {
    pc.keys.Idle();  // the flush before the port prompt
    pc.keys.Type(std::string(1, port));
    pc.keys.Type(baud);
    pc.keys.Type(" ");  // meter calibrated
  }
  void Point(const std::string& volume, int cycles = 1) {
    pc.keys.Type(volume + "\r");
    pc.keys.Idle(cycles);  // the flush, then cycles - 1 readings with no key
    pc.keys.Type("\r");
    pc.keys.Idle();  // the flush after the key read
  }
  void EndAcquisition() {
    pc.keys.Type("1000\r");
    pc.keys.Idle();
  }
  void Save(const std::string& drive = "\r", const std::string& name = "essai\r",
            const std::string& comment = "essai\r") {
    pc.keys.Idle();  // the flush of the save dialogue
    pc.keys.Type(drive);
    pc.keys.Type(name);
    pc.keys.Type(comment);
  }
  int Run(std::vector<std::string> arguments = {}) {
    Attach();
    return RunProgram(pc.machine, arguments);
  }
  std::string File(const std::string& name) const {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return fs::exists(dir + "/" + name); }

  HeadlessMachine pc;
  MeterSettings settings;
  std::string dir;
  std::unique_ptr<FaultyFileSystem> files;
  FaultyFileSystem* faults = nullptr;
  CountingBus* bus = nullptr;
};

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

const std::string kRegressiHeader =
    "EVARISTE REGRESSI 2.0\r\nPh-m\x8Atre Tacussel PHM 210\r\nV pH\r\n"
    "volume de r\x82" "actif ajout\x82\r\npH mesur\x82\r\n";

TEST_F(WholeRunTest, OnePointSavedInBothFilesByteForByte) {
  LinkSetup();
  Point("12.5", 3);
  EndAcquisition();
  Save();
  EXPECT_EQ(Run(), 0);
  const std::string regressi = File("essai.RRR");
  EXPECT_EQ(regressi, kRegressiHeader + "essai\r\n 1.2500000000E+01  7.0200000000E+00\r\n");
  EXPECT_EQ(regressi.size(), 137u);
  const std::string sheet = File("essai.XLS");
  EXPECT_EQ(sheet, "essai\r\nV\tpH\r\n 1.2500000000E+01\t 7.0200000000E+00\r\n");
  EXPECT_EQ(sheet.size(), 50u);
  EXPECT_EQ(pc.TrimmedRow(10), "    Les fichiers sont disponibles pour le traitement");
  EXPECT_EQ(pc.TrimmedRow(12), "    Maintenant ... \x85 vous de jouer !");
  EXPECT_EQ(pc.AttributeAt(5, 10), 0x0F);
  EXPECT_EQ(pc.keys.endStatus, 0);
  EXPECT_EQ(pc.keys.endNotes,
            (std::vector<std::string>{
                "Fichiers enregistr\x82s : " + dir + "/essai.RRR, " + dir + "/essai.XLS",
                "Courbe : vrz-courbe " + dir + "/essai.RRR"}));
}

TEST_F(WholeRunTest, RegressiOnlySavesOneFileAndEndsGreen) {
  LinkSetup();
  Point("12.5");
  EndAcquisition();
  Save();
  EXPECT_EQ(Run({"/R"}), 0);
  EXPECT_TRUE(Exists("essai.RRR"));
  EXPECT_FALSE(Exists("essai.XLS"));
  EXPECT_EQ(pc.TrimmedRow(10), "    Le fichier est disponible pour le traitement avec REGRESSI");
  EXPECT_EQ(pc.TrimmedRow(12), "    Maintenant ... \x85 vous de jouer !");
  EXPECT_EQ(pc.AttributeAt(5, 12), 0x02);
  EXPECT_EQ(pc.keys.endNotes,
            (std::vector<std::string>{"Fichier enregistr\x82 : " + dir + "/essai.RRR",
                                      "Courbe : vrz-courbe " + dir + "/essai.RRR"}));
}

// A drive with no folder of its own is the current directory: the user is
// still told the whole path.
TEST_F(WholeRunTest, TheCurrentDirectoryIsSaidAsAWholePath) {
  unsetenv("VRZ_DRIVE_C");
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  LinkSetup();
  Point("12.5");
  EndAcquisition();
  Save("C\r");
  const int status = Run({"/R"});
  const std::string here = fs::current_path().string();
  fs::current_path(before);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Exists("essai.RRR"));
  EXPECT_EQ(pc.keys.endNotes,
            (std::vector<std::string>{"Fichier enregistr\x82 : " + here + "/essai.RRR",
                                      "Courbe : vrz-courbe " + here + "/essai.RRR"}));
}

// A folder whose name a shell would split or take as quotes: the curve's
// command is one quoted word, the files' line says the path as it is.
TEST_F(WholeRunTest, TheCurveCommandQuotesAPathAShellWouldSplit) {
  const std::string folder = dir + "/Titrages d'Anne";
  fs::create_directory(folder);
  setenv("VRZ_DRIVE_C", folder.c_str(), 1);
  LinkSetup();
  Point("12.5");
  EndAcquisition();
  Save("C\r");
  EXPECT_EQ(Run({"/R"}), 0);
  EXPECT_TRUE(fs::exists(folder + "/essai.RRR"));
  EXPECT_EQ(pc.keys.endNotes,
            (std::vector<std::string>{
                "Fichier enregistr\x82 : " + folder + "/essai.RRR",
                "Courbe : vrz-courbe '" + dir + "/Titrages d'\\''Anne/essai.RRR'"}));
}

// A break after the REGRESSI file is safe, during its confirmation: the end
// still says where it went.
TEST_F(WholeRunTest, BreakDuringTheSaveStillSaysWhatWasWritten) {
  LinkSetup();
  Point("12.5");
  EndAcquisition();
  Save();
  pc.keys.DeliverAtAnyWait(true);
  pc.keys.Break();  // during the pause after "... sauvegardés dans fichier essai.RRR"
  EXPECT_EQ(Run(), 255);
  EXPECT_FALSE(Exists("essai.XLS"));
  EXPECT_EQ(pc.keys.endNotes,
            (std::vector<std::string>{"Fichier enregistr\x82 : " + dir + "/essai.RRR",
                                      "Courbe : vrz-courbe " + dir + "/essai.RRR"}));
}

TEST_F(WholeRunTest, EmptyTitration) {
  LinkSetup();
  EndAcquisition();
  Snapshot saving;
  pc.keys.Idle();
  CaptureInto(saving);
  pc.keys.Type("\r");
  pc.keys.Type("vide\r");
  pc.keys.Type("\r");  // empty comment
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Trimmed(saving.rows[2]), "0 enregistrements");
  EXPECT_EQ(File("vide.RRR"), kRegressiHeader + "\r\n");
  EXPECT_EQ(File("vide.XLS"), "\r\nV\tpH\r\n");
}

TEST_F(WholeRunTest, InvalidVolumesAreAskedAgain) {
  LinkSetup();
  for (const char* refused : {"1,5", ".5", "-1", "1e3", "1.2.3", ""}) {
    pc.keys.Type(std::string(refused) + "\r");
  }
  Point("12.");
  Point("007");
  pc.keys.Type("1000.000\r");
  pc.keys.Idle();
  Save();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(File("essai.RRR"), kRegressiHeader +
                                   "essai\r\n 1.2000000000E+01  7.0200000000E+00\r\n"
                                   " 7.0000000000E+00  7.0200000000E+00\r\n");
}

TEST_F(WholeRunTest, LinkSetUpScreenForCom1At9600) {
  Snapshot shot;
  pc.keys.Idle();
  pc.keys.Type("x");  // ignored
  pc.keys.TypeExtended(0x3B);
  pc.keys.Type("1");
  pc.keys.Type("\r");
  CaptureInto(shot);  // at the calibration prompt's key wait
  pc.keys.Break();
  EXPECT_EQ(Run(), 255);
  struct Line {
    int row, column;
    uint8_t attribute;
    std::string text;
  };
  for (const Line& line : std::vector<Line>{
           {10, 6, 0x0F, "Indiquer le n\xF8 du port s\x82rie sur lequel est branch\x82 le pH-m\x8Atre"},
           {11, 6, 0x09, "1 ou 2 "},
           {12, 6, 0x0F, "Indiquer la vitesse de transfert en bauds :"},
           {12, 50, 0x0F, "9600"},  // the default, left displayed
           {13, 6, 0x07, "Le port COM1 est initialis\x82 \x85 9600 bauds ..."},
           {13, 50, 0x07, "=TY TACUSSEL PHM210"},
           {14, 1, 0x0E, "Liaison pH-m\x8Atre/ordinateur valide"},
           {19, 6, 0x83, "Etalonner, passer en Mesure pH"},
           {22, 6, 0x0E, "puis appuyer sur une touche"}}) {
    EXPECT_EQ(shot.rows[line.row - 1].substr(line.column - 1, line.text.size()), line.text)
        << "row " << line.row;
    EXPECT_EQ(shot.attributes[line.row - 1][line.column - 1], line.attribute) << "row " << line.row;
  }
  EXPECT_EQ(Trimmed(shot.rows[10]), "     1 ou 2");  // nothing echoed at the port prompt
}

TEST_F(WholeRunTest, Com2At2400) {
  Snapshot shot;
  pc.keys.Idle();
  pc.keys.Type("2");
  pc.keys.Type("1200\r");  // refused: asked again with the default
  pc.keys.Type("2400\r");
  CaptureInto(shot);
  pc.keys.Break();
  EXPECT_EQ(Run(), 255);
  const std::string confirmation = "Le port COM2 est initialis\x82 \x85 2400 bauds ...";
  EXPECT_EQ(confirmation.size(), 44u);
  EXPECT_EQ(shot.rows[12].substr(5, 44), confirmation);
  EXPECT_EQ(shot.attributes[11][5], 0x07);  // the prompt again, after the field editor
}

TEST_F(WholeRunTest, EscAtThePortPromptEndsAfterARateWithNothingSent) {
  pc.keys.Idle();
  pc.keys.Type("\x1b");
  pc.keys.Type("4800\r");
  pc.keys.Type("\r");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(bus->accesses, 0);
  EXPECT_EQ(pc.TrimmedRow(13), "");
}

TEST_F(WholeRunTest, SilentMeterFailsTheIdentification) {
  settings.silent = true;
  pc.keys.Idle();
  pc.keys.Type("1");
  pc.keys.Type("\r");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(pc.TrimmedRow(14), "Probl\x8Ame de liaison pH-m\x8Atre/ordinateur");
  EXPECT_EQ(pc.TrimmedRow(15), "     Consulter le fichier LISEZMOI");
  EXPECT_EQ(pc.AttributeAt(1, 14), 0x0E);
}

TEST_F(WholeRunTest, CommandsOnTheWire) {
  LinkSetup();
  Point("12.5", 2);
  EndAcquisition();
  Save();
  Attach();
  bus->sendsToThr = true;
  EXPECT_EQ(RunProgram(pc.machine, {}), 0);
  // 0x0C is the divisor, written while the latch is on.
  EXPECT_EQ(bus->sent, std::string("\x0C?TY\r?ST\r?RD pH\r?RD pH\r"));
}

void ExpectCross(const Framebuffer& graph, int x, int y) {
  for (int d = -2; d <= 2; ++d) {
    if (x + d >= 0 && x + d < 640 && y >= 0 && y < 480) {
      EXPECT_EQ(graph.At(x + d, y), 14);
    }
    if (y + d >= 0 && y + d < 480 && x >= 0 && x < 640) {
      EXPECT_EQ(graph.At(x, y + d), 14);
    }
  }
}

TEST_F(WholeRunTest, GraphAxesLabelsAndCrosses) {
  settings.readings = {7.02, 7.02, 7.02, 7.02, 1e30};
  LinkSetup();
  Point("12.5");
  Point("30.9");
  Point("31.1");
  Point("1000000");
  Point("5");
  Framebuffer graph;
  pc.keys.Type("1000");
  CaptureGraphInto(graph);
  pc.keys.Type("\r");
  pc.keys.Idle();
  Save();
  EXPECT_EQ(Run(), 0);
  ExpectCross(graph, 270, 140);
  ExpectCross(graph, 638, 140);  // 30.9 ml: cut at the right edge
  EXPECT_EQ(graph.At(639, 140), 14);
  // Axes and ticks in white, a label in light cyan, the box in yellow.
  EXPECT_EQ(graph.At(20, 0), 15);
  EXPECT_EQ(graph.At(620, 280), 15);
  EXPECT_EQ(graph.At(22, 260), 15);
  EXPECT_EQ(graph.At(23, 260), 0);
  EXPECT_EQ(graph.At(620, 278), 15);
  EXPECT_EQ(graph.At(20, 340), 14);
  EXPECT_EQ(graph.At(470, 380), 14);
  int cyanNearTop = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) cyanNearTop += graph.At(x, y) == 11;
  EXPECT_GT(cyanNearTop, 0);  // "14" at the very top
  // Nothing of 31.1 ml shows, and 5 ml with a reading of 1e30 is off the top.
  for (int y = 130; y <= 150; ++y) {
    if (y != 140) {
      EXPECT_NE(graph.At(639, y), 14) << y;
    }
  }
  EXPECT_EQ(graph.At(120, 0), 0);
  const std::string regressi = File("essai.RRR");
  EXPECT_NE(regressi.find(" 1.0000000000E+06  7.0200000000E+00"), std::string::npos);
  EXPECT_NE(regressi.find(" 5.0000000000E+00  1.0000000000E+30"), std::string::npos);
}

// The acquisition screen as DrawAcquisitionScreen leaves it with this credit line.
Framebuffer AcquisitionScreen(std::string_view creditLine) {
  HeadlessMachine pc;
  pc.machine.console.Start();
  DrawAcquisitionScreen(pc.machine.console, pc.machine.graph, creditLine);
  return pc.machine.video.graph;
}

// Only this line on the graph screen, drawn as the credit line is.
Framebuffer CreditLineAlone(std::string_view creditLine) {
  HeadlessMachine pc;
  pc.machine.console.Start();
  GraphSurface& graph = pc.machine.graph;
  graph.OpenSurface();
  graph.UseColour(3);
  graph.UseTextSize(2);
  graph.DrawText(20, 460, creditLine);
  return pc.machine.video.graph;
}

// The credit line's rows: size 2 from y 460.
bool SameCreditRows(const Framebuffer& a, const Framebuffer& b) {
  for (int y = 452; y < Framebuffer::kHeight; ++y) {
    for (int x = 0; x < Framebuffer::kWidth; ++x) {
      if (a.At(x, y) != b.At(x, y)) return false;
    }
  }
  return true;
}

// The line the program is given is the graph screen's last line, in dark
// cyan at size 2; nothing else of the screen changes with it.
TEST_F(WholeRunTest, TheCreditLineIsTheOneGiven) {
  const std::string school = "Lyc\x82" "e Curie - labo@curie.example.fr";
  const Framebuffer byDefault = AcquisitionScreen(kDefaultCreditLine);
  const Framebuffer schools = AcquisitionScreen(school);
  EXPECT_TRUE(SameCreditRows(schools, CreditLineAlone(school)));
  EXPECT_TRUE(SameCreditRows(byDefault, CreditLineAlone(kDefaultCreditLine)));
  EXPECT_FALSE(SameCreditRows(schools, byDefault));
  for (int y = 0; y < 452; ++y) {
    for (int x = 0; x < Framebuffer::kWidth; ++x) {
      ASSERT_EQ(schools.At(x, y), byDefault.At(x, y)) << x << ", " << y;
    }
  }

  // The whole run draws the line it is given.
  LinkSetup();
  Framebuffer shown;
  CaptureGraphInto(shown);  // at the first volume
  pc.keys.Break();
  Attach();
  NoBackup backup;
  EXPECT_EQ(RunProgram(pc.machine, {}, backup, school), 255);
  EXPECT_TRUE(SameCreditRows(shown, schools));
}

TEST_F(WholeRunTest, SaveDialogueScreenWithTheFloppyWarningAndARefusedName) {
  LinkSetup();
  Point("12.5");
  EndAcquisition();
  Snapshot shot;
  pc.keys.Idle();
  pc.keys.Type("a");
  pc.keys.Type("\r");
  pc.keys.Type("ess.ai\r");
  pc.keys.Type("essai\r");
  CaptureInto(shot);  // at the comment
  pc.keys.Type("essai\r");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Trimmed(shot.rows[0]), "S A U V E G A R D E");
  EXPECT_EQ(shot.attributes[0][0], 0x0D);
  EXPECT_EQ(Trimmed(shot.rows[2]), "1 enregistrements");
  EXPECT_EQ(shot.attributes[2][0], 0x0E);
  EXPECT_EQ(shot.rows[4].substr(4, 49), "Entrez le nom de l'unit\x82 de disque (A, B, ou C) :");
  EXPECT_EQ(shot.rows[4].substr(55, 1), "a");
  EXPECT_EQ(shot.rows[6].substr(4, 52), "V\x82rifier la pr\x82sence d'une disquette dans le lecteur");
  EXPECT_EQ(shot.attributes[6][4], 0x05);
  EXPECT_EQ(shot.rows[9].substr(4, 41), "Entrez le nom du fichier (8 car. max.) : ");
  EXPECT_EQ(shot.attributes[9][4], 0x0E);
  EXPECT_EQ(shot.rows[9].substr(45, 5), "essai");
  EXPECT_EQ(Trimmed(shot.rows[10]), "");  // the refusal is cleared after its effect
  EXPECT_EQ(shot.rows[11].substr(4, 24), "Entrez un commentaire : ");
  EXPECT_EQ(shot.attributes[11][4], 0x07);
  std::vector<int> tones;
  for (int hz = 20; hz <= 300; hz += 10) tones.push_back(hz);
  tones.push_back(0);
  EXPECT_EQ(pc.keys.tones, tones);
  EXPECT_TRUE(Exists("essai.RRR"));
}

TEST_F(WholeRunTest, DriveCHasNoWarningAndAGreyPrompt) {
  LinkSetup();
  EndAcquisition();
  Snapshot shot;
  pc.keys.Idle();
  pc.keys.Type("C");
  pc.keys.Type("\r");
  CaptureInto(shot);
  pc.keys.Type("essai\r");
  pc.keys.Type("\r");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Trimmed(shot.rows[6]), "");
  EXPECT_EQ(shot.attributes[9][4], 0x07);
  EXPECT_TRUE(Exists("essai.RRR"));
}

TEST_F(WholeRunTest, RegressiCreationRetriedUntilTheDriveIsThere) {
  const std::string missing = dir + "/stick";
  setenv("VRZ_DRIVE_A", missing.c_str(), 1);
  LinkSetup();
  Point("12.5");
  EndAcquisition();
  Save();
  Snapshot shot;
  CaptureInto(shot);  // first failure: the key wait
  pc.keys.Type(" ");  // fails again
  pc.keys.Do([missing] { fs::create_directory(missing); });
  pc.keys.Type(" ");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(shot.rows[15].substr(4, 26), "disque non pr\x88t ou prot\x82g\x82");
  EXPECT_EQ(shot.attributes[15][4], 0x0D);
  EXPECT_EQ(shot.rows[16].substr(4, 44), "Faites le n\x82" "cessaire puis frapper une touche");
  EXPECT_EQ(shot.attributes[16][4], 0x0F);
  EXPECT_EQ(File("stick/essai.RRR").size(), 137u);
  EXPECT_EQ(File("stick/essai.XLS").size(), 50u);
  EXPECT_EQ(pc.keys.endNotes,
            (std::vector<std::string>{
                "Fichiers enregistr\x82s : " + missing + "/essai.RRR, " + missing + "/essai.XLS",
                "Courbe : vrz-courbe " + missing + "/essai.RRR"}));
}

// A real read-only file of that name, whoever runs the program: kept as it
// was, the disk problem shown until the user makes the file writable.
TEST_F(WholeRunTest, ARealReadOnlyRegressiFileIsRefusedUntilMadeWritable) {
  const std::string path = dir + "/essai.RRR";
  std::ofstream(path, std::ios::binary) << "ancien";
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  LinkSetup();
  Point("12.5");
  EndAcquisition();
  Save();
  Snapshot shot;
  CaptureInto(shot);  // first failure: the key wait
  std::string kept;
  pc.keys.Do([&] {
    kept = File("essai.RRR");
    ::chmod(path.c_str(), 0644);
  });
  pc.keys.Type(" ");
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(shot.rows.size(), 25u) << "the disk problem was never shown";
  EXPECT_EQ(shot.rows[15].substr(4, 26), "disque non pr\x88t ou prot\x82g\x82");
  EXPECT_EQ(kept, "ancien");
  EXPECT_EQ(File("essai.RRR").size(), 137u);
  EXPECT_EQ(File("essai.XLS").size(), 50u);
}

TEST_F(WholeRunTest, RegressiWriteFailureIsRetriedWithNoPointLost) {
  faults->Fail(FaultyFileSystem::Call::kWrite, 1, HostFailure::kNoSpace);
  faults->Fail(FaultyFileSystem::Call::kSync, 1, HostFailure::kIoError);
  LinkSetup();
  for (int i = 1; i <= 5; ++i) Point(std::to_string(i));
  EndAcquisition();
  Save();
  pc.keys.Type(" ");  // disk full: the user makes room
  pc.keys.Type(" ");  // the second try fails at the close
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(File("essai.RRR").size(), 95u + 5 + 5 * 37);
  EXPECT_EQ(faults->Count(FaultyFileSystem::Call::kCreate), 4);  // three RRR, one XLS
}

TEST_F(WholeRunTest, SpreadsheetFailureEndsWithTheReportAndKeepsRegressi) {
  faults->Fail(FaultyFileSystem::Call::kCreate, 2, HostFailure::kAccessDenied);
  LinkSetup();
  Point("12.5");
  EndAcquisition();
  Save();
  EXPECT_EQ(Run(), 5);
  EXPECT_EQ(File("essai.RRR").size(), 137u);
  EXPECT_NE(pc.keys.standardOutput.find("Runtime error 005 at "), std::string::npos);
  EXPECT_EQ(pc.keys.endNotes,
            (std::vector<std::string>{
                "Fichier enregistr\x82 : " + dir + "/essai.RRR",
                "Courbe : vrz-courbe " + dir + "/essai.RRR",
                "Erreur 005 : l'acc\x8As au fichier est refus\x82 (" + dir + "/essai.XLS)"}));
}

TEST_F(WholeRunTest, TheHundredthPointEndsTheAcquisition) {
  LinkSetup();
  for (int i = 1; i <= 100; ++i) Point(std::to_string(i) + ".5");
  Save();
  EXPECT_EQ(Run(), 0);
  const std::string regressi = File("essai.RRR");
  EXPECT_EQ(regressi.size(), 95u + 5 + 100 * 37);
  EXPECT_NE(regressi.find(" 1.0050000000E+02  7.0200000000E+00\r\n"), std::string::npos);
}

TEST_F(WholeRunTest, BreakInTheMeasurementLoop) {
  LinkSetup();
  pc.keys.Type("12");
  pc.keys.Break();
  EXPECT_EQ(Run(), 255);
  EXPECT_EQ(pc.keys.endStatus, 255);
  EXPECT_TRUE(pc.keys.endNotes.empty());
}

TEST_F(WholeRunTest, BreakWhileWaitingForTheMeter) {
  settings.silent = true;
  pc.keys.Idle();
  pc.keys.Type("1");
  pc.keys.Type("\r");
  pc.keys.DeliverAtAnyWait(true);
  pc.keys.Break();
  EXPECT_EQ(Run(), 255);
  EXPECT_EQ(pc.Row(13, 50, 2), "^C");
}

// Whole runs with the titration kept in a state directory as the program
// keeps it, the calls to the drive and to the state directory written down
// in one journal.
class WholeRunWithBackupTest : public WholeRunTest {
 protected:
  void SetUp() override {
    WholeRunTest::SetUp();
    char pattern[] = "/tmp/vrz-run-state-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    stateHome = pattern;
    files = std::make_unique<FaultyFileSystem>(journal);
    faults = files.get();
    backup = std::make_unique<RecoveryBackup>(recovery, State(), StartDateTime{2026, 12, 30, 9, 18, 27});
  }
  void TearDown() override {
    WholeRunTest::TearDown();
    fs::remove_all(stateHome);
  }
  int RunWithBackup(std::vector<std::string> arguments = {}) {
    Attach();
    return RunProgram(pc.machine, arguments, *backup);
  }
  std::string State() const { return stateHome + "/vrz"; }
  std::string RunFile() const { return State() + "/vrz-2026-12-30-091827.RRR"; }
  // The journal from the save's first creation on.
  std::vector<std::string> TheSave() const {
    const auto& entries = journal.entries;
    return {std::find(entries.begin(), entries.end(), "create A:essai.RRR"), entries.end()};
  }
  // From the next version on, the state directory's disk is full.
  void FillTheStateDisk(bool removalFails) {
    pc.keys.Do([this, removalFails] {
      using RecoveryCall = FaultyRecoveryCalls::Call;
      recovery.FailFrom(RecoveryCall::kWrite, recovery.Count(RecoveryCall::kWrite) + 1, ENOSPC);
      if (removalFails) recovery.FailFrom(RecoveryCall::kRemove, 1, ENOSPC);
    });
  }

  std::string stateHome;
  CallJournal journal;
  FaultyRecoveryCalls recovery{journal};
  std::unique_ptr<RecoveryBackup> backup;
};

// The saved files are on the disk, data and name, before the recovery file
// goes: a power cut or a stick pulled out at any moment leaves the
// titration in one place at least.
TEST_F(WholeRunWithBackupTest, TheSavedFilesAndTheirFolderAreSyncedBeforeTheRecoveryFileGoes) {
  LinkSetup();
  Point("12.5");
  Point("13");
  EndAcquisition();
  Save();
  ASSERT_EQ(RunWithBackup(), 0);
  EXPECT_EQ(TheSave(), (std::vector<std::string>{
                           "create A:essai.RRR", "sync A:essai.RRR", "close A:essai.RRR",
                           "sync folder A:essai.RRR", "create A:essai.XLS", "sync A:essai.XLS",
                           "close A:essai.XLS", "sync folder A:essai.XLS",
                           "remove " + RunFile(), "sync directory " + State()}));
  EXPECT_FALSE(fs::exists(RunFile()));
  EXPECT_EQ(File("essai.RRR").size(), 95u + 5 + 2 * 37);
}

TEST_F(WholeRunWithBackupTest, WithOnlyTheRegressiFileTheSameOrder) {
  LinkSetup();
  Point("12.5");
  EndAcquisition();
  Save();
  ASSERT_EQ(RunWithBackup({"/R"}), 0);
  EXPECT_EQ(TheSave(), (std::vector<std::string>{"create A:essai.RRR", "sync A:essai.RRR",
                                                 "close A:essai.RRR", "sync folder A:essai.RRR",
                                                 "remove " + RunFile(),
                                                 "sync directory " + State()}));
  EXPECT_FALSE(fs::exists(RunFile()));
}

class FolderSyncFailureTest : public WholeRunWithBackupTest,
                              public ::testing::WithParamInterface<int> {};

// The REGRESSI file's folder cannot be synchronised (a stick failing, full,
// pulled out): the file is not confirmed, the disk problem is shown and the
// whole file written again once the user has seen to it; the recovery file
// stays until then.
TEST_P(FolderSyncFailureTest, AtTheRegressiFileItIsTheDiskProblem) {
  faults->Fail(FaultyFileSystem::Call::kSyncFolder, 1, HostFailureForErrno(GetParam()));
  LinkSetup();
  Point("12.5");
  EndAcquisition();
  Save();
  Snapshot shot;
  bool keptMeanwhile = false;
  pc.keys.Do([&] {  // at the key wait of the disk problem
    shot = Capture();
    keptMeanwhile = fs::exists(RunFile());
  });
  pc.keys.Type(" ");
  ASSERT_EQ(RunWithBackup(), 0);
  ASSERT_EQ(shot.rows.size(), 25u) << "the disk problem was never shown";
  EXPECT_EQ(shot.rows[15].substr(4, 26), "disque non pr\x88t ou prot\x82g\x82");
  EXPECT_EQ(Trimmed(shot.rows[19]), "") << "confirmed before its folder was synchronised";
  EXPECT_TRUE(keptMeanwhile);
  EXPECT_EQ(File("essai.RRR").size(), 137u);
  EXPECT_EQ(faults->Count(FaultyFileSystem::Call::kCreate), 3);  // two RRR, one XLS
  EXPECT_FALSE(fs::exists(RunFile()));
}

// The spreadsheet file's folder cannot be synchronised: the run-time error
// report, as for any failure at its close; the recovery file is kept and
// said, beside the REGRESSI file already on the disk.
TEST_P(FolderSyncFailureTest, AtTheSpreadsheetFileTheRecoveryFileIsKept) {
  faults->Fail(FaultyFileSystem::Call::kSyncFolder, 2, HostFailureForErrno(GetParam()));
  LinkSetup();
  Point("12.5");
  EndAcquisition();
  Save();
  const int code = FailureCodeFor(HostFailureForErrno(GetParam()));
  EXPECT_EQ(RunWithBackup(), code);
  EXPECT_NE(pc.keys.standardOutput.find(RuntimeErrorReport(code, IoPlace::kClose)),
            std::string::npos);
  EXPECT_EQ(File("essai.RRR").size(), 137u);
  EXPECT_TRUE(fs::exists(RunFile()));
  EXPECT_EQ(std::count(journal.entries.begin(), journal.entries.end(), "remove " + RunFile()), 0);
  EXPECT_EQ(pc.keys.endNotes,
            (std::vector<std::string>{"Fichier enregistr\x82 : " + dir + "/essai.RRR",
                                      "Courbe : vrz-courbe " + dir + "/essai.RRR",
                                      RuntimeErrorNote(code, dir + "/essai.XLS"),
                                      PointsKeptLine(1, RunFile())}));
}

INSTANTIATE_TEST_SUITE_P(Errors, FolderSyncFailureTest, ::testing::Values(EIO, ENOSPC, ENODEV),
                         [](const auto& info) {
                           return std::string(info.param == EIO      ? "DeviceError"
                                              : info.param == ENOSPC ? "DiskFull"
                                                                     : "StickPulledOut");
                         });

// The state directory's disk fills up during the titration and stays full
// through the save: the save on the drive completes with every point, and
// the user is told that the backup stopped.
TEST_F(WholeRunWithBackupTest, AFullStateDirectoryDuringTheSaveLosesNothing) {
  LinkSetup();
  Point("12.5");
  FillTheStateDisk(false);
  Point("13");
  Point("14");
  EndAcquisition();
  Save();
  ASSERT_EQ(RunWithBackup(), 0);
  EXPECT_EQ(File("essai.RRR"), kRegressiHeader + "essai\r\n" +
                                   " 1.2500000000E+01  7.0200000000E+00\r\n"
                                   " 1.3000000000E+01  7.0200000000E+00\r\n"
                                   " 1.4000000000E+01  7.0200000000E+00\r\n");
  EXPECT_EQ(File("essai.XLS").size(), 8u + 5 + 3 * 37);
  EXPECT_EQ(pc.keys.endNotes,
            (std::vector<std::string>{
                "Fichiers enregistr\x82s : " + dir + "/essai.RRR, " + dir + "/essai.XLS",
                "Courbe : vrz-courbe " + dir + "/essai.RRR", NotKeptNotice(State(), PosixFailure(ENOSPC))}));
  EXPECT_FALSE(fs::exists(RunFile()));
}

// Even the recovery file's removal fails on that disk: the save is done all
// the same, and the user is told the file stays.
TEST_F(WholeRunWithBackupTest, ARecoveryFileThatCannotBeRemovedIsSaid) {
  LinkSetup();
  Point("12.5");
  FillTheStateDisk(true);
  Point("13");
  EndAcquisition();
  Save();
  ASSERT_EQ(RunWithBackup(), 0);
  EXPECT_EQ(File("essai.RRR").size(), 95u + 5 + 2 * 37);
  EXPECT_EQ(File("essai.XLS").size(), 8u + 5 + 2 * 37);
  EXPECT_EQ(pc.keys.endNotes,
            (std::vector<std::string>{
                "Fichiers enregistr\x82s : " + dir + "/essai.RRR, " + dir + "/essai.XLS",
                "Courbe : vrz-courbe " + dir + "/essai.RRR", NotKeptNotice(State(), PosixFailure(ENOSPC)),
                RunFileLeftLine(RunFile(), PosixFailure(ENOSPC))}));
  EXPECT_TRUE(fs::exists(RunFile()));
}

}  // namespace
}  // namespace vrz
