// The link set-up of the real program on a pseudo-terminal, against the real
// simulated meter: its screens, its failure ends and the break key.
#include "sequence/end_to_end_fixture.h"

#include "pc/fonts.h"
#include "pc/render.h"
#include "support/private_x_server.h"
#include "support/pty_pair.h"
#include "support/x_message_box.h"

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
  ASSERT_TRUE(TypeWhenWaitingForKeys("x"));
  program->Type("\x1bOP");
  program->Type("1");
  ASSERT_TRUE(program->WaitForText(12, 6, kRatePrompt)) << program->Screen().Dump();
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
  ASSERT_TRUE(TypeWhenWaitingForKeys("\x1b"));
  ASSERT_TRUE(program->WaitForText(12, 6, kRatePrompt)) << program->Screen().Dump();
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
  EXPECT_EQ(program->Screen().TrimmedRow(14).size(), 18 + meter->path().size() + 7);
  EXPECT_EQ(meter->Count(kIdentify), 1);
  ExpectTerminalRestored(*program);
}

// A meter that answers the identification with something else: the reply
// is shown on row 13 as always, and the line after it names the device and
// the reply.
TEST_F(EndToEndLinkTest, WrongIdentificationReplyIsNamedWithItsDevice) {
  testing::PtyPair wrongMeter;
  ASSERT_FALSE(wrongMeter.path().empty());
  program = std::make_unique<Program>(
      std::vector<std::string>{},
      std::map<std::string, std::string>{{"VRZ_DISPLAY", "terminal"},
                                         {"VRZ_COM1", wrongMeter.path()},
                                         {"VRZ_COM2", "sim"}},
      std::vector<std::string>{});
  ChoosePort('1');
  program->Type("\r");
  ASSERT_EQ(wrongMeter.Receive(4, 10000), "?TY\r");
  wrongMeter.Send("=TY XYZ\r");
  EXPECT_EQ(program->WaitForEnd(), 0);
  ExpectLines(program->Screen(), {
      {13, 50, 0x07, "=TY XYZ"},
      {14, 1, 0x07,
       "R\x82ponse de " + wrongMeter.path() +
           " : \"=TY XYZ\" (le pH-m\x8Atre doit r\x82pondre PHM210)"},
      {15, 1, 0x0E, "Probl\x8Ame de liaison pH-m\x8Atre/ordinateur"},
      {16, 1, 0x0E, "     Consulter le fichier LISEZMOI"},
  });
  ExpectTerminalRestored(*program);
}

// Whether the window's picture shows `text` at (row, column) of the text
// screen, drawn in `colour` on black with the program's font, whatever the
// window's scale.
bool WindowShows(const testing::Screenshot& shot, int row, int column, std::string_view text,
                 uint8_t colour) {
  const int scale = std::min(shot.width / kTextScreenWidth, shot.height / 480);
  if (scale < 1) return false;
  const int left = (shot.width - kTextScreenWidth * scale) / 2;
  const int top = (shot.height - kTextScreenHeight * scale) / 2;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = Glyph8x16(static_cast<uint8_t>(text[i]));
    for (int dy = 0; dy < 16; ++dy) {
      for (int dx = 0; dx < 8; ++dx) {
        const int x = left + ((column - 1 + static_cast<int>(i)) * 8 + dx) * scale;
        const int y = top + ((row - 1) * 16 + dy) * scale;
        const bool on = (glyph[dy] & (0x80 >> dx)) != 0;
        if (x >= shot.width || y >= shot.height) return false;
        if (shot.At(x, y) != PaletteRgb(on ? colour : 0)) return false;
      }
    }
  }
  return true;
}

