#pragma once

#include <cstdint>
#include <string_view>

#include "pc/console.h"
#include "pc/keyboard_data.h"

namespace vrz {

// 1 while the status line shows "Insert", 0 while it shows a state without
// it; the field editor reads it to choose between inserting and overwriting.
// Only ShowKeyStatus writes it.
extern uint8_t InsertFlag;

// The step that puts the cursor back where the caller wants it after the
// status line has been painted.
using PlaceCursorStep = void (*)(Console&);

// Reads and throws away every pending key, both bytes of an extended key.
void FlushKeyboard(Console& console);

// Writes the text (cut to 255 characters) black on light grey at the cursor
// and leaves the colours light grey on black, normal intensity, no blink.
void WriteHighlighted(Console& console, std::string_view text);

// Forces the lock states with one 16-bit write of the shift-state pair:
// caps "C" or blank, num "N" for Num Lock, ins "I" for Insert. A caps other
// than "C" or blank writes nothing.
void SetKeyboardFlags(KeyboardData& keyboard, char caps, char num, char ins);

// Paints the CAPS / NUM / Insert line on row 25, columns 65 to 79, for the
// current shift-state byte and sets InsertFlag; a byte that matches none of
// the eight lock combinations (Scroll Lock on, a held key) paints nothing.
// The cursor is left after what was written, or at column 65, row 25.
void ShowKeyStatus(Console& console, const KeyboardData& keyboard);

// Called after the console's read-key gave 0: reads the second byte into
// `key` and turns the cursor-block keys into their control codes.
void MapExtendedKey(Console& console, uint8_t& key);

// Paints the status line, places the cursor, and blocks until a key is in
// the buffer, repainting at each change of the shift state. The key is not
// read.
void WaitForKey(Console& console, const KeyboardData& keyboard, PlaceCursorStep placeCursor);

}  // namespace vrz
