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

  const std::vector<std::string>& Lines() const { return lines_; }
  bool Empty() const { return lines_.empty(); }

 private:
  std::vector<std::string> lines_;
  std::vector<std::string> files_;
  size_t filesLine_ = 0;  // index of the files' line, once there is one
};

}  // namespace vrz
