#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vrz {

// How this system's command line names a program and a file, for the line
// that gives the command drawing a saved curve. Each platform writes its
// own (devices/shell_word.h, devices/windows/command_word.h); the
// composition root hands it to the machine.
struct CurveCommandForm {
  // The program that draws a saved curve, as the system spells it (UTF-8);
  // empty: no command is given.
  std::string program;
  // The text as one word of the system's command line, or empty where no
  // quoting keeps it as it is.
  std::string (*word)(std::string_view text) = nullptr;
  // Where a word cannot be had or the notes cannot show the command as it
  // is (a character CP437 lacks would name another file): the program the
  // line says to drop the file on instead. Empty: the command is shown as
  // the notes can show it.
  std::string dropOn;
};

// What the program says once it has ended, outside its screens: below the
// last screen on a terminal, on standard output and in the title of a
// window. A few French lines in CP437, gathered during the run in the order
// they came; every end hands them to the front end, a break included.
class EndNotes {
 public:
  // `curveCommand` says how the command that draws a saved curve is
  // written; with no program (the default), no command is given.
  explicit EndNotes(CurveCommandForm curveCommand = {})
      : curveCommand_(std::move(curveCommand)) {}

  // A line of its own.
  void Add(std::string line);
  // A file now safely written, at its host path (as the system spells it):
  // one line names them all ("Fichiers enregistrés : A, B").
  void FileWritten(std::string_view hostPath);
  // The REGRESSI file just written, at its host path: a line of its own,
  // right after the files' one, gives the command that draws its curve,
  // written in the words of the system's command line, ready to paste into
  // a shell ("Courbe : vrz-courbe /media/CLE/ESSAI.RRR") or, on Windows,
  // into an invite de commandes
  // ("Courbe : "C:\Program Files\VRZ\vrz-courbe.exe" A:\ESSAI.RRR"). Where
  // the form has a program to drop the file on and no word keeps the path
  // what it is, the line says to drop the file on that program instead.
  void CurveCommandFor(std::string_view hostPath);

  const std::vector<std::string>& Lines() const { return lines_; }
  bool Empty() const { return lines_.empty(); }

 private:
  CurveCommandForm curveCommand_;
  std::vector<std::string> lines_;
  std::vector<std::string> files_;
  size_t filesLine_ = 0;  // index of the files' line, once there is one
};

}  // namespace vrz
