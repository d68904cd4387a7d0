#pragma once

#include <string>
#include <vector>

namespace vrz::courbe {

// The whole command on its arguments (after the program's name): reads,
// analyses and writes, says it on the standard output and error, and gives
// the exit status.
int RunCourbe(const std::vector<std::string>& arguments);

}  // namespace vrz::courbe
