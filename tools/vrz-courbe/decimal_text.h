#pragma once

#include <string>

namespace vrz::courbe {

// Numbers for people, whatever the C locale: `mark` is the decimal
// separator ('.' or ','). A value that rounds to zero has no minus sign.

// `decimals` digits after the mark (labels, the terminal).
std::string FixedDecimal(double value, int decimals, char mark = ',');

// The shortest form of at most ten significant digits (the CSV): 12.5,
// 7.02, 1e-05. The files hold eleven, beyond what any meter resolves.
std::string ShortDecimal(double value, char mark);

}  // namespace vrz::courbe
