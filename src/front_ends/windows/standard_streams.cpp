/*
 * Prepares text once in two encodings, then picks one by what the stream turns out to be; the
 * conversion's allocations thus stay out of the write.
 */
#include "front_ends/windows/standard_streams.h"

#include "pc/cp437.h"
#include "pc/cp437_wide.h"

namespace vrz {

StreamText StreamTextFromCp437(std::string_view cp437) {
  StreamText text;
  std::string lines;
  // Windows ends its lines with CR LF.
  for (char c : cp437) {
    if (c == '\n') lines.push_back('\r');
    lines.push_back(c);
  }
  const std::u16string wide = Utf16FromCp437(lines);
  text.console.assign(wide.begin(), wide.end());
  for (char c : lines) {
    if (static_cast<uint8_t>(c) < 0x80) {
      text.utf8.push_back(c);  // control characters as they are, not as glyphs
    } else {
      AppendCp437AsUtf8(text.utf8, static_cast<uint8_t>(c));
    }
  }
  return text;
}

void WriteStreamText(DWORD stream, const StreamText& text) {
  const HANDLE handle = ::GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so failure leads to the UTF-8 bytes for a
  // file or pipe.
  if (::GetConsoleMode(handle, &mode)) {
    DWORD written = 0;
    ::WriteConsoleW(handle, text.console.data(), static_cast<DWORD>(text.console.size()),
                    &written, nullptr);
    return;
  }
  size_t done = 0;
  while (done < text.utf8.size()) {
    DWORD written = 0;
    // WriteFile may take only part of the bytes, so the rest is offered again; a successful write
    // of zero ends the loop, which could otherwise spin.
    if (!::WriteFile(handle, text.utf8.data() + done, static_cast<DWORD>(text.utf8.size() - done),
                     &written, nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

}  // namespace vrz
