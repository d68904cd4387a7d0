#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/console.h"
#include "pc/keyboard_data.h"

namespace vrz {

using CharSet = std::bitset<256>;

// The text of the last field: emptied when a field opens, the typed text
// while editing, the result after Enter (the default if the field was left
// empty). Never longer than the field.
extern std::string FieldText;
// The fill characters written over an empty field; after Enter, the blanks
// written over the cells after the text.
extern std::string FieldTemplate;
// The cursor's cell in the field, from 1.
extern int FieldPos;
// The characters the open field takes.
extern CharSet AcceptedChars;
// Blank to "}", the accented letters é ç ê è and the degree sign °.
extern const CharSet TextCharSet;
// The digits and the decimal point.
extern const CharSet NumberCharSet;

// One masked field on the text screen: `kind` 'A' for text, 'N' for a number;
// `defaultText` shown when the field opens and returned if it is left empty;
// `width` cells from `column` on `row`. For text, `capsLock` nonzero turns
// Caps Lock on. Returns on Enter with the result in FieldText, the cursor at
// column 1 of the next row and the colours light grey on black.
void EditField(Console& console, KeyboardData& keyboard, char kind, std::string_view defaultText,
               uint8_t row, int16_t column, int16_t width, uint8_t capsLock);

// Empties the field and shows its fill characters, cursor on the first cell.
void ClearField(Console& console);
// Puts the console cursor on the field's cell FieldPos.
void PlaceFieldCursor(Console& console);

}  // namespace vrz
