// The window front end on SDL's dummy video and audio drivers: the whole path
// from SDL events to the PC's keyboard data, and from the video to the
// window's pixels, without a display.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "pc/link_notice.h"
#include "pc/program_end.h"
#include "pc/render.h"
#include "window_test_support.h"

namespace vrz {
namespace {

using namespace std::chrono_literals;
using testing::DummySdl;
using testing::WindowMachine;

class WindowFrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pc->Opened()) << "the dummy driver always opens";
    pc->machine.console.Start();
  }

  Console& console() { return pc->machine.console; }
  KeyboardData& keyboard() { return pc->machine.keyboard; }

  DummySdl sdl;
  std::unique_ptr<WindowMachine> pc = std::make_unique<WindowMachine>();
};

uint32_t Rgb(uint8_t colour) { return PaletteRgb(colour); }

TEST_F(WindowFrontEndTest, ShowsTextCentredAndTheGraphInTheSameWindowSize) {
  console().SetBackground(1);
  console().SetTextColour(14);
  console().ClearScreen();
  console().Write("\xDB");
  console().MoveCursor(80, 25);
  ASSERT_TRUE(pc->ShowNow());

  testing::WindowProbe::Capture text;
  ASSERT_TRUE(pc->CaptureWindow(text, 5000));
  const int s = pc->probe.LastPresented().scale;
  ASSERT_GE(s, 1);
  EXPECT_EQ(text.width, 640 * s);
  EXPECT_EQ(text.height, 480 * s);
  EXPECT_EQ(text.At(0, 0), 0x000000u);                    // black band above
  EXPECT_EQ(text.At(0, 40 * s), Rgb(14));                  // the block, top-left cell
  EXPECT_EQ(text.At(8 * s + 1, 40 * s + 1), Rgb(1));       // blue background beside it
  EXPECT_EQ(text.At(640 * s - 1, 440 * s + 1), 0x000000u);  // black band below

  GraphSurface& graph = pc->machine.graph;
  graph.OpenSurface();
  graph.UseColour(12);
  graph.DrawLine(0, 479, 639, 479);
  ASSERT_TRUE(pc->ShowNow());
  testing::WindowProbe::Capture picture;
  ASSERT_TRUE(pc->CaptureWindow(picture, 5000));
  EXPECT_EQ(picture.width, text.width);
  EXPECT_EQ(picture.height, text.height);
  EXPECT_EQ(picture.At(0, 0), 0x000000u);
  EXPECT_EQ(picture.At(639 * s, 479 * s), Rgb(12));
  EXPECT_TRUE(pc->probe.LastPresented().graphics);
}

// The window is handed only what changed on the graph: after every kind of
// write, through mode changes and back, it shows what the graph holds.
TEST_F(WindowFrontEndTest, GraphWritesShowExactlyAsTheGraphHoldsThem) {
  GraphSurface& graph = pc->machine.graph;
  LinkNotice notice(pc->machine.video, *pc->machine.frontEnd);
  auto showsTheGraph = [&](const char* after) {
    SCOPED_TRACE(after);
    ASSERT_TRUE(pc->ShowNow());
    testing::WindowProbe::Capture capture;
    ASSERT_TRUE(pc->CaptureWindow(capture, 5000));
    const int s = pc->probe.LastPresented().scale;
    const Framebuffer& pixels = pc->machine.video.graph;
    int wrong = 0;
    for (int y = 0; y < Framebuffer::kHeight; ++y) {
      for (int x = 0; x < Framebuffer::kWidth; ++x) {
        wrong += capture.At(x * s, y * s) != Rgb(pixels.At(x, y));
      }
    }
    EXPECT_EQ(wrong, 0);
  };
  graph.OpenSurface();
  graph.DrawBox(20, 0, 620, 280);
  showsTheGraph("the frame");
  for (const char* reading : {"7.02", "7.03", "6.98"}) {
    graph.UseTextSize(2);
    graph.UseColour(0);
    graph.DrawText(390, 356, "\xDB\xDB\xDB\xDB\xDB");
    graph.UseColour(11);
    graph.DrawText(390, 356, reading);
    graph.UseTextSize(1);
    graph.DrawLine(30, 270, 600, 20);
    showsTheGraph(reading);
  }
  graph.EchoCell(7, 23, '5', 14);
  showsTheGraph("an echoed digit");
  notice.Show("Liaison perdue");
  showsTheGraph("the link notice");
  notice.Clear();
  showsTheGraph("the link notice gone");
  graph.CloseSurface();
  ASSERT_TRUE(pc->ShowNow());
  graph.OpenSurface();
  graph.UseColour(12);
  graph.DrawLine(0, 479, 639, 479);
  showsTheGraph("the graph opened again");
}

