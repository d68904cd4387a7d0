#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "pc/machine.h"
#include "support/headless_front_end.h"

namespace vrz::testing {

// The scripted keyboard, able to run a check each time the program waits
// (between two keys of an editor, say).
class WatchedFrontEnd : public HeadlessFrontEnd {
 public:
  using HeadlessFrontEnd::HeadlessFrontEnd;
  std::function<void()> onWait;
  int Wait(std::span<WaitFd> fds, int timeoutMs) override {
    if (onWait) onWait();
    return HeadlessFrontEnd::Wait(fds, timeoutMs);
  }
};

// The headless front end of a machine built on it.
inline HeadlessFrontEnd& Headless(Machine& machine) {
  return static_cast<HeadlessFrontEnd&>(*machine.frontEnd);
}

// A Machine on the headless front end (scripted keyboard, virtual clock),
// with what tests read of its screens.
struct HeadlessMachine {
  Machine machine{[](Video& video, KeyboardData& keyboard) -> std::unique_ptr<FrontEnd> {
    return std::make_unique<WatchedFrontEnd>(video, keyboard);
  }};
  WatchedFrontEnd& keys = static_cast<WatchedFrontEnd&>(*machine.frontEnd);

  // The characters of a row from a column, `length` cells long.
  std::string Row(int row, int column = 1, int length = TextScreen::kColumns) const {
    std::string text;
    for (int c = column; c < column + length && c <= TextScreen::kColumns; ++c) {
      text.push_back(static_cast<char>(machine.video.text.At(c, row).character));
    }
    return text;
  }
  // The same, column first as the console counts.
  std::string Cells(int column, int row, int length) const { return Row(row, column, length); }
  // The row without its trailing blanks.
  std::string TrimmedRow(int row) const {
    std::string text = Row(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  uint8_t AttributeAt(int column, int row) const {
    return machine.video.text.At(column, row).attribute;
  }
  uint8_t Pixel(int x, int y) const { return machine.video.graph.At(x, y); }
  std::pair<int, int> Cursor() const {
    return {machine.console.CursorColumn(), machine.console.CursorRow()};
  }
};

// A machine on its own, for tests that keep it behind a pointer.
inline std::unique_ptr<Machine> MakeHeadlessMachine() {
  return std::make_unique<Machine>(MakeHeadlessFrontEnd);
}

}  // namespace vrz::testing
