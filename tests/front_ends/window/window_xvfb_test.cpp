// The window on a real X server (an Xvfb of each test's own): what X shows
// of it, read back with xwd, and keys sent to it with xdotool.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "pc/program_end.h"
#include "pc/render.h"
#include "support/private_x_server.h"
#include "support/x_message_box.h"
#include "window_test_support.h"

namespace vrz {
namespace {

using namespace std::chrono_literals;
using testing::PrivateXServer;
using testing::WindowMachine;

using testing::DumpWindow;
using testing::HaveTool;
using testing::MessageBoxReader;
using testing::WaitForMessageBox;
using testing::ParseDump;
using testing::Screenshot;
using testing::Shell;

uint32_t Rgb(uint8_t colour) { return PaletteRgb(colour); }

class WindowOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("Xvfb") || !HaveTool("xwd") || !HaveTool("xdotool") || !HaveTool("xprop") ||
        !HaveTool("xwininfo")) {
      GTEST_SKIP() << "Xvfb, xwd, xdotool, xprop or xwininfo missing";
    }
    server = std::make_unique<PrivateXServer>(ServerArguments());
    ASSERT_TRUE(server->Up()) << "Xvfb did not start";
    if (const char* display = std::getenv("DISPLAY")) savedDisplay = display;
    setenv("DISPLAY", server->display().c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::NoDesktopBus();
    Open();
  }

  void Open() {
    pc = std::make_unique<WindowMachine>();
    ASSERT_TRUE(pc->Opened()) << "no window on " << server->display();
    pc->machine.console.Start();
    // SDL names its window with our process id; other tests may show theirs.
    for (int i = 0; i < 50 && windowId.empty(); ++i) {
      const std::string found =
          Shell("xdotool search --all --pid " + std::to_string(getpid()) + " --name '^VRZ$' 2>/dev/null");
      windowId = found.substr(0, found.find('\n'));
      if (windowId.empty()) std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(windowId.empty()) << "the window is not on the X server";
  }

  // A screenshot taken while the window showed one and the same frame.
  Screenshot Steady() {
    Screenshot shot;
    for (int attempt = 0; attempt < 10; ++attempt) {
      const uint64_t before = pc->probe.LastPresented().count;
      const std::string dump = DumpWindow(windowId);
      if (pc->probe.LastPresented().count == before && ParseDump(dump, shot)) return shot;
    }
    ADD_FAILURE() << "no steady screenshot";
    return shot;
  }

  void TearDown() override {
    pc.reset();
    server.reset();
    if (savedDisplay.empty()) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", savedDisplay.c_str(), 1);
    }
  }

  Console& console() { return pc->machine.console; }
  virtual std::vector<std::string> ServerArguments() const { return {}; }

  // A reading changes a few cells of the graph; the window sends just those
  // to the server, one after another without waiting for its answers: each
  // must show as drawn, and the rest of the graph stay.
  void EachSmallChangeOfTheGraphShows() {
    GraphSurface& graph = pc->machine.graph;
    graph.OpenSurface();
    graph.UseColour(14);
    graph.DrawBox(20, 20, 619, 459);
    ASSERT_TRUE(pc->ShowNow());
    const int s = pc->probe.LastPresented().scale;
    graph.UseTextSize(2);
    for (const uint8_t colour : {11, 12, 0, 11}) {
      graph.UseColour(colour);
      graph.DrawText(390, 356, "\xDB");
      ASSERT_TRUE(pc->ShowNow());
      const Screenshot shot = Steady();
      EXPECT_EQ(shot.At(390 * s, 356 * s), Rgb(colour)) << int{colour};
      EXPECT_EQ(shot.At(405 * s + s - 1, 371 * s + s - 1), Rgb(colour)) << int{colour};
      EXPECT_EQ(shot.At(406 * s, 356 * s), 0x000000u) << int{colour};
      EXPECT_EQ(shot.At(20 * s, 200 * s), Rgb(14)) << int{colour};
    }
  }

  std::unique_ptr<PrivateXServer> server;
  std::string savedDisplay;
  std::unique_ptr<WindowMachine> pc;
  std::string windowId;
};

