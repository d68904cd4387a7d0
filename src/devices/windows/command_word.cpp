#include "devices/windows/command_word.h"

#include <cstddef>
#include <utility>

namespace vrz {

std::string WindowsCommandWord(std::string_view text) {
  if (text.empty()) return "\"\"";
  bool allPlain = true;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || std::string_view("\"%!$`").find(static_cast<char>(c)) !=
                                     std::string_view::npos) {
      return {};
    }
    allPlain = allPlain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') ||
                            std::string_view("\\/:._-").find(static_cast<char>(c)) !=
                                std::string_view::npos);
  }
  if (allPlain) return std::string(text);
  // Inside the quotes a backslash is itself except in a run that ends at
  // the closing quote, which is doubled.
  size_t trailing = 0;
  while (trailing < text.size() && text[text.size() - 1 - trailing] == '\\') ++trailing;
  return "\"" + std::string(text) + std::string(trailing, '\\') + "\"";
}

CurveCommandForm WindowsCurveCommand(std::string program) {
  return CurveCommandForm{std::move(program), WindowsCommandWord, "vrz-courbe.exe"};
}

}  // namespace vrz
