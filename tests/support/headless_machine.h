#pragma once

#include <memory>
#include <string>

#include "support/headless_front_end.h"
#include "pc/machine.h"

namespace vrz::testing {

// A Machine on the headless front end, with helpers to read the screens.
struct HeadlessMachine {
  Machine machine{MakeHeadlessFrontEnd};
  HeadlessFrontEnd& keys = static_cast<HeadlessFrontEnd&>(*machine.frontEnd);

  // The characters of a row from a column, `length` cells long.
  std::string Row(int row, int column = 1, int length = 80) const {
    std::string text;
    for (int c = column; c < column + length && c <= TextScreen::kColumns; ++c) {
      text.push_back(static_cast<char>(machine.video.text.At(c, row).character));
    }
    return text;
  }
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
};

}  // namespace vrz::testing
