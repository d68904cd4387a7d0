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
#ifdef _WIN32
  (void)hostPath;  // vrz-courbe is not part of the Windows release
#else
  std::string line = "Courbe : vrz-courbe " + Cp437FromUtf8(ShellWord(hostPath));
  const size_t at = files_.empty() ? lines_.size() : filesLine_ + 1;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
#endif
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

}  // namespace vrz
