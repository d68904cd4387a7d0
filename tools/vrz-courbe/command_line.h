#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vrz::courbe {

inline constexpr int kStatusDone = 0;
// An unreadable or refused input, or outputs not written.
inline constexpr int kStatusBadFile = 1;
inline constexpr int kStatusBadUsage = 2;

// The picture's widths a report can ask for: the 800 x 600 layout drawn at
// one, two, three or four pixels a unit.
inline constexpr int kLeastPictureScale = 1;
inline constexpr int kGreatestPictureScale = 4;

struct CommandLine {
  bool help = false;
  bool version = false;
  bool quiet = false;
  std::vector<std::string> inputs;  // in the order given, as typed
  std::string directory;            // --dossier, "" for beside each input
  // --csv, --png, --svg: one input only.
  std::string csvPath;
  std::string pngPath;
  std::string svgPath;
  std::string className = "classe";  // --classe: the class outputs' name
  // --titrant (mol/L) and --prise (mL): both or neither.
  std::optional<double> titrant;
  std::optional<double> sample;
  int pictureScale = 1;  // --taille 800, 1600, 2400 or 3200
};

struct CommandLineParse {
  bool ok = false;
  CommandLine commandLine;
  std::string error;  // French, for a usage error
};

// The arguments after the program's name.
CommandLineParse ParseCommandLine(const std::vector<std::string>& arguments);

// A number typed by a teacher: a decimal point or comma, nothing else
// around it; nullopt unless it is finite.
std::optional<double> ParseUserNumber(const std::string& text);

// The three outputs of one titration.
struct Outputs {
  std::string csv;
  std::string png;
  std::string svg;
};

// What a run reads and writes.
struct RunPlan {
  struct File {
    std::string input;
    Outputs outputs;
  };
  std::vector<File> files;  // each input once
  // Inputs named again (as typed), each with the first name of its file.
  struct Repeat {
    std::string input;
    std::string first;
  };
  std::vector<Repeat> repeats;
  // With two files or more: the overlaid curves and the table of results.
  std::optional<Outputs> classOutputs;
};

struct RunPlanResult {
  bool ok = false;
  RunPlan plan;
  std::string error;  // French, a usage error
};

// Each input once (`sameFile` says whether two names are one file), its
// outputs beside it, in the directory, or where --csv, --png and --svg say;
// the class outputs, with two files or more, `className` with .csv, .png
// and .svg in the directory or else beside the first input. Refuses outputs
// that would land on an input or on each other.
using SameFileTest = std::function<bool(const std::string&, const std::string&)>;
RunPlanResult PlanRun(const CommandLine& line, const SameFileTest& sameFile);

// `input` with its extension (if any) replaced by `extension` (".csv"), in
// `directory` when that is not empty.
std::string OutputPath(const std::string& input, const std::string& directory,
                       const std::string& extension);

// The usage text, French, UTF-8.
extern const char kUsageText[];

}  // namespace vrz::courbe
