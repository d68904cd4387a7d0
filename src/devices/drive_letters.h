#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vrz {

// The one rule of a drive path's form, on Linux and on Windows: a drive
// letter of either case, ":" and a plain file name, which alone reaches the
// system: not empty, not "." or "..", and none of "/", "\", ":" or NUL, in
// which the system would read a folder, another drive or the name's end (a
// DOS file name holds none of them). Anything else is a path not found.
inline bool IsPlainDrivePath(std::string_view drivePath) {
  if (drivePath.size() < 3 || drivePath[1] != ':') return false;
  const char letter = drivePath[0];
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return false;
  const std::string_view name = drivePath.substr(2);
  if (name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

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
