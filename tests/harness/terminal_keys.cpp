// Waits for keys on the terminal front end and tells what arrived, for the
// terminal tests and the idle benchmark.
//
//   harness_terminal_keys [--log FILE] [--caps] [--row] [--flow] [--saved PATH]...
//
// The screen is cleared and "PRET" shown on row 1 (unless --flow, which
// keeps the terminal's flow), then every key read is shown on row 3 and, with
// --log, appended to FILE as "c XX" (a character) or "x XX" (an extended
// key), one a line. --caps starts with Caps Lock on. --row rewrites all of
// row 12 at each key (one row's change). Ctrl+C ends with status 255; each
// --saved PATH is then said as a file written (an end note).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "pc/machine.h"
#include "pc/program_end.h"
#include "front_ends/terminal/terminal_front_end.h"
#include "main/settings.h"

int main(int argc, char** argv) {
  const char* logPath = nullptr;
  bool caps = false;
  bool row = false;
  bool flow = false;
  vrz::EndNotes notes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--saved") == 0 && i + 1 < argc) notes.FileWritten(argv[++i]);
    if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) logPath = argv[++i];
    if (std::strcmp(argv[i], "--caps") == 0) caps = true;
    if (std::strcmp(argv[i], "--row") == 0) row = true;
    if (std::strcmp(argv[i], "--flow") == 0) flow = true;
  }
  vrz::Machine machine([](vrz::Video& video, vrz::KeyboardData& keyboard) {
    return std::make_unique<vrz::TerminalFrontEnd>(video, keyboard, 0, 1,
                                                 vrz::SettingsFromEnvironment().desktop);
  });
  std::FILE* log = logPath != nullptr ? std::fopen(logPath, "w") : nullptr;
  vrz::Console& console = machine.console;
  int status = 0;
  try {
    console.Start();
    if (caps) machine.keyboard.WriteShiftWord(vrz::KeyboardData::kCapsLock);
    if (flow) {
      console.WriteLine("PRET");
    } else {
      console.ClearScreen();
      console.SetTextColour(14);
      console.Write("PRET");
    }
    for (int count = 1;; ++count) {
      const uint8_t key = console.ReadKey();
      const bool extended = key == 0;
      const uint8_t code = extended ? console.ReadKey() : key;
      if (log != nullptr) {
        std::fprintf(log, "%c %02X\n", extended ? 'x' : 'c', code);
        std::fflush(log);
      }
      char text[32];
      std::snprintf(text, sizeof text, "%s %02X  ", extended ? "0 +" : "   ", code);
      if (!flow) console.MoveCursor(1, 3);
      console.SetTextColour(15);
      console.Write(text);
      if (row) {
        std::string line(80, static_cast<char>('A' + count % 26));
        console.MoveCursor(1, 12);
        console.SetTextColour(10 + count % 5);
        console.Write(line);
        console.MoveCursor(1, 3);
      }
    }
  } catch (const vrz::ProgramEnd& end) {
    status = end.status;
  }
  if (log != nullptr) std::fclose(log);
  machine.frontEnd->ProgramEnded(status, notes);
  return status;
}
