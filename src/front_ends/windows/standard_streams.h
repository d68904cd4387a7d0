#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vrz {

// Text of the program (CP437) as a stream of Windows shows it: UTF-16 to a
// console, whatever its code page; UTF-8 to a file or a pipe.
struct StreamText {
  std::wstring console;
  std::string utf8;
};
StreamText StreamTextFromCp437(std::string_view cp437);

// Writes it to a standard stream (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE); no
// stream, nothing written. Allocates nothing.
void WriteStreamText(DWORD stream, const StreamText& text);

}  // namespace vrz
