#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vrz {

// What the program says once it has ended, outside its screens: below the
// last screen on a terminal, on standard output and in the title of a
// window. A few French lines in CP437, gathered during the run in the order
// they came; every end hands them to the front end, a break included.
class EndNotes {
 public:
  // `curveProgram` is the command that draws a saved curve (where
  // vrz-courbe is, as the system spells it); empty, no command is given.
  explicit EndNotes(std::string curveProgram = "vrz-courbe")
      : curveProgram_(std::move(curveProgram)) {}

  // A line of its own.
  void Add(std::string line);
  // A file now safely written, at its host path (as the system spells it):
  // one line names them all ("Fichiers enregistrés : A, B").
  void FileWritten(std::string_view hostPath);
  // The REGRESSI file just written, at its host path: a line of its own,
  // right after the files' one, gives the command that draws its curve,
  // ready to paste into a shell ("Courbe : vrz-courbe /media/CLE/ESSAI.RRR")
  // or, on Windows, into an invite de commandes
  // ("Courbe : "C:\Program Files\VRZ\vrz-courbe.exe" A:\ESSAI.RRR"). Where
  // no quoting keeps a path what it is there, the line says to drop the file
  // on the program instead.
  void CurveCommandFor(std::string_view hostPath);

  const std::vector<std::string>& Lines() const { return lines_; }
  bool Empty() const { return lines_.empty(); }

 private:
  std::string curveProgram_;
  std::vector<std::string> lines_;
  std::vector<std::string> files_;
  size_t filesLine_ = 0;  // index of the files' line, once there is one
};

// The text as one word for a POSIX shell: as it is when every character is
// plainly safe there, else in single quotes with each ' written '\''.
std::string ShellWord(std::string_view text);

// The text as one word of a Windows command line, for cmd.exe and for the
// program's own reading of it (CommandLineToArgvW): as it is when every
// character is plainly safe, else in double quotes (backslashes before the
// closing quote doubled). Empty when no quoting can keep it as it is: a
// double quote, a control character, or what cmd or PowerShell expands even
// inside double quotes (% ! $ `).
std::string WindowsCommandWord(std::string_view text);

}  // namespace vrz