TEST_F(WindowOnX, TextScreenShowsItsColoursAtTheChosenScaleAndBlinks) {
  console().SetBackground(1);
  console().SetTextColour(14);
  console().ClearScreen();
  console().Write("\xDB\xDB");  // yellow blocks on blue, row 1
  console().MoveCursor(10, 5);
  console().SetTextColour(12 + 16);  // a light red block, blinking
  console().Write("\xDB");
  console().MoveCursor(40, 13);
  ASSERT_TRUE(pc->ShowNow());

  const int s = pc->probe.LastPresented().scale;
  ASSERT_GE(s, 1);
  EXPECT_EQ(s, 2);  // 640 x 480 twice over fits the 1280 x 1024 screen, thrice does not
  const int top = 40 * s;  // the text screen is centred in 640 x 480
  auto cell = [&](int column, int row, int dx, int dy) {
    return std::pair{((column - 1) * 8 + dx) * s, top + ((row - 1) * 16 + dy) * s};
  };

  auto [x1, y1] = cell(1, 1, 0, 0);
  auto [x2, y2] = cell(2, 1, 7, 15);
  auto [x3, y3] = cell(3, 1, 0, 0);
  auto [bx, by] = cell(10, 5, 3, 8);    // inside the blinking block
  auto [cx, cy] = cell(40, 13, 3, 15);  // the cursor: its cell's bottom rows
  auto [ux, uy] = cell(40, 13, 3, 3);   // above the cursor

  // Screenshots until both phases of the blink were seen; each must show
  // the blinking block and the cursor together, the rest unchanged. No
  // timing: a busy machine only takes more screenshots.
  bool seen[2] = {false, false};
  for (int shots = 0; shots < 60 && !(seen[0] && seen[1]); ++shots) {
    Screenshot shot;
    ASSERT_TRUE(ParseDump(DumpWindow(windowId), shot));
    ASSERT_EQ(shot.width, 640 * s);
    ASSERT_EQ(shot.height, 480 * s);
    EXPECT_EQ(shot.At(0, 0), 0x000000u);  // black bands above and below
    EXPECT_EQ(shot.At(shot.width - 1, top - 1), 0x000000u);
    EXPECT_EQ(shot.At(0, top + 400 * s), 0x000000u);
    EXPECT_EQ(shot.At(x1, y1), Rgb(14));
    EXPECT_EQ(shot.At(x2 + s - 1, y2 + s - 1), Rgb(14));
    EXPECT_EQ(shot.At(x3, y3), Rgb(1));
    EXPECT_EQ(shot.At(ux, uy), Rgb(1));
    const uint32_t block = shot.At(bx, by);
    ASSERT_TRUE(block == Rgb(12) || block == Rgb(1)) << std::hex << block;
    const bool on = block == Rgb(12);
    // Hidden, the block shows only its background, and the cursor is gone.
    EXPECT_EQ(shot.At(cx, cy), on ? Rgb(14) : Rgb(1));
    seen[on ? 1 : 0] = true;
  }
  EXPECT_TRUE(seen[0]) << "the blinking block never went out";
  EXPECT_TRUE(seen[1]) << "the blinking block never showed";
}

TEST_F(WindowOnX, GraphShowsInTheSameWindowSizeAndBackToText) {
  ASSERT_TRUE(pc->ShowNow());
  const Screenshot text = Steady();
  GraphSurface& graph = pc->machine.graph;
  graph.OpenSurface();
  graph.UseColour(14);
  graph.DrawLine(0, 0, 639, 0);
  graph.UseColour(11);
  graph.DrawLine(0, 479, 639, 479);
  graph.UseColour(12);
  graph.DrawBox(100, 100, 199, 149);
  ASSERT_TRUE(pc->ShowNow());
  const int s = pc->probe.LastPresented().scale;

  const Screenshot picture = Steady();
  EXPECT_EQ(picture.width, text.width);
  EXPECT_EQ(picture.height, text.height);
  EXPECT_EQ(picture.At(0, 0), Rgb(14));
  EXPECT_EQ(picture.At(639 * s + s - 1, 0), Rgb(14));
  EXPECT_EQ(picture.At(0, 479 * s + s - 1), Rgb(11));
  EXPECT_EQ(picture.At(100 * s, 120 * s), Rgb(12));
  EXPECT_EQ(picture.At(150 * s, 149 * s), Rgb(12));
  EXPECT_EQ(picture.At(150 * s, 120 * s), 0x000000u);
  EXPECT_EQ(picture.At(100 * s - 1, 120 * s), 0x000000u);

  graph.CloseSurface();
  ASSERT_TRUE(pc->ShowNow());
  const Screenshot back = Steady();
  EXPECT_EQ(back.width, text.width);
  EXPECT_EQ(back.height, text.height);
  EXPECT_EQ(back.At(100 * s, 120 * s), Rgb(0));
}

