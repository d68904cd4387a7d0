#pragma once

#include <functional>
#include <memory>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/front_end.h"
#include "platform/graph_surface.h"
#include "platform/keyboard_data.h"
#include "platform/uart.h"
#include "platform/video.h"

namespace vrz {

// The PC the program runs on: its screens, keyboard data, console, graph
// surface, serial ports and drives, and the front end that shows and feeds
// them. Stage code reaches everything through here and never learns which
// front end or back end stands behind it.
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
  std::unique_ptr<UartBus> uart;
  std::unique_ptr<FileSystem> files;
};

}  // namespace vrz
