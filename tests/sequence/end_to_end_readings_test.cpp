// The readings of the real program against a real vrz-meter that answers
// badly: replies with no number, line feeds for CRs, another device behind
// the adapter's name after a replug.
#include "sequence/end_to_end_fixture.h"

namespace vrz::e2e {
namespace {

using EndToEndReadingsTest = EndToEndGraphTest;

// The meter's device re-pointed to `target` in one step, as a by-id link
// is when another adapter is plugged in.
void PointLink(const std::string& link, const std::string& target) {
  const std::string next = link + ".next";
  fs::remove(next);
  fs::create_symlink(target, next);
  fs::rename(next, link);
}

// Every reply holds no number: the Enter is discarded and the readings go on;
// nothing was confirmed, so a break keeps no point.
TEST_F(EndToEndReadingsTest, AnEnterOnRepliesWithNoNumberConfirmsNothing) {
  StartMeter({"--unreadable", "=RD abc pH", "--reply-delay", "2"});
  StartProgram();
  LinkUp();
  TypeVolume("5");
  const int heard = meter->Count(kRead);
  program->Type("\r");
  ASSERT_TRUE(program->WaitUntilRead());
  // An Enter taken would have ended the readings within two requests.
  EXPECT_TRUE(meter->WaitHeardMoreThan(kRead, heard + 5)) << "the readings stopped";
  program->Type("\x03");
  EXPECT_EQ(program->WaitForEnd(), 255);
  EXPECT_TRUE(RecoveryFiles().empty()) << "a point was kept";
}

// Readable and unreadable at every reply: each point is confirmed on a
// reading, never on a reply with no number.
TEST_F(EndToEndReadingsTest, RepliesAlternatingReadableAndUnreadableKeepOnlyReadings) {
  StartMeter({"--readings", "7.02", "--unreadable", "=RD ?? pH", "--unreadable-every", "2",
              "--reply-delay", "2"});
  StartProgram();
  LinkUp();
  for (const char* volume : {"1", "2", "3", "4"}) {
    TypeVolume(volume);
    if (HasFatalFailure()) return;
    // Whether the reply after the Enter holds a number depends on where the
    // readings were when it went in: on one with no number it is discarded
    // and the readings go on, so it is typed again, as at the bench, each
    // time with the meter stopped after a request of the other parity (the
    // even replies hold no number).
    bool confirmed = false;
    for (int enter = 0; enter < 20 && !confirmed; ++enter) {
      int heard = 0;
      for (;;) {
        meter->Pause();
        heard = meter->Count(kRead);
        if (heard % 2 == enter % 2) break;
        meter->Resume();
        ASSERT_TRUE(meter->WaitHeardMoreThan(kRead, heard)) << "the readings stopped";
      }
      program->Type("\r");
      const bool read = program->WaitUntilRead();
      meter->Resume();
      ASSERT_TRUE(read) << "the Enter is never read";
      // Taken, the readings end within the one request it can meet and the
      // next volume is waited for; discarded, they go past it.
      bool discarded = false;
      ASSERT_TRUE(LookUntil(
          [&] {
            confirmed = program->SleepsWaitingForKeys();
            discarded = !confirmed && meter->Count(kRead) > heard + 1;
            return confirmed || discarded;
          },
          10000))
          << "neither the next volume nor more readings after the Enter for " << volume;
      if (confirmed) lastPointRequests_ = heard + 1;
    }
    ASSERT_TRUE(confirmed) << "no Enter taken for " << volume;
  }
  EndAcquisition("4");
  Save();
  EXPECT_EQ(program->WaitForEnd(), 0);
  EXPECT_EQ(File("essai.RRR"),
            kRegressiHeader + "essai\r\n" + " 1.0000000000E+00  7.0200000000E+00\r\n" +
                " 2.0000000000E+00  7.0200000000E+00\r\n" +
                " 3.0000000000E+00  7.0200000000E+00\r\n" +
                " 4.0000000000E+00  7.0200000000E+00\r\n");
}

// Readings ended by a line feed never end: the one request waits for its
// CR, asleep in the system with no time limit once the 3 s of the notice
// have gone, and the break key ends it.
TEST_F(EndToEndReadingsTest, RepliesEndedByALineFeedAreWaitedForAsleep) {
  StartMeter({"--readings", "7.02", "--reading-end", "lf"});
  StartProgram();
  LinkUp();
  TypeVolume("5");
  EXPECT_TRUE(LookUntil(
      [&] {
        const std::optional<Program::PollSleep> sleep = program->MainThreadPoll();
        return sleep && sleep->noTimeLimit && sleep->onAnotherTerminalLine;
      },
      10000))
      << "never asleep on the line without a limit";
  EXPECT_EQ(meter->Count(kRead), 1) << "asked once, never again";
  program->Type("\x03");
  EXPECT_EQ(program->WaitForEnd(), 255);
}

// The adapter is pulled out during the readings and another device comes
// behind its name: it is asked who it is, again and again, and never for a
// reading; an Enter typed meanwhile counts for nothing. The meter plugged
// back is identified, and its reading is the point.
TEST_F(EndToEndReadingsTest, AnotherDeviceBehindTheAdapterAfterAReplugIsNeverRead) {
  StartMeter({"--readings", "7.02", "--reply-delay", "2"});
  adapter = dir + "/usb-FTDI_FT232R_A9XYZ123-if00-port0";
  fs::create_symlink(meter->path(), adapter);
  StartProgram();
  LinkUp();
  TypeVolume("5");

  auto other = std::make_unique<Meter>(
      std::vector<std::string>{"--identity", "=TY GPS", "--readings", "3.00"});
  PointLink(adapter, other->path());
  meter->Stop();  // pulled out
  ASSERT_TRUE(other->WaitHeardMoreThan(kIdentify, 1)) << "the other device is not asked again";
  program->Type("\r");
  ASSERT_TRUE(program->WaitUntilRead());

  auto back = std::make_unique<Meter>(
      std::vector<std::string>{"--readings", "7.50", "--reply-delay", "2"});
  PointLink(adapter, back->path());
  other->Stop();
  meter = std::move(back);
  ASSERT_TRUE(meter->WaitHeardMoreThan(kIdentify, 0));
  ASSERT_TRUE(meter->WaitHeardMoreThan(kRead, 1)) << "the readings do not start again";
  EXPECT_EQ(other->Count(kRead), 0) << "a reading was asked of the other device";

  meter->Pause();
  program->Type("\r");
  ASSERT_TRUE(program->WaitUntilRead());
  meter->Resume();
  EndAcquisition("1");
  Save();
  EXPECT_EQ(program->WaitForEnd(), 0);
  EXPECT_EQ(File("essai.RRR"),
            kRegressiHeader + "essai\r\n" + " 5.0000000000E+00  7.5000000000E+00\r\n");
}

}  // namespace
}  // namespace vrz::e2e
