#pragma once

#include <cstdint>

namespace vrz {

// What the console's line input echoes into while the text screen is hidden
// behind another one (the graph surface of the acquisition screen): one text
// cell at a time, at the console's cursor.
class EchoSurface {
 public:
  // False while the text screen shows: the echo then goes there.
  virtual bool TakesEcho() const = 0;
  // Rows and columns from 1, as on the text screen.
  virtual void EchoCell(int column, int row, uint8_t character, uint8_t colour) = 0;

 protected:
  ~EchoSurface() = default;
};

}  // namespace vrz
