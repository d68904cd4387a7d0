/*
 * Collects the end notes as CP437 lines, converting host paths from UTF-8. Written files share a
 * single line, and curve commands are placed right below it.
 */
#include "pc/end_notes.h"

#include <cstddef>

#include "pc/cp437.h"

namespace vrz {

void EndNotes::Add(std::string line) { lines_.push_back(std::move(line)); }

void EndNotes::FileWritten(std::string_view hostPath) {
  if (files_.empty()) {
    // The first file reserves the line; later ones rebuild it there, so notes added since keep
    // their place.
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
  const CurveCommandForm& form = curveCommand_;
  if (form.program.empty() || form.word == nullptr) return;
  const std::string program = form.word(form.program);
  const std::string file = form.word(hostPath);
  const std::string command = Cp437FromUtf8(program + " " + file);
  std::string line = "Courbe : " + command;
  if (!form.dropOn.empty()) {
    // A character the notes cannot show as it is would change the path.
    std::string shown;
    for (char c : command) AppendCp437AsUtf8(shown, static_cast<uint8_t>(c));
    // Converting back to UTF-8 exposes any loss: "é" survives, but a Greek beta returns as "ß", so
    // the drag-and-drop wording is used.
    if (program.empty() || file.empty() || shown != program + " " + file) {
      line = "Courbe : faites glisser le fichier " + Cp437FromUtf8(hostPath) + " sur " +
             Cp437FromUtf8(form.dropOn);
    }
  }
  // Inserting after the files line keeps filesLine_ valid; the newest command comes first.
  const size_t at = files_.empty() ? lines_.size() : filesLine_ + 1;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

}  // namespace vrz