TEST_F(WindowFrontEndTest, OnlyChangedScreensArePresented) {
  ASSERT_TRUE(pc->ShowNow());
  const uint64_t count = pc->probe.LastPresented().count;
  pc->machine.graph.OpenSurface();  // graph mode: nothing blinks
  ASSERT_TRUE(pc->ShowNow());
  const uint64_t afterChange = pc->probe.LastPresented().count;
  EXPECT_GT(afterChange, count);
  for (int i = 0; i < 5; ++i) pc->machine.frontEnd->Flush();  // nothing new
  pc->Settle();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(pc->probe.LastPresented().count, afterChange);
}

TEST_F(WindowFrontEndTest, KeysAndTextReachTheConsoleWithPcCodes) {
  WindowMachine::PostKey(SDLK_HOME);
  WindowMachine::PostKey(SDLK_HOME, KMOD_NONE, false);
  WindowMachine::PostKey(SDLK_e);
  WindowMachine::PostText("\xC3\xA9");  // é
  WindowMachine::PostKey(SDLK_d, KMOD_LCTRL);
  WindowMachine::PostKey(SDLK_RETURN);
  EXPECT_EQ(console().ReadKey(), 0);
  EXPECT_EQ(console().ReadKey(), 0x47);
  EXPECT_EQ(console().ReadKey(), 0x82);
  EXPECT_EQ(console().ReadKey(), 4);
  EXPECT_EQ(console().ReadKey(), 13);
}

TEST_F(WindowFrontEndTest, HeldShiftShowsInTheShiftStateUntilReleased) {
  WindowMachine::PostKey(SDLK_LSHIFT, KMOD_LSHIFT);
  pc->Settle();
  pc->machine.frontEnd->PollInput();
  EXPECT_EQ(keyboard().ShiftState() & KeyboardData::kHeldKeys, KeyboardData::kLeftShift);
  WindowMachine::PostWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // released elsewhere
  pc->Settle();
  pc->machine.frontEnd->PollInput();
  EXPECT_EQ(keyboard().ShiftState() & KeyboardData::kHeldKeys, 0);
}

TEST_F(WindowFrontEndTest, WaitWatchesTheCallersDescriptorsAndTheWindowAtOnce) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  WaitFd line{pipeFds[0], WaitFd::kReadable, 0};
  FrontEnd& frontEnd = *pc->machine.frontEnd;

  // Nothing comes: the time-out ends the wait.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(frontEnd.Wait(std::span(&line, 1), 80), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 80ms);

  // A key while the line is silent ends the wait, the line not ready.
  std::thread typist([] {
    std::this_thread::sleep_for(50ms);
    WindowMachine::PostKey(SDLK_ESCAPE);
  });
  EXPECT_EQ(frontEnd.Wait(std::span(&line, 1), 10000), 0);
  typist.join();
  EXPECT_EQ(line.ready, 0);
  EXPECT_TRUE(keyboard().KeyPending());

  // The line has data: the wait says so.
  ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
  EXPECT_EQ(frontEnd.Wait(std::span(&line, 1), 10000), 1);
  EXPECT_TRUE(line.ready & WaitFd::kReadable);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

