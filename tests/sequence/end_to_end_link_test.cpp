// The link set-up of the real program on a pseudo-terminal, against the real
// simulated meter: its screens, its failure ends and the break key.
#include "sequence/end_to_end_fixture.h"

namespace vrz::e2e {
namespace {

struct Line {
  int row, column;
  int attribute;
  std::string text;
};

void ExpectLines(const TerminalModel& screen, const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    EXPECT_EQ(screen.Text(line.row, line.column, line.text.size()), line.text)
        << "row " << line.row << "\n" << screen.Dump();
    for (size_t i = 0; i < line.text.size(); ++i) {
      const int column = line.column + static_cast<int>(i);
      EXPECT_EQ(screen.At(column, line.row).attribute, line.attribute)
          << "row " << line.row << " column " << column;
    }
  }
}

// The terminal as the shell had it: its modes, default colours, the cursor
// shown.
void ExpectTerminalRestored(Program& program) {
  EXPECT_TRUE(SameModes(program.Modes(), program.ModesBefore()));
  const TerminalModel screen = program.Screen();
  EXPECT_TRUE(screen.defaultColours());
  EXPECT_TRUE(screen.cursorVisible());
}

using EndToEndLinkTest = EndToEndTest;

TEST_F(EndToEndLinkTest, TitleAndLinkSetUpScreenForCom1At9600) {
  StartMeter({"--readings", "7.02", "--baud", "9600"});
  StartProgram();
  ASSERT_TRUE(program->WaitForText(11, 6, "1 ou 2 "));
  // Ignored at the port prompt: a letter and F1 (ESC O P, the PC's 0 then 0x3B).
  program->Type("x");
  program->Type("\x1bOP");
  ASSERT_TRUE(TypeUntilScreen("1", [](const TerminalModel& s) {
    return s.Shows(12, 6, kRatePrompt);
  }));
  program->Type("\r");
  ASSERT_TRUE(program->WaitForText(22, 6, "puis appuyer sur une touche"));
  const TerminalModel screen = program->Screen();
  ExpectLines(screen, {
      {2, 6, 0x0E, "RECUPERATION DES DONNEES sur sortie s\x82rie PH-METRE TACUSSEL"},
      {3, 32, 0x0E, "PHM 210"},
      {5, 16, 0x0D, "pour traitement avec REGRESSI ou Tableur"},
      {6, 29, 0x0F, "Version 05/00"},
      {7, 26, 0x0F, "Auteur : ZOLBERANT"},
      {10, 6, 0x0F, kPortPrompt},
      {11, 6, 0x09, "1 ou 2 "},
      {12, 6, 0x0F, kRatePrompt},
      {13, 6, 0x07, "Le port COM1 est initialis\x82 \x85 9600 bauds ..."},
      {13, 50, 0x07, "=TY TACUSSEL PHM210"},
      {14, 1, 0x0E, "Liaison pH-m\x8Atre/ordinateur valide"},
      {19, 6, 0x83, "Etalonner, passer en Mesure pH"},
      {22, 6, 0x0E, "puis appuyer sur une touche"},
  });
  EXPECT_EQ(screen.Text(12, 50, 4), "9600");  // the default, accepted by Enter
  EXPECT_EQ(screen.TrimmedRow(11), "     1 ou 2");  // no key echoed
  EXPECT_EQ(screen.TrimmedRow(1), "");
  // The identification went out, nothing else yet: the mode query follows the key.
  EXPECT_TRUE(meter->WaitHeardMoreThan(kIdentify, 0));
  EXPECT_EQ(meter->Count(kIdentify), 1);
  EXPECT_EQ(meter->Count(kModeQuery), 0);
  program->Type(" ");
  EXPECT_TRUE(meter->WaitHeardMoreThan(kModeQuery, 0));
  program->Type("\x03");
  EXPECT_EQ(program->WaitForEnd(), 255);
}

TEST_F(EndToEndLinkTest, Com2At2400AfterARefusedRate) {
  StartMeter({"--readings", "7.02", "--baud", "2400"});
  StartProgram({}, /*meterOnCom2=*/true);
  ChoosePort('2');
  program->Type("1200");
  ASSERT_TRUE(program->WaitForText(12, 50, "1200"));
  program->Type("\r");
  // Asked again, with the default again.
  ASSERT_TRUE(program->WaitForText(12, 50, "9600"));
  program->Type("2400\r");
  ASSERT_TRUE(program->WaitForText(22, 6, "puis appuyer sur une touche"));
  const TerminalModel screen = program->Screen();
  const std::string confirmation = "Le port COM2 est initialis\x82 \x85 2400 bauds ...";
  ASSERT_EQ(confirmation.size(), 44u);
  ExpectLines(screen, {
      {12, 6, 0x07, kRatePrompt},  // written again after the field editor
      {12, 50, 0x07, "2400"},
      {13, 6, 0x07, confirmation},
      {13, 50, 0x07, "=TY TACUSSEL PHM210"},
      {14, 1, 0x0E, "Liaison pH-m\x8Atre/ordinateur valide"},
  });
  EXPECT_TRUE(meter->WaitHeardMoreThan(kIdentify, 0));  // on COM2, where the meter is
  EXPECT_EQ(meter->Count(kIdentify), 1);
  program->Type("\x03");
  EXPECT_EQ(program->WaitForEnd(), 255);
}

TEST_F(EndToEndLinkTest, EscAtThePortPromptEndsAfterARateWithNothingOnTheWire) {
  StartMeter();
  StartProgram();
  ASSERT_TRUE(program->WaitForText(11, 6, "1 ou 2 "));
  // Esc alone: it is told from a key sequence by the pause after it.
  ASSERT_TRUE(TypeUntilScreen("\x1b", [](const TerminalModel& s) {
    return s.Shows(12, 6, kRatePrompt);
  }));
  program->Type("4800");
  ASSERT_TRUE(program->WaitForText(12, 50, "4800"));
  program->Type("\r");
  ASSERT_TRUE(program->WaitForText(12, 50, "9600"));  // refused: asked again
  EXPECT_TRUE(program->Running());
  program->Type("\r");
  EXPECT_EQ(program->WaitForEnd(), 0);
  const TerminalModel screen = program->Screen();
  EXPECT_EQ(screen.TrimmedRow(13), "");
  EXPECT_EQ(screen.TrimmedRow(14), "");
  ExpectTerminalRestored(*program);
  meter->Stop();
  EXPECT_EQ(meter->Heard(), "");  // not one byte reached the meter
}

TEST_F(EndToEndLinkTest, SilentMeterFailsTheIdentificationAfterThreeSeconds) {
  StartMeter({"--silent"});
  StartProgram();
  ChoosePort('1');
  program->Type("\r");
  ASSERT_TRUE(program->WaitForText(13, 6, "Le port COM1 est initialis\x82 \x85 9600 bauds ..."));
  const auto asked = Clock::now();
  EXPECT_EQ(program->WaitForEnd(), 0);
  const auto waited = Clock::now() - asked;
  EXPECT_GE(waited, std::chrono::milliseconds(2900));
  EXPECT_LT(waited, std::chrono::milliseconds(8000));
  ExpectLines(program->Screen(), {
      {14, 1, 0x07, "Aucune r\x82ponse de " + meter->path() + " en 3 s"},
      {15, 1, 0x0E, "Probl\x8Ame de liaison pH-m\x8Atre/ordinateur"},
      {16, 1, 0x0E, "     Consulter le fichier LISEZMOI"},
  });
  EXPECT_EQ(program->Screen().TrimmedRow(13),
            "     Le port COM1 est initialis\x82 \x85 9600 bauds ...");  // empty reply
  EXPECT_EQ(program->Screen().TrimmedRow(14).size(), 21 + meter->path().size() + 7);
  EXPECT_EQ(meter->Count(kIdentify), 1);
  ExpectTerminalRestored(*program);
}

TEST_F(EndToEndLinkTest, BreakAtThePortPrompt) {
  StartMeter();
  StartProgram();
  ASSERT_TRUE(program->WaitForText(11, 6, "1 ou 2 "));
  program->Type("\x03");
  EXPECT_EQ(program->WaitForEnd(), 255);
  const TerminalModel screen = program->Screen();
  EXPECT_EQ(screen.Text(11, 14, 2), "^C") << screen.Dump();
  ExpectTerminalRestored(*program);
  meter->Stop();
  EXPECT_EQ(meter->Heard(), "");
}

TEST_F(EndToEndLinkTest, BreakWhileWaitingForTheIdentification) {
  StartMeter({"--silent"});
  StartProgram();
  ChoosePort('1');
  program->Type("\r");
  ASSERT_TRUE(meter->WaitHeardMoreThan(kIdentify, 0));  // the program now waits for its reply
  program->Type("\x03");
  EXPECT_EQ(program->WaitForEnd(), 255);
  const TerminalModel screen = program->Screen();
  EXPECT_EQ(screen.Text(13, 50, 2), "^C") << screen.Dump();
  EXPECT_EQ(screen.TrimmedRow(14), "");  // not the failure message
  ExpectTerminalRestored(*program);
}

// A meter left in millivolt measurement: the mode query goes on without end
// until the break key.
TEST_F(EndToEndLinkTest, BreakDuringTheModeWait) {
  StartMeter({"--mv"});
  StartProgram();
  LinkUp();
  ASSERT_TRUE(meter->WaitHeardMoreThan(kModeQuery, 3));
  program->Type("\x03");
  EXPECT_EQ(program->WaitForEnd(), 255);
  const TerminalModel screen = program->Screen();
  EXPECT_EQ(screen.Text(22, 33, 2), "^C") << screen.Dump();
  EXPECT_TRUE(screen.Shows(19, 6, "Etalonner, passer en Mesure pH", 0x83));
  ExpectTerminalRestored(*program);
}

}  // namespace
}  // namespace vrz::e2e
