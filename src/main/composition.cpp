/*
 * Chooses the parts of the program that depend on the system and hands them over: the front end,
 * the files, the serial ports and the recovery calls. SelectFrontEnd only returns a factory, so
 * the setting is checked at once but the window or terminal front end is made when the factory is
 * called. AttachBackEnds then fills in the machine built with that factory.
 */
#include "main/composition.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "devices/posix_file_system.h"
#include "devices/posix_recovery_calls.h"
#include "devices/serial_back_ends.h"
#include "devices/shell_word.h"
#include "front_ends/terminal/terminal_front_end.h"
#include "front_ends/window/window_front_end.h"

namespace vrz {

Machine::FrontEndFactory SelectFrontEnd(const Settings& settings) {
  const std::string_view display = settings.display;
  if (!display.empty() && display != "terminal" && display != "window") {
    // Nothing shown yet: say what the setting may be and stop.
    std::fprintf(stderr,
                 "VRZ : VRZ_DISPLAY=%s n'est pas reconnu ; valeurs possibles : terminal, "
                 "window.\n",
                 settings.display.c_str());
    std::exit(1);
  }
  // Both ends must be terminals: with the output sent to a file and no display named, the window
  // is chosen; "terminal" is obeyed even then.
  const bool onTerminal = ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
  if (display == "window" || (display != "terminal" && !onTerminal)) {
    // The desktop settings are copied into the factory, which can then outlive `settings`.
    return [desktop = settings.desktop](Video& video,
                                        KeyboardData& keyboard) -> std::unique_ptr<FrontEnd> {
      std::unique_ptr<FrontEnd> window = MakeWindowFrontEnd(video, keyboard, WindowHost::Options{.display = desktop});
      if (window) return window;
      // Nothing shown yet, nothing to restore: say why and stop.
      std::fputs("VRZ : impossible d'ouvrir la fen\xC3\xAAtre, aucun affichage graphique n'est "
                 "disponible.\nDepuis un terminal : VRZ_DISPLAY=terminal\n",
                 stderr);
      std::exit(1);
    };
  }
  return [desktop = settings.desktop](Video& video,
                                      KeyboardData& keyboard) -> std::unique_ptr<FrontEnd> {
    return std::make_unique<TerminalFrontEnd>(video, keyboard, STDIN_FILENO, STDOUT_FILENO,
                                              desktop);
  };
}

void AttachBackEnds(Machine& machine, const Settings& settings) {
  machine.files = std::make_unique<PosixFileSystem>(settings.drives);
  machine.curveCommand = ShellCurveCommand();
  // The device root is the tests': a device tree of their own, with fake
  // adapters.
  AttachSerialPorts(machine, settings.com1, settings.com2, settings.deviceRoot);
}

RecoveryCalls& SystemRecoveryCalls() {
  // Made at the first call and kept until the process exits, so the reference a RecoveryBackup
  // holds stays good.
  static PosixRecoveryCalls calls;
  return calls;
}

}  // namespace vrz
