#pragma once

#include <string>
#include <vector>

namespace vrz {

// The one rule of the drives of a school PC, on Linux and on Windows: with
// no folder of its own, A: is the first removable medium present (a USB
// stick), B: the second; "" when there is no such medium, and for every
// other letter: the current folder. `letter` is upper case; `media` oldest
// first (the order of mounting on Linux, of the drive letters on Windows).
inline std::string RemovableMediumFor(char letter, const std::vector<std::string>& media) {
  const size_t medium = letter == 'A' ? 0 : letter == 'B' ? 1 : media.size();
  return medium < media.size() ? media[medium] : std::string();
}

}  // namespace vrz
