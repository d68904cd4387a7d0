#include "entry/keyboard_layer.h"

#include <array>
#include <string>

namespace vrz {

uint8_t InsertFlag = 0;

namespace {

constexpr int kStatusColumn = 65;
constexpr int kStatusRow = 25;
constexpr size_t kTextCapacity = 255;

struct ExtendedKey {
  uint8_t scan;
  uint8_t control;
};

// The cursor block turned into the control codes the editor acts on.
constexpr std::array<ExtendedKey, 10> kExtendedKeys = {{
    {0x47, 7},     // Home: Ctrl+G
    {0x48, 5},     // Up: Ctrl+E
    {0x49, 0x12},  // PgUp: Ctrl+R
    {0x4B, 0x13},  // Left: Ctrl+S
    {0x4D, 4},     // Right: Ctrl+D
    {0x4F, 0x0F},  // End: Ctrl+O
    {0x50, 0x18},  // Down: Ctrl+X
    {0x51, 0},     // PgDn: NUL
    {0x52, 0x16},  // Ins: Ctrl+V
    {0x53, 0x7F},  // Del: DEL
}};

void WriteBlanks(Console& console, int count) {
  if (count > 0) console.Write(std::string(static_cast<size_t>(count), ' '));
}

uint8_t BufferLowByte(uint16_t offset) { return static_cast<uint8_t>(offset & 0xFF); }

}  // namespace

void FlushKeyboard(Console& console) {
  while (console.KeyPending()) console.ReadKey();
}

void WriteHighlighted(Console& console, std::string_view text) {
  console.SetBackground(15);  // shows as 7, light grey
  console.SetTextColour(0);
  console.Write(text.substr(0, kTextCapacity));
  console.SetBackground(0);
  console.SetTextColour(7);
}

void SetKeyboardFlags(KeyboardData& keyboard, char caps, char num, char ins) {
  if (caps != 'C' && caps != ' ') return;
  uint16_t value = ins == 'I' ? KeyboardData::kInsert : 0;
  if (caps == 'C') value |= KeyboardData::kCapsLock;
  if (num == 'N') value |= KeyboardData::kNumLock;
  // The high byte, 0, clears the second shift-state byte as well.
  keyboard.WriteShiftWord(value);
}

void ShowKeyStatus(Console& console, const KeyboardData& keyboard) {
  const uint8_t state = keyboard.ShiftState();
  console.MoveCursor(kStatusColumn, kStatusRow);
  constexpr uint8_t kLocks = KeyboardData::kCapsLock | KeyboardData::kNumLock | KeyboardData::kInsert;
  // Scroll Lock or a held key: none of the eight states, nothing painted.
  if ((state & ~kLocks) != 0) return;

  struct Slot {
    uint8_t bit;
    std::string_view word;
  };
  constexpr std::array<Slot, 3> kSlots = {{
      {KeyboardData::kCapsLock, "CAPS"},  // columns 65-68
      {KeyboardData::kNumLock, "NUM"},    // columns 70-72
      {KeyboardData::kInsert, "Insert"},  // columns 74-79
  }};
  // Blanks go out in the colours of the moment, so a run of them is written
  // just before the next word and takes the colours the last word left.
  int blanks = 0;
  for (size_t i = 0; i < kSlots.size(); ++i) {
    if (i > 0) ++blanks;  // the cell between two slots
    if ((state & kSlots[i].bit) != 0) {
      WriteBlanks(console, blanks);
      blanks = 0;
      WriteHighlighted(console, kSlots[i].word);
    } else {
      blanks += static_cast<int>(kSlots[i].word.size());
    }
  }
  WriteBlanks(console, blanks);
  InsertFlag = (state & KeyboardData::kInsert) != 0 ? 1 : 0;
}

void MapExtendedKey(Console& console, uint8_t& key) {
  key = console.ReadKey();
  for (const ExtendedKey& mapping : kExtendedKeys) {
    if (mapping.scan == key) {
      key = mapping.control;
      return;
    }
  }
}

void WaitForKey(Console& console, const KeyboardData& keyboard, PlaceCursorStep placeCursor) {
  uint8_t shown = keyboard.ShiftState();
  ShowKeyStatus(console, keyboard);
  placeCursor(console);
  for (;;) {
    const uint8_t state = keyboard.ShiftState();
    if (state != shown) {
      shown = state;
      ShowKeyStatus(console, keyboard);
      placeCursor(console);
    }
    if (BufferLowByte(keyboard.Head()) != BufferLowByte(keyboard.Tail())) return;
    console.WaitForInput();
  }
}

}  // namespace vrz
