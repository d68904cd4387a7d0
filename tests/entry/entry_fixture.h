#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "entry/field_editor.h"
#include "entry/keyboard_layer.h"
#include "pc/console.h"
#include "pc/keyboard_data.h"
#include "pc/video.h"
#include "support/headless_front_end.h"

namespace vrz::testing {

// The scripted keyboard, able to run a check each time the program waits
// for a key (that is, between two keys of the editor).
class WatchedFrontEnd : public HeadlessFrontEnd {
 public:
  using HeadlessFrontEnd::HeadlessFrontEnd;
  std::function<void()> onWait;
  int Wait(std::span<WaitFd> fds, int timeoutMs) override {
    if (onWait) onWait();
    return HeadlessFrontEnd::Wait(fds, timeoutMs);
  }
};

// The console and keyboard data the entry layer works on, fed by the
// scripted keyboard, with the keyboard layer's and editor's globals in a
// known state, a screen the program owns, and helpers to read it.
class EntryTest : public ::testing::Test {
 protected:
  EntryTest() {
    InsertFlag = 0;
    FieldText.clear();
    FieldTemplate.clear();
    FieldPos = 1;
    AcceptedChars.reset();
    console.Start();
    console.ClearScreen();
  }

  Video video;
  KeyboardData keyboard;
  WatchedFrontEnd keys{video, keyboard};
  Console console{video, keyboard, keys};

  // `length` characters of a row from a column.
  std::string Cells(int column, int row, int length) const {
    std::string text;
    for (int c = column; c < column + length; ++c) {
      text.push_back(static_cast<char>(video.text.At(c, row).character));
    }
    return text;
  }
  uint8_t AttributeAt(int column, int row) const { return video.text.At(column, row).attribute; }
  std::string StatusLine() const { return Cells(65, 25, 15); }
  std::pair<int, int> Cursor() const { return {console.CursorColumn(), console.CursorRow()}; }
};

}  // namespace vrz::testing
