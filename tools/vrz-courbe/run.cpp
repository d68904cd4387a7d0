// The run of vrz-courbe: the plan, then each titration read and analysed,
// every output checked, then written, and what was done said.
#include "vrz-courbe/run.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "vrz-courbe/analysis.h"
#include "vrz-courbe/command_line.h"
#include "vrz-courbe/csv_table.h"
#include "vrz-courbe/curve_picture.h"
#include "vrz-courbe/file_io.h"
#include "vrz-courbe/titration_file.h"

namespace vrz::courbe {

namespace {

// Starts with a space and ends without a stop, so it can follow a write error directly in all
// three messages that use it.
constexpr char kElsewhere[] = " (l'option --dossier \u00e9crit ailleurs)";

// One titration of the run, from its bytes to its outputs.
struct Titration {
  std::string input;
  // Planned before anything is read; Analyse copies these paths into `outputs` beside the bytes
  // made for them.
  Outputs paths;
  bool parsed = false;    // read as a titration file
  bool analysed = false;  // and its points taken by the analysis
  TitrationFile file;
  // Filled as soon as the file parses, even when the analysis then refuses its points; the reason
  // for the refusal sits in `cleaned.refusal`.
  CurveAnalysis analysis;
  // Stays empty unless the command line gives both the titrant and the sample.
  std::optional<Concentration> concentration;
  std::string problem;  // French, UTF-8: why it gave nothing (or was not written)
  // Not empty exactly when `analysed` is true, in the order CSV, PNG, SVG. The later steps count
  // on this: a titration that failed adds no path to the read-only check.
  std::vector<OutputFile> outputs;
};

// Makes all three outputs in memory and writes none of them. It stops at the first step that
// fails, leaving the reason in `problem` and the two flags showing how far it got, so RunCourbe
// can still use a file that was read but not analysed.
void Analyse(Titration& titration, const CommandLine& line, CsvStyle style) {
  const FileRead read = ReadTitrationBytes(titration.input);
  if (!read.ok) {
    titration.problem = read.error;
    return;
  }
  TitrationFileParse parse = ParseTitrationFile(read.bytes);
  if (!parse.ok) {
    titration.problem = parse.error;
    return;
  }
  titration.file = std::move(parse.file);
  titration.parsed = true;
  titration.analysis = AnalyseCurve(titration.file.points);
  // `parsed` is already true here, so a file whose points are refused still reaches the class
  // table with its comment and points, and the refusal as its remark.
  if (!titration.analysis.cleaned.ok) {
    titration.problem = titration.analysis.cleaned.refusal;
    return;
  }
  if (line.titrant && line.sample) {
    titration.concentration =
        SampleConcentration(titration.analysis, {*line.titrant, *line.sample});
  }
  titration.outputs = {
      {titration.paths.csv, FormatCsv(titration.file, titration.analysis, style)},
      {titration.paths.png, CurvePng(titration.file, titration.analysis, line.pictureScale)},
      {titration.paths.svg, CurveSvg(titration.file, titration.analysis, line.pictureScale)},
  };
  // CurvePng reports failure by giving no bytes. The CSV and SVG are then dropped too, since a
  // titration's outputs go out together or not at all; index 1 relies on the order of the list
  // above.
  if (titration.outputs[1].bytes.empty()) {
    titration.problem = titration.paths.png + " : l'image PNG n'a pas pu \u00eatre cod\u00e9e";
    titration.outputs.clear();
    return;
  }
  titration.analysed = true;
}

std::string Listed(const std::vector<OutputFile>& outputs) {
  std::string list;
  for (const OutputFile& output : outputs) list += (list.empty() ? "" : ", ") + output.path;
  return list;
}

// Called only once the outputs are on disk, as its last line says they are written. The comment is
// held in CP437 and has to be converted before it reaches the terminal.
void PrintResults(const Titration& titration) {
  const size_t count = titration.file.points.size();
  std::printf("%s : %zu mesure%s (fichier %s), \u00ab %s \u00bb\n", titration.input.c_str(), count,
              count > 1 ? "s" : "",
              titration.file.kind == TitrationFileKind::kRegressi ? "REGRESSI" : "tableur",
              Cp437ToUtf8(titration.file.comment).c_str());
  std::fputs(DescribeAnalysis(titration.analysis, titration.concentration).c_str(), stdout);
  std::printf("\u00c9crits : %s\n", Listed(titration.outputs).c_str());
}

}  // namespace

// The checks run from cheapest to dearest: arguments, plan, folder, analysis of every file, then
// read-only files in the way. Nothing is written before all of them have passed. After that a
// failure with several files costs only that file or the class, and shows in the exit status.
// Messages on the standard error are printed even with `quiet`, which silences only the reports on
// the standard output.
int RunCourbe(const std::vector<std::string>& arguments) {
  const CommandLineParse parse = ParseCommandLine(arguments);
  RunPlanResult planned;
  // Help and version need no files, so no plan is made for them; the test below therefore looks at
  // `planned.ok` only when neither was asked for.
  if (parse.ok && !parse.commandLine.help && !parse.commandLine.version) {
    planned = PlanRun(parse.commandLine, SameFile);
  }
  if (!parse.ok || (!parse.commandLine.help && !parse.commandLine.version && !planned.ok)) {
    std::fprintf(stderr, "vrz-courbe : %s.\nEssayez \u00ab vrz-courbe --help \u00bb.\n",
                 (parse.ok ? planned.error : parse.error).c_str());
    return kStatusBadUsage;
  }
  // A reference into `parse`, which lives until the function returns; `plan` below refers into
  // `planned` in the same way.
  const CommandLine& line = parse.commandLine;
  if (line.help) {
    std::fputs(kUsageText, stdout);
    return kStatusDone;
  }
  if (line.version) {
    std::puts("vrz-courbe 1.0");
    return kStatusDone;
  }
  const RunPlan& plan = planned.plan;
  const bool single = plan.files.size() == 1;
  // Tested before any titration is read, so a mistyped folder is reported at once and not as a
  // write error for each file.
  if (!line.directory.empty() && !IsDirectory(line.directory)) {
    std::fprintf(stderr,
                 "vrz-courbe : %s : ce dossier n'existe pas ; cr\u00e9ez-le ou nommez-en un "
                 "autre avec --dossier.\nRien n'a \u00e9t\u00e9 \u00e9crit.\n",
                 line.directory.c_str());
    return kStatusBadFile;
  }

  const CsvStyle style = CsvStyleFromEnvironment();
  std::vector<Titration> titrations;
  // Each titration is filled in place at the back of the vector, which may move its elements while
  // it grows. Pointers to `file` and `analysis` are taken only further down, when no more are
  // added.
  for (const RunPlan::File& file : plan.files) {
    titrations.push_back({});
    titrations.back().input = file.input;
    titrations.back().paths = file.outputs;
    Analyse(titrations.back(), line, style);
  }
  // A lone file that failed ends the run here. The loop below that reports and carries on, and the
  // closing count of failures, thus concern runs of several files.
  if (single && !titrations.front().analysed) {
    std::fprintf(stderr, "vrz-courbe : %s : %s.\nRien n'a \u00e9t\u00e9 \u00e9crit.\n",
                 titrations.front().input.c_str(), titrations.front().problem.c_str());
    return kStatusBadFile;
  }

  // A read-only file is never replaced: one in the way, and nothing at all
  // is written.
  std::vector<std::string> paths;
  for (const Titration& titration : titrations) {
    for (const OutputFile& output : titration.outputs) paths.push_back(output.path);
  }
  size_t analysedCount = 0;
  // Each flag adds 0 or 1: three files of which one is refused give 2.
  for (const Titration& titration : titrations) analysedCount += titration.analysed;
  // With no titration analysed there is no curve to draw, so the class outputs are given up even
  // when they were planned, and their paths are not checked either.
  const bool classWritten = plan.classOutputs && analysedCount > 0;
  if (classWritten) {
    for (const std::string* path :
         {&plan.classOutputs->csv, &plan.classOutputs->png, &plan.classOutputs->svg}) {
      paths.push_back(*path);
    }
  }
  // Every path of the run is checked in one go, so the user sees all the files in the way and not
  // just the first.
  const std::vector<std::string> readOnly = ReadOnlyFiles(paths);
  if (!readOnly.empty()) {
    for (const std::string& path : readOnly) {
      std::fprintf(stderr, "vrz-courbe : %s : %s.\n", path.c_str(), kReadOnlyText);
    }
    std::fputs("Rien n'a \u00e9t\u00e9 \u00e9crit.\n", stderr);
    return kStatusBadFile;
  }

  for (const RunPlan::Repeat& repeat : plan.repeats) {
    if (!line.quiet) {
      std::printf("%s : m\u00eame fichier que %s, analys\u00e9 une seule fois\n",
                  repeat.input.c_str(), repeat.first.c_str());
    }
  }
  // Inputs that end without results, whether through reading, analysis or writing; if any is
  // listed, the exit status is kStatusBadFile.
  std::vector<std::string> failed;
  // Each file's outputs all or none; one that cannot be written leaves the
  // others to be.
  for (Titration& titration : titrations) {
    if (titration.analysed) {
      std::string error;
      // Success moves on to the next titration. A failed write drops out of this block into the
      // same report as a failed analysis.
      if (WriteAllOrNothing(titration.outputs, error)) {
        if (!line.quiet) PrintResults(titration);
        continue;
      }
      if (single) {
        std::fprintf(stderr, "vrz-courbe : %s%s.\nRien n'a \u00e9t\u00e9 \u00e9crit.\n",
                     error.c_str(), kElsewhere);
        return kStatusBadFile;
      }
      // Kept in the titration and not only printed, because the class table takes its remark from
      // `problem`.
      titration.problem = error + kElsewhere;
    }
    // The standard output may be buffered; flushing it first keeps this message after the results
    // of the files before it when both go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "vrz-courbe : %s : %s ; rien n'est \u00e9crit pour ce fichier.\n",
                 titration.input.c_str(), titration.problem.c_str());
    failed.push_back(titration.input);
  }

