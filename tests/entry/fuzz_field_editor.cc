// Feeds arbitrary key sequences to the three fields of the program and stops
// at the first text longer than its field or cell written where it must not be.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "entry/field_editor.h"
#include "entry/keyboard_layer.h"
#include "support/headless_front_end.h"
#include "pc/machine.h"

namespace {

using vrz::KeyboardData;

struct Field {
  char kind;
  const char* defaultText;
  uint8_t row;
  int16_t column;
  int16_t width;
};
constexpr Field kFields[] = {{'N', "9600", 12, 50, 4}, {'A', "A", 5, 56, 1}, {'A', "", 10, 46, 8}};

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "field editor fault: %s\n", what);
  std::abort();
}

// Cells the field may write: its own, its trailing blank and the status line.
bool MayWrite(const Field& field, int column, int row) {
  if (row == field.row && column >= field.column && column <= field.column + field.width) return true;
  return row == 25 && column >= 65 && column <= 79;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 20001) return 0;
  vrz::Machine machine(vrz::MakeHeadlessFrontEnd);
  auto& keys = static_cast<vrz::HeadlessFrontEnd&>(*machine.frontEnd);
  const Field& field = kFields[data[0] % 3];
  vrz::InsertFlag = 0;
  vrz::FieldText.clear();
  machine.console.Start();
  for (vrz::TextCell& cell : machine.video.text.cells) cell = {'#', 0x1E};
  const vrz::TextScreen before = machine.video.text;

  // Two bytes a key: what sort of key, and its code.
  for (size_t i = 1; i + 1 < size; i += 2) {
    const uint8_t value = data[i + 1];
    switch (data[i] % 6) {
      case 0:
      case 1: keys.Type(std::string(1, static_cast<char>(value))); break;
      case 2: keys.TypeExtended(value); break;
      case 3: keys.TypeInsert(); break;
      case 4: keys.ToggleShift(value); break;
      default: keys.SetShift(value, (data[i] & 0x80) != 0); break;
    }
  }
  for (;;) {
    try {
      vrz::EditField(machine.console, machine.keyboard, field.kind, field.defaultText, field.row,
                     field.column, field.width, 0);
    } catch (const vrz::ScriptExhausted&) {
      break;
    }
    if (vrz::FieldText.size() > static_cast<size_t>(field.width)) Fault("text longer than field");
    if (machine.console.CursorColumn() != 1 || machine.console.CursorRow() != field.row + 1) {
      Fault("cursor not at the start of the next row");
    }
  }
  if (vrz::FieldText.size() > static_cast<size_t>(field.width)) Fault("text longer than field");
  for (int row = 1; row <= vrz::TextScreen::kRows; ++row) {
    for (int column = 1; column <= vrz::TextScreen::kColumns; ++column) {
      if (!MayWrite(field, column, row) && machine.video.text.At(column, row) != before.At(column, row)) {
        Fault("cell written outside the field");
      }
    }
  }
  return 0;
}
