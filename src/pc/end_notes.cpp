#include "pc/end_notes.h"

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

}  // namespace vrz
