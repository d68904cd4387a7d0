#include "entry/field_editor.h"

#include <algorithm>

#include "entry/keyboard_layer.h"
#include "pc/cp437.h"
#include "pc/video.h"

namespace vrz {

namespace {

constexpr char kFill = U'░'_cp437;  // the light shade of an empty cell
constexpr int kMaxWidth = 32;
constexpr size_t kTextCapacity = 255;

// Key codes as the editor sees them, extended keys already mapped.
constexpr uint8_t kHome = 7;       // Home, Ctrl+G
constexpr uint8_t kRight = 4;      // Right, Ctrl+D
constexpr uint8_t kLeft = 0x13;    // Left, Ctrl+S
constexpr uint8_t kEnd = 0x0F;     // End, Ctrl+O
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 0x7F;  // Del, Ctrl+Backspace
constexpr uint8_t kInsert = 0x16;  // Ins
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 0x1B;

CharSet MakeTextCharSet() {
  CharSet set;
  for (int c = 0x20; c <= 0x7D; ++c) set.set(static_cast<size_t>(c));
  for (unsigned char c : std::string_view("éçêè°"_cp437)) set.set(c);
  return set;
}

CharSet MakeNumberCharSet() {
  CharSet set;
  for (int c = '0'; c <= '9'; ++c) set.set(static_cast<size_t>(c));
  set.set('.');
  return set;
}

// Where the open field lies; fixed when it opens.
int fieldRow = 1;
int fieldColumn = 1;
int fieldWidth = 1;

int Length() { return static_cast<int>(FieldText.size()); }

// Writes the text from FieldPos to its end and one fill character after it,
// which covers the cell a deleted character has left.
void RewriteTail(Console& console) {
  PlaceFieldCursor(console);
  const size_t from = std::min(FieldText.size(), static_cast<size_t>(FieldPos - 1));
  console.Write(std::string_view(FieldText).substr(from));
  console.WriteChar(static_cast<uint8_t>(kFill));
  PlaceFieldCursor(console);
}

void EnterCharacter(Console& console, uint8_t key) {
  const auto index = static_cast<size_t>(FieldPos - 1);
  if (InsertFlag != 0) {
    if (Length() < fieldWidth) {
      FieldText.insert(index, 1, static_cast<char>(key));
      PlaceFieldCursor(console);
      console.Write(std::string_view(FieldText).substr(index));
    }
  } else {
    PlaceFieldCursor(console);
    console.WriteChar(key);
    if (index >= FieldText.size()) {
      FieldText.push_back(static_cast<char>(key));
    } else {
      FieldText[index] = static_cast<char>(key);
    }
  }
  if (Length() < fieldWidth) ++FieldPos;
}

// One key of the loop, after the first key has wiped the displayed default.
void ActOnKey(Console& console, uint8_t key) {
  switch (key) {
    case kEsc:
      ClearField(console);
      return;
    case kRight:
      if (FieldPos + 1 <= Length() + 1 && FieldPos + 1 <= fieldWidth) ++FieldPos;
      PlaceFieldCursor(console);
      return;
    case kLeft:
      if (FieldPos > 1) --FieldPos;
      PlaceFieldCursor(console);
      return;
    case kEnd:
      FieldPos = std::min(Length() + 1, fieldWidth);
      PlaceFieldCursor(console);
      return;
    case kHome:
      FieldPos = 1;
      PlaceFieldCursor(console);
      return;
    case kBackspace:
      --FieldPos;
      if (!FieldText.empty() && FieldPos >= 1) {
        FieldText.erase(static_cast<size_t>(FieldPos - 1), 1);
        RewriteTail(console);
      } else {
        FieldPos = 1;
      }
      return;
    case kDelete:
      if (FieldPos <= Length()) FieldText.erase(static_cast<size_t>(FieldPos - 1), 1);
      RewriteTail(console);
      return;
    default:
      // A key outside the field's characters is ignored.
      if (AcceptedChars.test(key)) EnterCharacter(console, key);
      PlaceFieldCursor(console);
      if (Length() == fieldWidth && key != kEnter) console.WriteChar(7);  // full: bell
      return;
  }
}

}  // namespace

std::string FieldText;
std::string FieldTemplate;
int FieldPos = 1;
CharSet AcceptedChars;
const CharSet TextCharSet = MakeTextCharSet();
const CharSet NumberCharSet = MakeNumberCharSet();

void PlaceFieldCursor(Console& console) {
  console.MoveCursor(fieldColumn + FieldPos - 1, fieldRow);
}

void ClearField(Console& console) {
  FieldText.clear();
  FieldPos = 1;
  PlaceFieldCursor(console);
  console.Write(FieldTemplate);
  PlaceFieldCursor(console);
}

void EditField(Console& console, KeyboardData& keyboard, char kind, std::string_view defaultText,
               uint8_t row, int16_t column, int16_t width, uint8_t capsLock) {
  const bool number = kind == 'N';

  // The field and the blank after it stay on their row, whatever the caller
  // asked for: nothing is ever written past column 80.
  fieldRow = std::clamp<int>(row, 1, TextScreen::kRows);
  fieldColumn = std::clamp<int>(column, 1, TextScreen::kColumns - 1);
  fieldWidth = std::clamp<int>(width, 1, std::min(kMaxWidth, TextScreen::kColumns - fieldColumn));
  // A default longer than the field is shown and returned as far as it fits.
  const std::string fallback(defaultText.substr(0, std::min<size_t>(fieldWidth, kTextCapacity)));

  console.HighIntensity();
  AcceptedChars = number ? NumberCharSet : TextCharSet;
  FieldTemplate.assign(static_cast<size_t>(fieldWidth), kFill);
  FieldPos = 1;
  if (fallback.empty()) ClearField(console);
  if (number) {
    SetKeyboardFlags(keyboard, ' ', 'N', 'I');
  } else {
    SetKeyboardFlags(keyboard, capsLock != 0 ? 'C' : ' ', ' ', 'I');
  }
  if (!fallback.empty()) {
    PlaceFieldCursor(console);
    console.Write(fallback);
  }
  // The cursor opens on the first cell whatever the last field left.
  FieldPos = 1;
  PlaceFieldCursor(console);
  FieldText.clear();

  for (;;) {
    WaitForKey(console, keyboard, PlaceFieldCursor);
    uint8_t key = console.ReadKey();
    if (key == 0) MapExtendedKey(console, key);
    // The first key other than Enter and Ins wipes the displayed default.
    if (FieldText.empty() && key != kEnter && key != kInsert) ClearField(console);
    ActOnKey(console, key);
    if (key == kEnter) break;
  }

  console.LowIntensity();
  PlaceFieldCursor(console);
  if (FieldText.empty()) FieldText = fallback;
  FieldPos = Length() + 1;
  PlaceFieldCursor(console);
  FieldTemplate.assign(static_cast<size_t>(fieldWidth - Length()), ' ');
  console.Write(FieldTemplate);
  console.WriteChar(' ');
  // A field ending on column 79 puts its blank on column 80, where the
  // console has already gone on to the next row.
  if (console.CursorColumn() != 1) console.WriteLineEnd();
}

}  // namespace vrz