// On a server of this machine the changed parts go through shared memory.
TEST_F(WindowOnX, EachSmallChangeOfTheGraphReachesTheServer) {
  EachSmallChangeOfTheGraphShows();
  EXPECT_TRUE(pc->probe.LastPresented().sharedPixels);
}

// A server without shared memory (as one on another machine) gets the
// pixels through the connection.
class WindowOnXWithoutSharedMemory : public WindowOnX {
 protected:
  std::vector<std::string> ServerArguments() const override {
    return {"-extension", "MIT-SHM"};
  }
};

TEST_F(WindowOnXWithoutSharedMemory, EachSmallChangeOfTheGraphReachesTheServer) {
  EachSmallChangeOfTheGraphShows();
  EXPECT_FALSE(pc->probe.LastPresented().sharedPixels);
}

TEST_F(WindowOnX, ResizedWindowKeepsWholePixelsCentred) {
  console().SetBackground(4);
  console().ClearScreen();
  ASSERT_TRUE(pc->ShowNow());
  // Smaller than twice the picture: down to one window pixel each, centred.
  const int width = 1000, height = 700;
  Shell("xdotool windowmove " + windowId + " 0 0 windowsize " + windowId + " " +
        std::to_string(width) + " " + std::to_string(height));
  ASSERT_TRUE(pc->probe.WaitForPresent(
      [&](const testing::WindowProbe::Presented& p) { return p.width == width && p.height == height; },
      5000));
  const Screenshot shot = Steady();
  ASSERT_EQ(shot.width, width);
  ASSERT_EQ(shot.height, height);
  const int left = (width - 640) / 2, top = (height - 480) / 2;
  EXPECT_EQ(shot.At(left - 1, height / 2), 0x000000u);
  EXPECT_EQ(shot.At(left, top + 40 + 4), Rgb(4));
  EXPECT_EQ(shot.At(left + 639, top + 439), Rgb(4));
  EXPECT_EQ(shot.At(left + 640, height / 2), 0x000000u);
  EXPECT_EQ(shot.At(left, top + 39), 0x000000u);
}

TEST_F(WindowOnX, KeysTypedInTheWindowReachTheProgram) {
  ASSERT_TRUE(pc->ShowNow());
  // The PC's own lock states decide the letters' case, whatever another
  // test does to the X server's Caps Lock meanwhile.
  pc->Settle();
  pc->machine.frontEnd->PollInput();
  pc->machine.keyboard.WriteShiftWord(0);
  // Accented letters are left to the dummy-driver tests: xdotool types them
  // by remapping a key for an instant, which races with SDL's own keymap.
  Shell("xdotool key --window " + windowId +
        " Home a shift+b ctrl+s F1 alt+c Insert KP_Enter BackSpace Escape Return");
  const std::vector<uint8_t> expected = {0, 0x47, 'a', 'B', 0x13, 0, 0x3B, 0, 0x2E,
                                         0, 0x52, 13, 8, 27, 13};
  std::vector<uint8_t> got;
  for (size_t i = 0; i < expected.size(); ++i) got.push_back(console().ReadKey());
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(pc->machine.keyboard.ShiftState() & KeyboardData::kInsert);
}

