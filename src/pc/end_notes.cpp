#include "pc/end_notes.h"

#include <cstddef>

#include "pc/cp437.h"

namespace vrz {

void EndNotes::Add(std::string line) { lines_.push_back(std::move(line)); }

void EndNotes::FileWritten(std::string_view hostPath) {
  if (files_.empty()) {
    filesLine_ = lines_.size();
    lines_.emplace_back();
  }
  files_.push_back(Cp437FromUtf8(hostPath));
  std::string line = files_.size() == 1 ? "Fichier enregistr\x82 : " : "Fichiers enregistr\x82s : ";
  for (size_t i = 0; i < files_.size(); ++i) {
    if (i > 0) line += ", ";
    line += files_[i];
  }
  lines_[filesLine_] = std::move(line);
}

void EndNotes::CurveCommandFor(std::string_view hostPath) {
  if (curveProgram_.empty()) return;
#ifdef _WIN32
  const std::string program = WindowsCommandWord(curveProgram_);
  const std::string file = WindowsCommandWord(hostPath);
  const std::string command = Cp437FromUtf8(program + " " + file);
  // A character the notes cannot show as it is would change the path.
  std::string shown;
  for (char c : command) AppendCp437AsUtf8(shown, static_cast<uint8_t>(c));
  std::string line;
  if (!program.empty() && !file.empty() && shown == program + " " + file) {
    line = "Courbe : " + command;
  } else {
    line = "Courbe : faites glisser le fichier " + Cp437FromUtf8(hostPath) +
           " sur vrz-courbe.exe";
  }
#else
  std::string line = "Courbe : " + Cp437FromUtf8(ShellWord(curveProgram_) + " " + ShellWord(hostPath));
#endif
  const size_t at = files_.empty() ? lines_.size() : filesLine_ + 1;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

std::string ShellWord(std::string_view text) {
  const auto plain = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("@%+=:,./_-").find(static_cast<char>(c)) != std::string_view::npos;
  };
  bool allPlain = !text.empty();
  for (unsigned char c : text) allPlain = allPlain && plain(c);
  if (allPlain) return std::string(text);
  std::string word = "'";
  for (char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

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

}  // namespace vrz