// The window's news is looked at without a system call at each wait; a
// key posted between two waits still ends the next one at once, and the
// wake-up descriptor is quiet once the key is taken (no wait wakes for it
// again).
TEST_F(WindowFrontEndTest, KeyPostedBetweenWaitsEndsTheNextAndIsTakenOnce) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  WaitFd line{pipeFds[0], WaitFd::kReadable, 0};
  FrontEnd& frontEnd = *pc->machine.frontEnd;
  WindowMachine::PostKey(SDLK_ESCAPE);
  pc->Settle();
  EXPECT_TRUE(pc->host().InputWaiting());
  EXPECT_EQ(frontEnd.Wait(std::span(&line, 1), 10000), 0);
  EXPECT_TRUE(keyboard().KeyPending());
  EXPECT_FALSE(pc->host().InputWaiting());
  pollfd wake{pc->host().WakeFd(), POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 0), 0);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

// However many descriptors a wait watches, the one with data is the one
// said ready.
TEST_F(WindowFrontEndTest, WaitSaysWhichOfManyDescriptorsIsReady) {
  for (const size_t count : {1u, 4u, 5u, 9u}) {
    std::vector<int> ends(2 * count);
    std::vector<WaitFd> fds(count);
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(pipe(&ends[2 * i]), 0);
      fds[i] = WaitFd{ends[2 * i], WaitFd::kReadable, 0};
    }
    const size_t last = count - 1;
    ASSERT_EQ(write(ends[2 * last + 1], "x", 1), 1);
    EXPECT_EQ(pc->machine.frontEnd->Wait(fds, 10000), 1) << count;
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(fds[i].ready, i == last ? WaitFd::kReadable : 0) << count << " " << i;
    }
    for (int end : ends) close(end);
  }
}

TEST_F(WindowFrontEndTest, KeyRepeatFloodKeepsFifteenKeys) {
  for (int i = 0; i < 300; ++i) {
    WindowMachine::PostKey(SDLK_x, KMOD_NONE, true, SDL_SCANCODE_X, true);
    WindowMachine::PostText("x");
  }
  pc->Settle();
  pc->machine.frontEnd->PollInput();
  int keys = 0;
  while (console().KeyPending()) {
    EXPECT_EQ(console().ReadKey(), 'x');
    ++keys;
  }
  EXPECT_EQ(keys, 15);
}

TEST_F(WindowFrontEndTest, ClosingTheWindowEndsTheProgramAsTheBreakKeyDoes) {
  for (SDL_EventType how : {SDL_WINDOWEVENT, SDL_QUIT}) {
    pc.reset();  // one window at a time
    pc = std::make_unique<WindowMachine>();
    ASSERT_TRUE(pc->Opened());
    console().Start();
    if (how == SDL_QUIT) {
      SDL_Event quit;
      SDL_zero(quit);
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    } else {
      WindowMachine::PostWindowEvent(SDL_WINDOWEVENT_CLOSE);
    }
    try {
      console().ReadKey();
      ADD_FAILURE() << "the read went on after the window closed";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 255);
    }
    EXPECT_TRUE(pc->host().Closed());
    // The end does not wait for a key in a window that is gone.
    pc->machine.frontEnd->ProgramEnded(255, EndNotes{});
  }
}

TEST_F(WindowFrontEndTest, AfterTheEndTheWindowStaysUntilAKeyGoesDown) {
  WindowMachine::PostKey(SDLK_a);  // typed before the end: does not count
  pc->Settle();
  std::future<void> ended =
      std::async(std::launch::async, [&] { pc->machine.frontEnd->ProgramEnded(0, EndNotes{}); });
  EXPECT_EQ(ended.wait_for(150ms), std::future_status::timeout);
  WindowMachine::PostKey(SDLK_LSHIFT, KMOD_LSHIFT);  // a modifier alone is no key press
  EXPECT_EQ(ended.wait_for(150ms), std::future_status::timeout);
  WindowMachine::PostKey(SDLK_SPACE);
  EXPECT_EQ(ended.wait_for(5s), std::future_status::ready);
}

