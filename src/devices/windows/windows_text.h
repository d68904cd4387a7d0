#pragma once

#include <string>
#include <string_view>

namespace vrz {

// UTF-8 and the UTF-16 of the wide-character calls of Windows (paths, the
// environment), through the system's own conversion.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace vrz