// Whatever a failing test leaves undone, the end it waits for comes: the
// box's process is ended, then the window closed.
class EndComes {
 public:
  explicit EndComes(std::future<void>& ended) : ended_(ended) {}
  ~EndComes() {
    if (ended_.wait_for(0ms) == std::future_status::ready) return;
    testing::EndBoxProcesses();
    WindowMachine::PostWindowEvent(SDL_WINDOWEVENT_CLOSE);
  }
  EndComes(const EndComes&) = delete;
  EndComes& operator=(const EndComes&) = delete;

 private:
  std::future<void>& ended_;
};

// The end notes show whole in the desktop's message box over the last
// screen, a long line broken at a space, until its OK goes.
TEST_F(WindowOnX, TheEndNotesShowWholeInAMessageBoxOverTheLastScreen) {
  ASSERT_TRUE(pc->ShowNow());
  const MessageBoxReader reader(server->display());
  ASSERT_TRUE(reader.Ready()) << "no font for SDL's box on " << server->display();
  // Far longer than the 640 pixels a title had.
  const std::string folder = "/media/\xC3\xA9l\xC3\xA8ve/" + std::string(60, 'D');
  EndNotes notes;
  notes.FileWritten(folder + "/ESSAI.RRR");
  notes.FileWritten(folder + "/ESSAI.XLS");
  notes.Add("Erreur 101 : le disque est plein (/media/\x82l\x8Ave/CLE/ESSAI.XLS)");
  std::future<void> ended =
      std::async(std::launch::async, [&] { pc->machine.frontEnd->ProgramEnded(101, notes); });
  const EndComes endComes(ended);
  ASSERT_TRUE(testing::WaitForBoxProcess()) << "SDL forked no box";
  const std::string box = WaitForMessageBox(server->display(), windowId);
  ASSERT_FALSE(box.empty()) << "no message box over the window";
  Screenshot shot;
  ASSERT_TRUE(testing::CaptureMessageBox(server->display(), box, shot));
  EXPECT_EQ(reader.Lines(shot),
            (std::vector<std::string>{
                "Fichiers enregistr\xC3\xA9s :", folder + "/ESSAI.RRR,", folder + "/ESSAI.XLS",
                "Erreur 101 : le disque est plein (/media/\xC3\xA9l\xC3\xA8ve/CLE/ESSAI.XLS)",
                "OK"}));
  EXPECT_EQ(pc->probe.LastPresented().title, "VRZ");
  EXPECT_EQ(ended.wait_for(0ms), std::future_status::timeout);  // until the box goes
  Shell("xdotool key --window " + box + " Return");
  EXPECT_EQ(ended.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(testing::MessageBoxWindows(server->display()).empty());
}

// A closed window is hidden: the box stands alone on the desktop.
TEST_F(WindowOnX, AfterAClosedWindowTheBoxStandsAlone) {
  ASSERT_TRUE(pc->ShowNow());
  const MessageBoxReader reader(server->display());
  ASSERT_TRUE(reader.Ready()) << "no font for SDL's box on " << server->display();
  WindowMachine::PostWindowEvent(SDL_WINDOWEVENT_CLOSE);
  try {
    console().ReadKey();
    ADD_FAILURE() << "the read went on after the window closed";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 255);
  }
  EndNotes notes;
  notes.Add("3 points de mesure sont conserv\x82s dans /home/\x82l\x8Ave/.local/state/vrz/"
            "vrz-2026-12-30-091827.RRR");
  std::future<void> ended =
      std::async(std::launch::async, [&] { pc->machine.frontEnd->ProgramEnded(255, notes); });
  const EndComes endComes(ended);
  ASSERT_TRUE(testing::WaitForBoxProcess()) << "SDL forked no box";
  const std::string box = WaitForMessageBox(server->display());
  ASSERT_FALSE(box.empty()) << "no message box";
  EXPECT_TRUE(testing::MessageBoxWindows(server->display(), windowId).empty());  // not over it
  EXPECT_NE(Shell("xwininfo -id " + windowId).find("IsUnMapped"), std::string::npos);
  Screenshot shot;
  ASSERT_TRUE(testing::CaptureMessageBox(server->display(), box, shot));
  EXPECT_EQ(reader.Lines(shot),
            (std::vector<std::string>{
                "3 points de mesure sont conserv\xC3\xA9s dans /home/\xC3\xA9l\xC3\xA8ve/.local/"
                "state/vrz/vrz-2026-12-30-091827.RRR",
                "OK"}));
  Shell("xdotool key --window " + box + " Escape");
  EXPECT_EQ(ended.wait_for(5s), std::future_status::ready);
}

