#pragma once

#include <string_view>

namespace vrz {

// 1 to 8 characters, each a digit or an unaccented letter.
bool IsValidFileName(std::string_view text);

}  // namespace vrz
