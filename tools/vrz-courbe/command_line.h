#pragma once

#include <string>
#include <vector>

namespace vrz::courbe {

inline constexpr int kStatusDone = 0;
inline constexpr int kStatusBadFile = 1;  // unreadable input or outputs not written
inline constexpr int kStatusBadUsage = 2;

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string input;
  // Where each output goes; defaults beside the input (or in `directory`),
  // same name, extension .csv, .png, .svg.
  std::string csvPath;
  std::string pngPath;
  std::string svgPath;
  bool quiet = false;
};

struct CommandLineParse {
  bool ok = false;
  CommandLine commandLine;
  std::string error;  // French, for a usage error
};

// The arguments after the program's name.
CommandLineParse ParseCommandLine(const std::vector<std::string>& arguments);

// `input` with its extension (if any) replaced by `extension` (".csv"), in
// `directory` when that is not empty.
std::string OutputPath(const std::string& input, const std::string& directory,
                       const std::string& extension);

// The usage text, French, UTF-8.
extern const char kUsageText[];

}  // namespace vrz::courbe
