#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vrz {

// The graph screen's credit line as a school sets it: the first line of a
// small UTF-8 text file its administrator writes (/etc/vrz/credit on Linux,
// credit.txt beside vrz.exe on Windows), read once at the start. A file that
// is missing, cannot be read, is not a plain file (a folder, a pipe) or is
// larger than kCreditFileLimit (no one-line file is) gives the default line,
// as an empty or binary one does (CreditLineFromText).
inline constexpr size_t kCreditFileLimit = 4096;
std::string CreditLineFromFile(const std::filesystem::path& path);

// Where this system's credit file is.
std::filesystem::path CreditFilePath();

}  // namespace vrz