// An X server with none of the fonts SDL's box draws with: no box, and the
// program does not wait for one. The title says the notes while the last
// screen waits for its key, as before there was a box.
class WindowOnXWithoutFonts : public WindowOnX {
 protected:
  std::vector<std::string> ServerArguments() const override { return {"-fp", "built-ins"}; }
};

TEST_F(WindowOnXWithoutFonts, TheTitleSaysTheNotesUntilAKey) {
  ASSERT_TRUE(pc->ShowNow());
  EndNotes notes;
  notes.FileWritten("/media/\xC3\xA9l\xC3\xA8ve/CLE/ESSAI.RRR");
  notes.FileWritten("/media/\xC3\xA9l\xC3\xA8ve/CLE/ESSAI.XLS");
  std::future<void> ended =
      std::async(std::launch::async, [&] { pc->machine.frontEnd->ProgramEnded(0, notes); });
  const EndComes endComes(ended);
  const std::string title = "VRZ \xE2\x80\x94 Fichiers enregistr\xC3\xA9s : /media/\xC3\xA9l\xC3\xA8ve/CLE/"
                            "ESSAI.RRR, /media/\xC3\xA9l\xC3\xA8ve/CLE/ESSAI.XLS";
  ASSERT_TRUE(pc->probe.WaitForPresent(
      [&](const testing::WindowProbe::Presented& p) { return p.title == title; }, 10000))
      << pc->probe.LastPresented().title;
  EXPECT_EQ(Shell("xdotool getwindowname " + windowId), title + "\n");
  EXPECT_TRUE(testing::MessageBoxWindows(server->display()).empty());
  Shell("xdotool key --window " + windowId + " space");
  EXPECT_EQ(ended.wait_for(5s), std::future_status::ready);
}

TEST_F(WindowOnX, LockStatesAreReadFromTheKeyboardAtOpening) {
  pc.reset();
  windowId.clear();
  // The X server forgets its lock states when its last client leaves: this
  // xdotool stays connected while the window opens.
  std::system("xdotool key Caps_Lock sleep 3 >/dev/null 2>&1 &");
  std::this_thread::sleep_for(500ms);
  Open();
  pc->Settle();
  pc->machine.frontEnd->PollInput();
  const uint8_t locks = pc->machine.keyboard.ShiftState();
  Shell("xdotool key Caps_Lock");  // as it was
  EXPECT_TRUE(locks & KeyboardData::kCapsLock);
}

// The window probe, a program of its own on the window front end, run on a
// private X server: what it says on standard output, and how it ends.
class ProbeRun {
 public:
  static std::string Path() {
    const char* binaryDir = std::getenv("VRZ_BINARY_DIR");
    return std::string(binaryDir != nullptr ? binaryDir : VRZ_BINARY_DIR) + "/harness_window_probe";
  }

  explicit ProbeRun(const std::string& display) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      setenv("DISPLAY", display.c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      unsetenv("SDL_VIDEODRIVER");
      // Losing the display leaves SDL as it was, on purpose: no leak report.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      const std::string path = Path();
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
  }
  ~ProbeRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // Reads what the probe says until `line` has been said; false if it ended first.
  bool SaysLine(const std::string& line) {
    char c;
    while (said_.find(line + "\n") == std::string::npos) {
      if (out_ < 0 || read(out_, &c, 1) != 1) return false;
      said_ += c;
    }
    return true;
  }

  // Its exit status once it ended by itself, at most 10 s on; -1 when it hung
  // (it is then killed), -2 when a signal ended it.
  int EndStatus() {
    int status = 0;
    bool exited = false;
    for (int i = 0; i < 200 && !exited; ++i) {
      exited = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!exited) std::this_thread::sleep_for(50ms);
    }
    if (!exited) return -1;
    ended_ = true;
    char c;
    while (read(out_, &c, 1) == 1) said_ += c;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }

  const std::string& said() const { return said_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool ended_ = false;
  std::string said_;
};

