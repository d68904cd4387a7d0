/*
 * Checks how the program starts: what the command-line option decides, what the title screen puts
 * on each row, and how a start that cannot go on ends. Each test builds a headless machine, lets
 * ReadOption, ShowTitleScreen or the whole of RunProgram write on its console, then reads back
 * what was left there. The tests that call one step directly start the console first. A refused
 * option reaches them as a ProgramEnd exception, whereas RunProgram returns the status as a
 * number.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/program_end.h"
#include "sequence/program.h"
#include "support/program_run.h"
#include "support/headless_machine.h"

namespace vrz {
namespace {

using testing::HeadlessMachine;

// regressiOnly is checked for refused arguments too: they must leave the flag false.
struct OptionCase {
  std::vector<std::string> arguments;
  bool accepted;
  bool regressiOnly;
};

class OptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionTest, SecondCharacterOfTheFirstArgumentDecides) {
  const OptionCase& c = GetParam();
  HeadlessMachine pc;
  pc.machine.console.Start();
  RunState run;
  bool ended = false;
  try {
    ReadOption(pc.machine.console, run, c.arguments);
  } catch (const ProgramEnd& end) {
    ended = true;
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(ended, !c.accepted);
  EXPECT_EQ(run.RegressiOnly, c.regressiOnly);
  if (!c.accepted) {
    EXPECT_EQ(pc.TrimmedRow(1), "Option incorrecte :");
    EXPECT_EQ(pc.TrimmedRow(2), "VRZ /R");
    EXPECT_EQ(pc.machine.console.CursorRow(), 3);
  }
}

// "xr" passes because the first character is ignored, "R" fails because it has no second one, and
// "//R" fails because its second is a slash. Arguments after the first change nothing, either way.
INSTANTIATE_TEST_SUITE_P(
    Arguments, OptionTest,
    ::testing::Values(OptionCase{{}, true, false}, OptionCase{{"/R"}, true, true},
                      OptionCase{{"/r"}, true, true}, OptionCase{{"-R"}, true, true},
                      OptionCase{{"xr"}, true, true}, OptionCase{{"/Rxyz"}, true, true},
                      OptionCase{{"/R", "/X"}, true, true}, OptionCase{{"/"}, false, false},
                      OptionCase{{"R"}, false, false}, OptionCase{{"/X"}, false, false},
                      OptionCase{{"//R"}, false, false}, OptionCase{{""}, false, false},
                      OptionCase{{"/X", "/R"}, false, false},
                      OptionCase{{"\xC3\xA9r"}, false, false},  // a UTF-8 é: its second byte is no R
                      OptionCase{{std::string(10000, 'r')}, true, true},
                      OptionCase{{std::string(10000, '\xFF')}, false, false}));

TEST(ProgramStart, UsageLinesFollowWhatTheShellShowedWithoutClearing) {
  HeadlessMachine pc;
  // Leaves the cursor on row 2, so the usage lines belong on rows 2 and 3; a cleared screen would
  // lose row 1.
  pc.machine.console.Write("$ vrz /X\r\n");
  EXPECT_EQ(RunProgram(pc.machine, {"/X"}), 0);
  EXPECT_EQ(pc.TrimmedRow(1), "$ vrz /X");
  EXPECT_EQ(pc.TrimmedRow(2), "Option incorrecte :");
  EXPECT_EQ(pc.TrimmedRow(3), "VRZ /R");
  EXPECT_EQ(pc.AttributeAt(1, 2), 0x07);
  EXPECT_FALSE(pc.machine.video.textScreenOwned);
  EXPECT_EQ(pc.keys.endStatus, 0);
}

// Columns count from 1. Blanks inside the text count as written and carry its colour.
struct TitleRow {
  int row, column, colour;
  std::string text;
};

void ExpectTitle(const HeadlessMachine& pc, const std::vector<TitleRow>& rows) {
  for (int row = 1; row <= 9; ++row) {
    const TitleRow* expected = nullptr;
    for (const TitleRow& r : rows) {
      if (r.row == row) expected = &r;
    }
    if (expected == nullptr) {
      EXPECT_EQ(pc.TrimmedRow(row), "") << "row " << row;
      continue;
    }
    const std::string line = std::string(expected->column - 1, ' ') + expected->text;
    // TrimmedRow drops trailing blanks, so the expected line loses its own, as after "PHM 210 ".
    EXPECT_EQ(pc.TrimmedRow(row), line.substr(0, line.find_last_not_of(' ') + 1)) << "row " << row;
    for (int c = 1; c <= 80; ++c) {
      // Uses the untrimmed length: "Version 05/00", 13 characters from column 29, colours columns
      // 29 to 41 and leaves 28 and 42 at 0x07.
      const bool written = c >= expected->column && c < expected->column + int(expected->text.size());
      EXPECT_EQ(pc.AttributeAt(c, row), written ? expected->colour : 0x07)
          << "row " << row << " column " << c;
    }
  }
}

TEST(TitleScreen, RowsColumnsAndColours) {
  HeadlessMachine pc;
  pc.machine.console.Start();
  RunState run;
  ShowTitleScreen(pc.machine.console, run);
  ExpectTitle(pc, {
      {2, 1, 14, "     RECUPERATION DES DONNEES sur sortie s\x82rie PH-METRE TACUSSEL"},
      {3, 1, 14, "                               PHM 210 "},
      {5, 10, 13, "      pour traitement avec REGRESSI ou Tableur"},
      {6, 29, 15, "Version 05/00"},
      {7, 17, 15, "         Auteur : ZOLBERANT"},
  });
  EXPECT_EQ(pc.machine.console.Attribute(), 15);  // white for the link set-up
  EXPECT_EQ(pc.machine.console.CursorRow(), 8);
  EXPECT_EQ(pc.machine.console.CursorColumn(), 1);
}

TEST(TitleScreen, RegressiOnlyWording) {
  HeadlessMachine pc;
  pc.machine.console.Start();
  RunState run;
  run.RegressiOnly = true;
  ShowTitleScreen(pc.machine.console, run);
  EXPECT_EQ(pc.Row(5, 10, 40), "           pour traitement avec REGRESSI");
  // Nine blanks, then the 40 characters: nothing may follow REGRESSI, which the 40-column read
  // above would not notice.
  EXPECT_EQ(pc.TrimmedRow(5).size(), 9u + 40u);
}

TEST(ProgramStart, RefusedDisplayDriverEndsWithItsMessage) {
  HeadlessMachine pc;
  pc.machine.console.Start();
  pc.machine.graph.OpenSurface();  // a surface already open makes the driver unusable
  EXPECT_EQ(RunProgram(pc.machine, {}), 0);
  EXPECT_EQ(pc.TrimmedRow(1), "Probl\x8Ame du driver graphique");
}

}  // namespace
}  // namespace vrz