// The desktop launch: the window, no VRZ_COM1, one USB-serial adapter
// plugged in (a by-id link of a device tree of the test's own, to the
// simulated meter's pty). COM1 finds it by itself and the meter answers.
TEST_F(EndToEndLinkTest, DesktopLaunchFindsTheAdapterByItself) {
  using testing::Shell;
  if (!testing::HaveTool("Xvfb") || !testing::HaveTool("xwd") || !testing::HaveTool("xdotool")) {
    GTEST_SKIP() << "Xvfb, xwd or xdotool missing";
  }
  testing::PrivateXServer server;
  ASSERT_TRUE(server.Up()) << "Xvfb did not start";
  StartMeter({"--readings", "7.02"});
  const fs::path root = fs::path(dir) / "root";
  const fs::path adapter = root / "dev/serial/by-id/usb-Tacussel_PHM210-if00-port0";
  fs::create_directories(adapter.parent_path());
  fs::create_symlink(meter->path(), adapter);
  program = std::make_unique<Program>(
      std::vector<std::string>{},
      std::map<std::string, std::string>{{"VRZ_DISPLAY", "window"},
                                         {"DISPLAY", server.display()},
                                         {"VRZ_DEVICE_ROOT", root.string()},
                                         {"SDL_AUDIODRIVER", "dummy"},
                                         {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}},
      std::vector<std::string>{"VRZ_COM1", "VRZ_COM2", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
  const std::string on = "DISPLAY=" + server.display() + " ";
  std::string window;
  for (int attempt = 0; attempt < 100 && window.empty() && program->Running(); ++attempt) {
    window = Shell(on + "xdotool search --name '^VRZ$' 2>/dev/null");
    window = window.substr(0, window.find('\n'));
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(window.empty()) << "no window";
  // Screenshots until the window shows what is waited for; a busy machine
  // only takes more of them.
  testing::Screenshot shot;
  const auto waitFor = [&](int row, int column, std::string_view text, uint8_t colour,
                           int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      if (testing::ParseDump(Shell(on + "xwd -silent -id " + window), shot) &&
          WindowShows(shot, row, column, text, colour)) {
        return true;
      }
    } while (Clock::now() < end && program->Running());
    return false;
  };
  ASSERT_TRUE(waitFor(11, 6, "1 ou 2 ", 9, 10000));
  // Past the flush before the prompt.
  ASSERT_TRUE(program->WaitUntilWaitingForKeys()) << "no key wait at the port prompt";
  Shell(on + "xdotool key --window " + window + " 1");
  ASSERT_TRUE(waitFor(12, 6, kRatePrompt, 15, 10000)) << "the port key was not taken";
  Shell(on + "xdotool key --window " + window + " Return");
  EXPECT_TRUE(waitFor(14, 1, "Liaison pH-m\x8Atre/ordinateur valide", 14, 10000));
  EXPECT_TRUE(WindowShows(shot, 13, 50, "=TY TACUSSEL PHM210", 7));
  EXPECT_EQ(meter->Count(kIdentify), 1);
  Shell(on + "xdotool windowclose " + window);
  EXPECT_EQ(program->WaitForEnd(), 255);
}

// The desktop launch after a save: nobody reads its standard output, so the
// message box over the last screen says where the files went, whole, until
// its OK goes.
TEST_F(EndToEndLinkTest, DesktopLaunchSaysWhereTheFilesWentInABox) {
  using testing::Shell;
  if (!testing::HaveTool("Xvfb") || !testing::HaveTool("xwd") || !testing::HaveTool("xdotool") ||
      !testing::HaveTool("xprop") || !testing::HaveTool("xwininfo")) {
    GTEST_SKIP() << "Xvfb or an X tool missing";
  }
  testing::PrivateXServer server;
  ASSERT_TRUE(server.Up()) << "Xvfb did not start";
  const testing::MessageBoxReader reader(server.display());
  ASSERT_TRUE(reader.Ready()) << "no font for SDL's box";
  StartMeter({"--readings", "7.02"});
  program = std::make_unique<Program>(
      std::vector<std::string>{},
      std::map<std::string, std::string>{{"VRZ_DISPLAY", "window"},
                                         {"DISPLAY", server.display()},
                                         {"VRZ_COM1", meter->path()},
                                         {"VRZ_DRIVE_A", drive},
                                         {"XDG_STATE_HOME", stateHome},
                                         {"SDL_AUDIODRIVER", "dummy"},
                                         {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}},
      std::vector<std::string>{"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
  const std::string on = "DISPLAY=" + server.display() + " ";
  std::string window;
  for (int attempt = 0; attempt < 100 && window.empty() && program->Running(); ++attempt) {
    window = Shell(on + "xdotool search --name '^VRZ$' 2>/dev/null");
    window = window.substr(0, window.find('\n'));
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(window.empty()) << "no window";
  const auto keys = [&](const std::string& names) {
    Shell(on + "xdotool key --window " + window + " " + names);
  };
  testing::Screenshot shot;
  const auto waitFor = [&](int row, int column, std::string_view text, uint8_t colour) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    do {
      if (testing::ParseDump(Shell(on + "xwd -silent -id " + window), shot) &&
          WindowShows(shot, row, column, text, colour)) {
        return true;
      }
    } while (Clock::now() < end && program->Running());
    return false;
  };
  ASSERT_TRUE(waitFor(11, 6, "1 ou 2 ", 9));
  ASSERT_TRUE(program->WaitUntilWaitingForKeys());
  keys("1");
  ASSERT_TRUE(waitFor(12, 6, kRatePrompt, 15));
  keys("Return");
  ASSERT_TRUE(waitFor(22, 6, "puis appuyer sur une touche", 14));
  ASSERT_TRUE(program->WaitUntilWaitingForKeys());
  keys("space");
  // Once the meter is in pH mode, the volume entry waits for keys.
  ASSERT_TRUE(meter->WaitHeardMoreThan(kModeQuery, 0));
  ASSERT_TRUE(program->WaitUntilWaitingForKeys());
  keys("1 2 period 5 Return");
  ASSERT_TRUE(meter->WaitHeardMoreThan(kRead, 0));
  meter->Pause();  // the Enter is taken before another reading
  keys("Return");
  meter->Resume();
  ASSERT_TRUE(meter->WaitQuiet(kRead, 300));
  ASSERT_TRUE(program->WaitUntilWaitingForKeys());
  keys("1 0 0 0 Return");
  ASSERT_TRUE(waitFor(5, 5, kDrivePrompt, 14));
  ASSERT_TRUE(program->WaitUntilWaitingForKeys());  // past the flush before it
  keys("Return e s s a i Return e s s a i Return");

  const std::string box = testing::WaitForMessageBox(server.display(), window);
  ASSERT_FALSE(box.empty()) << "no message box over the window\n" << program->Output();
  ASSERT_TRUE(testing::CaptureMessageBox(server.display(), box, shot));
  const std::string files = "Fichiers enregistr\xC3\xA9s : " + dir + "/essai.RRR, " + dir + "/essai.XLS";
  const std::string curve = "Courbe : vrz-courbe " + dir + "/essai.RRR";
  EXPECT_EQ(reader.Lines(shot), (std::vector<std::string>{files, curve, "OK"}));
  // Over the last screen, which stays until the box goes (its last row
  // shows below the box).
  EXPECT_TRUE(waitFor(12, 5, "Maintenant ... \x85 vous de jouer ! ", 15));
  EXPECT_TRUE(program->Running());
  EXPECT_EQ(File("essai.RRR").substr(0, kRegressiHeader.size()), kRegressiHeader);
  Shell(on + "xdotool key --window " + box + " Return");
  EXPECT_EQ(program->WaitForEnd(), 0);
  // Standard output says it too, for a run from a terminal or a log.
  EXPECT_NE(program->Output().find(files + "\r\n" + curve + "\r\n"), std::string::npos)
      << program->Output();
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
