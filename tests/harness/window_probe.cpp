// A small program on the window front end, driven from outside by the window
// tests: it shows a known text screen, reports every key it reads on standard
// output ("key 13", "key 0 72"...), and acts on a few:
//   g  open the graph surface and draw a known picture
//   t  close it again (back to text)
//   q  end normally (status 0); the window then waits for a key
//   n  end normally with an end note (a file written): the message box shows
// Ctrl+C or closing the window ends it as the break key does (status 255).
// Prints "ready" once the first screen is up, "graph" / "text" after a mode
// change, and the lock bits of the shift state at start ("locks 0x60").
#include <cstdio>
#include <string>

#include "pc/machine.h"
#include "pc/program_end.h"
#include "front_ends/window/window_front_end.h"
#include "main/settings.h"

namespace {

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void DrawTextScreen(vrz::Console& console) {
  console.SetBackground(1);
  console.SetTextColour(14);
  console.ClearScreen();
  console.MoveCursor(1, 1);
  console.Write("\xDB\xDB");  // two full blocks, yellow on blue
  console.MoveCursor(10, 5);
  console.SetTextColour(12 + 16);  // light red, blinking
  console.Write("\xDB");
  console.SetTextColour(14);
  console.MoveCursor(40, 13);
}

void DrawGraph(vrz::GraphSurface& graph) {
  graph.OpenSurface();
  graph.UseColour(14);
  graph.DrawLine(0, 0, 639, 0);     // yellow top row
  graph.UseColour(11);
  graph.DrawLine(0, 479, 639, 479);  // light cyan bottom row
  graph.UseColour(12);
  graph.DrawBox(100, 100, 199, 149);  // light red box
}

}  // namespace

int main() {
  vrz::Machine machine([](vrz::Video& video, vrz::KeyboardData& keyboard) {
    std::unique_ptr<vrz::FrontEnd> frontEnd =
        vrz::MakeWindowFrontEnd(
            video, keyboard,
            vrz::WindowHost::Options{.display = vrz::SettingsFromEnvironment().desktop});
    if (!frontEnd) {
      std::fputs("no display\n", stderr);
      std::exit(3);
    }
    return frontEnd;
  });
  int status = 0;
  vrz::EndNotes notes;
  try {
    vrz::Console& console = machine.console;
    console.Start();
    machine.frontEnd->PollInput();  // the lock states read at opening
    char locks[32];
    std::snprintf(locks, sizeof locks, "locks 0x%02X",
                  machine.keyboard.ShiftState() & (vrz::KeyboardData::kCapsLock |
                                                    vrz::KeyboardData::kNumLock));
    DrawTextScreen(console);
    machine.frontEnd->Flush();
    Say(locks);
    Say("ready");
    for (;;) {
      const uint8_t key = console.ReadKey();
      if (key == 0) {
        Say("key 0 " + std::to_string(console.ReadKey()));
        continue;
      }
      Say("key " + std::to_string(key));
      if (key == 'g') {
        DrawGraph(machine.graph);
        machine.frontEnd->Flush();
        Say("graph");
      } else if (key == 't') {
        machine.graph.CloseSurface();
        DrawTextScreen(console);
        machine.frontEnd->Flush();
        Say("text");
      } else if (key == 'q' || key == 'n') {
        if (key == 'n') notes.FileWritten("/tmp/ESSAI.RRR");
        machine.frontEnd->Flush();
        throw vrz::ProgramEnd{0};
      }
    }
  } catch (const vrz::ProgramEnd& end) {
    status = end.status;
  }
  Say("end " + std::to_string(status));
  machine.frontEnd->ProgramEnded(status, notes);
  return status;
}