  // The class's outputs, from every file that was read (a file whose own
  // outputs could not be written says so in its remark).
  std::vector<OutputFile> classOutputs;
  // Kept apart from `failed`, which names input files: the class can fail when every titration has
  // succeeded.
  bool classFailed = false;
  if (classWritten) {
    std::vector<ClassEntry> entries;
    std::vector<ClassCurve> curves;
    // Every titration gets an entry, with null pointers if it could not be read, but only an
    // analysed one gets a curve. One whose own files could not be written is still analysed, so it
    // is drawn here all the same.
    for (const Titration& titration : titrations) {
      const bool read = titration.parsed;
      entries.push_back({titration.input, read ? &titration.file : nullptr,
                         read ? &titration.analysis : nullptr, titration.concentration,
                         titration.problem});
      if (titration.analysed) {
        // The legend names the file, without its folder.
        const size_t slash = titration.input.find_last_of(kPathSeparators);
        curves.push_back(
            {slash == std::string::npos ? titration.input : titration.input.substr(slash + 1),
             &titration.file, &titration.analysis});
      }
    }
    classOutputs = {
        {plan.classOutputs->csv, FormatClassCsv(entries, style)},
        {plan.classOutputs->png, ClassPng(curves, line.pictureScale)},
        {plan.classOutputs->svg, ClassSvg(curves, line.pictureScale)},
    };
    // Same rule as for a single titration: without the PNG, the CSV and SVG are not written. The
    // emptied list also makes the block below skip the write.
    if (classOutputs[1].bytes.empty()) {
      std::fprintf(stderr, "vrz-courbe : %s : l'image PNG n'a pas pu \u00eatre cod\u00e9e.\n",
                   classOutputs[1].path.c_str());
      classOutputs.clear();
      classFailed = true;
    }
  }
  if (!classOutputs.empty()) {
    std::string error;
    if (!WriteAllOrNothing(classOutputs, error)) {
      std::fflush(stdout);
      std::fprintf(stderr,
                   "vrz-courbe : %s%s ; les r\u00e9sultats de la classe ne sont pas "
                   "\u00e9crits.\n",
                   error.c_str(), kElsewhere);
      classFailed = true;
    } else if (!line.quiet) {
      std::printf("Classe : %zu fichier%s, %zu analys\u00e9%s\n\u00c9crits : %s\n",
                  titrations.size(), titrations.size() > 1 ? "s" : "", analysedCount,
                  analysedCount > 1 ? "s" : "", Listed(classOutputs).c_str());
    }
  }
  // The flush catches output still waiting and `ferror` an earlier failed write. The files are on
  // disk by now and stay there; only the status tells the caller that the report was lost.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("vrz-courbe : la sortie standard n'a pas pu \u00eatre \u00e9crite.\n", stderr);
    return kStatusBadFile;
  }
  // For three files with one refused, this says 1 out of 3 and names it, gathering what may have
  // scrolled past among the results.
  if (!failed.empty()) {
    std::string names;
    for (const std::string& name : failed) names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr, "vrz-courbe : %zu fichier%s sur %zu sans r\u00e9sultats : %s.\n",
                 failed.size(), failed.size() > 1 ? "s" : "", titrations.size(), names.c_str());
    return kStatusBadFile;
  }
  // Reached with every titration written, so only the class can still make the run fail.
  return classFailed ? kStatusBadFile : kStatusDone;
}

}  // namespace vrz::courbe