// The X server goes away under a running program: it ends as with the
// break key, without hanging.
TEST(WindowDisplayLoss, ProgramEndsAsWithTheBreakKey) {
  if (!HaveTool("Xvfb") || access(ProbeRun::Path().c_str(), X_OK) != 0) {
    GTEST_SKIP() << "no Xvfb or probe";
  }
  PrivateXServer server;
  ASSERT_TRUE(server.Up()) << "Xvfb did not start";
  ProbeRun probe(server.display());
  ASSERT_TRUE(probe.SaysLine("ready")) << probe.said();

  server.Kill(SIGKILL);

  EXPECT_EQ(probe.EndStatus(), 255) << probe.said();
  EXPECT_NE(probe.said().find("end 255"), std::string::npos) << probe.said();
}

// The X server goes away while the end's message box shows: the program
// ends all the same, its notes said on standard output.
TEST(WindowDisplayLoss, DuringTheEndBoxTheProgramStillEnds) {
  if (!HaveTool("Xvfb") || !HaveTool("xdotool") || !HaveTool("xwininfo") || !HaveTool("xprop") ||
      !HaveTool("xwd") || access(ProbeRun::Path().c_str(), X_OK) != 0) {
    GTEST_SKIP() << "no Xvfb, X tools or probe";
  }
  PrivateXServer server;
  ASSERT_TRUE(server.Up()) << "Xvfb did not start";
  const std::string on = "DISPLAY=" + server.display() + " ";
  ProbeRun probe(server.display());
  ASSERT_TRUE(probe.SaysLine("ready")) << probe.said();
  const std::string found = Shell(on + "xdotool search --name '^VRZ$' 2>/dev/null");
  const std::string windowId = found.substr(0, found.find('\n'));
  ASSERT_FALSE(windowId.empty());
  Shell(on + "xdotool key --window " + windowId + " n");
  ASSERT_FALSE(WaitForMessageBox(server.display(), windowId).empty()) << probe.said();

  server.Kill(SIGKILL);

  EXPECT_EQ(probe.EndStatus(), 0) << probe.said();
  EXPECT_NE(probe.said().find("Fichier enregistr\xC3\xA9 : /tmp/ESSAI.RRR\n"), std::string::npos)
      << probe.said();
}

// Another X client destroys the window (as xdotool windowclose does) while the
// program waits for a key: the program ends as with the break key, whether
// the screen blinks (text) or stands still (graph).
TEST(WindowDestroyedByAnotherClient, ProgramEndsAsWithTheBreakKey) {
  if (!HaveTool("Xvfb") || !HaveTool("xdotool") || access(ProbeRun::Path().c_str(), X_OK) != 0) {
    GTEST_SKIP() << "no Xvfb, xdotool or probe";
  }
  for (const bool onGraph : {false, true}) {
    SCOPED_TRACE(onGraph ? "graph" : "text");
    PrivateXServer server;
    ASSERT_TRUE(server.Up()) << "Xvfb did not start";
    const std::string on = "DISPLAY=" + server.display() + " ";
    ProbeRun probe(server.display());
    ASSERT_TRUE(probe.SaysLine("ready")) << probe.said();
    const std::string found = Shell(on + "xdotool search --name '^VRZ$' 2>/dev/null");
    const std::string windowId = found.substr(0, found.find('\n'));
    ASSERT_FALSE(windowId.empty());
    if (onGraph) {
      Shell(on + "xdotool key --window " + windowId + " g");
      ASSERT_TRUE(probe.SaysLine("graph")) << probe.said();
    }

    Shell(on + "xdotool windowclose " + windowId);

    EXPECT_EQ(probe.EndStatus(), 255) << probe.said();
    EXPECT_NE(probe.said().find("end 255"), std::string::npos) << probe.said();
  }
}

}  // namespace
}  // namespace vrz
