/*
 * Quotes text for a POSIX shell and hands that quoting to the curve command.
 */
#include "devices/shell_word.h"

#include <utility>

namespace vrz {

std::string ShellWord(std::string_view text) {
  const auto plain = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("@%+=:,./_-").find(static_cast<char>(c)) != std::string_view::npos;
  };
  // Empty text must be quoted, or the word would vanish; it becomes ''.
  bool allPlain = !text.empty();
  for (unsigned char c : text) allPlain = allPlain && plain(c);
  if (allPlain) return std::string(text);
  std::string word = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

CurveCommandForm ShellCurveCommand(std::string program) {
  return CurveCommandForm{std::move(program), ShellWord, ""};
}

}  // namespace vrz