// No desktop behind the window (SDL's dummy driver): no message box. The
// end notes go to standard output, and into the title while the last screen
// waits for its key; with none the title stays "VRZ".
TEST_F(WindowFrontEndTest, AfterTheEndTheNotesAreOnStandardOutputAndInTheTitle) {
  EndNotes notes;
  notes.FileWritten("/media/\xC3\xA9l\xC3\xA8ve/CLE/ESSAI.RRR");
  notes.Add("Erreur 101 : le disque est plein (/media/\x82l\x8Ave/CLE/ESSAI.XLS)");
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(pipeFds[1], STDOUT_FILENO);
  std::future<void> ended =
      std::async(std::launch::async, [&] { pc->machine.frontEnd->ProgramEnded(101, notes); });
  const std::string title =
      "VRZ \xE2\x80\x94 Fichier enregistr\xC3\xA9 : /media/\xC3\xA9l\xC3\xA8ve/CLE/ESSAI.RRR "
      "\xE2\x80\x94 Erreur 101 : le disque est plein (/media/\xC3\xA9l\xC3\xA8ve/CLE/ESSAI.XLS)";
  EXPECT_TRUE(pc->probe.WaitForPresent(
      [&](const testing::WindowProbe::Presented& p) { return p.title == title; }, 5000))
      << pc->probe.LastPresented().title;
  EXPECT_EQ(ended.wait_for(0ms), std::future_status::timeout);  // the last screen waits
  WindowMachine::PostKey(SDLK_SPACE);
  EXPECT_EQ(ended.wait_for(5s), std::future_status::ready);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(pipeFds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, got);
  close(pipeFds[0]);
  EXPECT_EQ(out,
            "Fichier enregistr\xC3\xA9 : /media/\xC3\xA9l\xC3\xA8ve/CLE/ESSAI.RRR\n"
            "Erreur 101 : le disque est plein (/media/\xC3\xA9l\xC3\xA8ve/CLE/ESSAI.XLS)\n");

  pc.reset();  // one window at a time
  pc = std::make_unique<WindowMachine>();
  ASSERT_TRUE(pc->Opened());
  ended = std::async(std::launch::async,
                     [&] { pc->machine.frontEnd->ProgramEnded(0, EndNotes{}); });
  pc->Settle();
  WindowMachine::PostWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(ended.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(pc->probe.LastPresented().title, "VRZ");
}

// What the message box holds: the notes in UTF-8, a line each, a long one
// broken at its last space that fits, or cut when it has none.
TEST(EndBoxText, HoldsEveryNoteWholeInLinesThatFitTheBox) {
  EndNotes notes;
  notes.Add("Fichier enregistr\x82 : /tmp/ESSAI.RRR");
  const std::string inBrackets = "(/" + std::string(120, 'd') + ")";
  notes.Add("Erreur 101 : le disque est plein " + inBrackets);
  notes.Add(std::string(90, 'a') + " " + std::string(20, 'b'));
  EXPECT_EQ(EndBoxText(notes),
            "Fichier enregistr\xC3\xA9 : /tmp/ESSAI.RRR\n"
            "Erreur 101 : le disque est plein\n" +
                inBrackets.substr(0, kEndBoxColumns) + "\n" + inBrackets.substr(kEndBoxColumns) +
                "\n" + std::string(90, 'a') + "\n" + std::string(20, 'b'));
  EXPECT_EQ(EndBoxText(EndNotes{}), "");
}

TEST_F(WindowFrontEndTest, AfterTheEndClosingTheWindowLetsTheProgramGo) {
  std::future<void> ended =
      std::async(std::launch::async, [&] { pc->machine.frontEnd->ProgramEnded(0, EndNotes{}); });
  EXPECT_EQ(ended.wait_for(100ms), std::future_status::timeout);
  WindowMachine::PostWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(ended.wait_for(5s), std::future_status::ready);
}

TEST_F(WindowFrontEndTest, ResizedWindowKeepsShowing) {
  console().ClearScreen();
  ASSERT_TRUE(pc->ShowNow());
  WindowMachine::PostWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
  WindowMachine::PostWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  WindowMachine::PostWindowEvent(SDL_WINDOWEVENT_RESTORED);
  console().Write("A");
  ASSERT_TRUE(pc->ShowNow());
  testing::WindowProbe::Capture capture;
  ASSERT_TRUE(pc->CaptureWindow(capture, 5000));
  EXPECT_EQ(capture.width, 640 * pc->probe.LastPresented().scale);
}

TEST_F(WindowFrontEndTest, TextBlinksAboutTwiceASecond) {
  console().SetTextColour(12 + 16);
  console().Write("\xDB");
  ASSERT_TRUE(pc->ShowNow());
  const auto start = std::chrono::steady_clock::now();
  bool seen[2] = {false, false};
  for (int i = 0; i < 4; ++i) {
    const bool before = pc->probe.LastPresented().blinkOn;
    ASSERT_TRUE(pc->probe.WaitForPresent(
        [&](const testing::WindowProbe::Presented& p) { return p.blinkOn != before; }, 5000));
    seen[pc->probe.LastPresented().blinkOn ? 1 : 0] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  // Four toggles are two blinks: about a second at 2 Hz (generous for a busy machine).
  EXPECT_GE(std::chrono::steady_clock::now() - start, 700ms);
}

TEST_F(WindowFrontEndTest, StandardOutputAlsoGoesToTheRealStandardOutput) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(pipeFds[1], STDOUT_FILENO);
  pc->machine.frontEnd->StandardOutput("Runtime error 101\r\n\x82\xF8");
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(pipeFds[1]);
  char buffer[64];
  const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
  close(pipeFds[0]);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)), "Runtime error 101\r\n\xC3\xA9\xC2\xB0");
}

