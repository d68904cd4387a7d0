#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vrz {

// What the program says once it has ended, outside its screens: below the
// last screen on a terminal, on standard output and in the title of a
// window. A few French lines in CP437, gathered during the run in the order
// they came; every end hands them to the front end, a break included.
class EndNotes {
 public:
  // A line of its own.
  void Add(std::string line);
  // A file now safely written, at its host path (as the system spells it):
  // one line names them all ("Fichiers enregistrés : A, B").
  void FileWritten(std::string_view hostPath);
  // The REGRESSI file just written, at its host path: a line of its own,
  // right after the files' one, gives the command that draws its curve,
  // ready to paste into a shell ("Courbe : vrz-courbe /media/CLE/ESSAI.RRR");
  // nothing in the Windows release, which has no vrz-courbe.
  void CurveCommandFor(std::string_view hostPath);

  const std::vector<std::string>& Lines() const { return lines_; }
  bool Empty() const { return lines_.empty(); }

 private:
  std::vector<std::string> lines_;
  std::vector<std::string> files_;
  size_t filesLine_ = 0;  // index of the files' line, once there is one
};

// The text as one word for a POSIX shell: as it is when every character is
// plainly safe there, else in single quotes with each ' written '\''.
std::string ShellWord(std::string_view text);

}  // namespace vrz
