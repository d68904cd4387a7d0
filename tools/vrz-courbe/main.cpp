// vrz-courbe: reads a titration saved by vrz (.RRR, .XLS or a recovery
// file), gives the equivalence point and writes the table as a CSV for the
// user's spreadsheet and the curve as PNG and SVG for a lab report.
#include <cstdio>
#include <string>
#include <vector>

#include "vrz-courbe/command_line.h"
#include "vrz-courbe/csv_table.h"
#include "vrz-courbe/curve_picture.h"
#include "vrz-courbe/equivalence.h"
#include "vrz-courbe/file_io.h"
#include "vrz-courbe/titration_file.h"

namespace {

using namespace vrz::courbe;

// `what` names the file and says what is wrong with it.
int Refuse(const std::string& what) {
  std::fprintf(stderr, "vrz-courbe : %s.\nRien n'a \u00e9t\u00e9 \u00e9crit.\n", what.c_str());
  return kStatusBadFile;
}

int Run(const std::vector<std::string>& arguments) {
  const CommandLineParse parse = ParseCommandLine(arguments);
  if (!parse.ok) {
    std::fprintf(stderr, "vrz-courbe : %s.\nEssayez \u00ab vrz-courbe --help \u00bb.\n",
                 parse.error.c_str());
    return kStatusBadUsage;
  }
  const CommandLine& line = parse.commandLine;
  if (line.help) {
    std::fputs(kUsageText, stdout);
    return kStatusDone;
  }
  if (line.version) {
    std::puts("vrz-courbe 1.0");
    return kStatusDone;
  }

  const FileRead read = ReadTitrationBytes(line.input);
  if (!read.ok) return Refuse(line.input + " : " + read.error);
  const TitrationFileParse titration = ParseTitrationFile(read.bytes);
  if (!titration.ok) return Refuse(line.input + " : " + titration.error);
  const TitrationFile& file = titration.file;

  const Equivalence equivalence = FindEquivalence(file.points);
  std::vector<OutputFile> outputs = {
      {line.csvPath, FormatCsv(file, CsvStyleFromEnvironment())},
      {line.pngPath, CurvePng(file, equivalence)},
      {line.svgPath, CurveSvg(file, equivalence)},
  };
  if (outputs[1].bytes.empty()) {
    return Refuse(line.pngPath + " : l'image PNG n'a pas pu \u00eatre cod\u00e9e");
  }
  std::string error;
  if (!WriteAllOrNothing(outputs, error)) {
    return Refuse(error + " (l'option --dossier \u00e9crit ailleurs)");
  }

  if (!line.quiet) {
    const size_t count = file.points.size();
    std::printf("%s : %zu mesure%s (fichier %s), \u00ab %s \u00bb\n", line.input.c_str(), count,
                count > 1 ? "s" : "",
                file.kind == TitrationFileKind::kRegressi ? "REGRESSI" : "tableur",
                Cp437ToUtf8(file.comment).c_str());
    std::fputs(DescribeEquivalence(equivalence, count).c_str(), stdout);
    std::printf("\u00c9crits : %s, %s, %s\n", line.csvPath.c_str(), line.pngPath.c_str(),
                line.svgPath.c_str());
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("vrz-courbe : la sortie standard n'a pas pu \u00eatre \u00e9crite.\n", stderr);
    return kStatusBadFile;
  }
  return kStatusDone;
}

}  // namespace

int main(int argc, char** argv) {
  ToolConsole console;
  return Run(ProgramArguments(argc, argv));
}
