#pragma once

#include <functional>
#include <memory>

#include "pc/console.h"
#include "pc/end_notes.h"
#include "pc/file_system.h"
#include "pc/front_end.h"
#include "pc/graph_surface.h"
#include "pc/keyboard_data.h"
#include "pc/link_notice.h"
#include "pc/serial_link.h"
#include "pc/uart.h"
#include "pc/video.h"

namespace vrz {

// The PC the program runs on: its screens, keyboard data, console, graph
// surface, link notice, serial ports and drives, and the front end that shows and feeds
// them. The program hands each of its stages the parts it uses; none learns
// which front end or back end stands behind them.
class Machine {
 public:
  using FrontEndFactory = std::function<std::unique_ptr<FrontEnd>(Video&, KeyboardData&)>;

  explicit Machine(const FrontEndFactory& makeFrontEnd);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Video video;
  KeyboardData keyboard;
  std::unique_ptr<FrontEnd> frontEnd;
  Console console;
  GraphSurface graph;
  // The one line about the serial link over either screen: the devices tell
  // a lost line there, the meter dialogue a meter that does not answer well.
  LinkNotice linkNotice;
  std::unique_ptr<UartBus> uart;  // never null: COM1 and COM2, cables or not
  std::unique_ptr<PortDescriptions> portDescriptions;  // may be null: nothing to tell
  std::unique_ptr<FileSystem> files;
  // How the end notes give the command that draws a saved curve, in the
  // words of this system's command line (no program: no command).
  CurveCommandForm curveCommand;
};

}  // namespace vrz
