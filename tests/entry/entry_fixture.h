#pragma once

#include <gtest/gtest.h>

#include <string>

#include "entry/field_editor.h"
#include "entry/keyboard_layer.h"
#include "support/headless_machine.h"

namespace vrz::testing {

// The console and keyboard data the entry layer works on, fed by the
// scripted keyboard, with the keyboard layer's and editor's globals in a
// known state, a screen the program owns, and helpers to read it.
class EntryTest : public ::testing::Test, protected HeadlessMachine {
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

  Video& video = machine.video;
  KeyboardData& keyboard = machine.keyboard;
  Console& console = machine.console;

  std::string StatusLine() const { return Cells(65, 25, 15); }
};

}  // namespace vrz::testing