TEST_F(WindowFrontEndTest, TonesNeverBlockWithoutASoundDevice) {
  pc.reset();
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  pc = std::make_unique<WindowMachine>();
  ASSERT_TRUE(pc->Opened());
  FrontEnd& frontEnd = *pc->machine.frontEnd;
  const auto start = std::chrono::steady_clock::now();
  frontEnd.StartTone(440);
  frontEnd.Bell();
  frontEnd.StopTone();
  pc->Settle();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(WindowSound, ToneReachesTheSoundDeviceAsASquareWave) {
  DummySdl sdl;
  // Its own name: the same test of another build may run beside it.
  const std::string file =
      ::testing::TempDir() + "vrz-window-tone-" + std::to_string(getpid()) + ".raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    WindowMachine pc;
    ASSERT_TRUE(pc.Opened());
    pc.machine.frontEnd->StartTone(1000);
    std::this_thread::sleep_for(400ms);
    pc.machine.frontEnd->StopTone();
  }
  unsetenv("SDL_DISKAUDIOFILE");
  std::ifstream in(file, std::ios::binary);
  std::vector<int16_t> samples;
  int16_t sample;
  while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
  std::remove(file.c_str());
  // The rising edges per sample of sound give the frequency at 48 kHz.
  int edges = 0;
  size_t sounding = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i] != 0) ++sounding;
    if (samples[i - 1] < 0 && samples[i] > 0) ++edges;
  }
  ASSERT_GT(sounding, 4800u) << "at least 0.1 s of sound";
  EXPECT_NEAR(edges * 48000.0 / static_cast<double>(sounding), 1000.0, 20.0);
}

}  // namespace
}  // namespace vrz
