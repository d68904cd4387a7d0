/*
 * Turns the program's arguments into a checked CommandLine, then into a RunPlan that says which
 * files are read and where each result goes. ParseCommandLine comes first, since PlanRun relies on
 * what it has ruled out, such as an empty class name or one that holds a folder. Both stop at the
 * first problem and return it as a French message with `ok` left false. PlanRun learns whether two
 * names are one file from the `sameFile` it is handed. OutputPath and the class naming share the
 * same small folder helpers.
 */
#include "vrz-courbe/command_line.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "vrz-courbe/file_io.h"

namespace vrz::courbe {

const char kUsageText[] =
    "usage : vrz-courbe [options] FICHIER...\n"
    "Lit un ou plusieurs titrages enregistr\u00e9s par vrz (FICHIER.RRR, FICHIER.XLS ou un\n"
    "fichier de r\u00e9cup\u00e9ration), affiche pour chacun chaque \u00e9quivalence, les pKa et\n"
    "la concentration, et \u00e9crit \u00e0 c\u00f4t\u00e9 :\n"
    "  FICHIER.csv   le tableau et sa d\u00e9riv\u00e9e, lisible par un tableur dans la langue\n"
    "                de l'utilisateur\n"
    "  FICHIER.png   la courbe pH = f(V), sa d\u00e9riv\u00e9e, les \u00e9quivalences, les\n"
    "                tangentes et les pKa\n"
    "  FICHIER.svg   la m\u00eame courbe en dessin vectoriel\n"
    "Avec plusieurs fichiers, aussi classe.csv (les r\u00e9sultats, une ligne par fichier),\n"
    "classe.png et classe.svg (toutes les courbes superpos\u00e9es), dans le dossier du\n"
    "premier fichier.\n"
    "\n"
    "  -d, --dossier DOSSIER  \u00e9crit tous les r\u00e9sultats dans DOSSIER\n"
    "      --csv CHEMIN       \u00e9crit le tableau dans CHEMIN (un seul fichier)\n"
    "      --png CHEMIN       \u00e9crit l'image PNG dans CHEMIN (un seul fichier)\n"
    "      --svg CHEMIN       \u00e9crit l'image SVG dans CHEMIN (un seul fichier)\n"
    "      --classe NOM       nomme NOM.csv, NOM.png, NOM.svg les r\u00e9sultats de la classe\n"
    "      --titrant C        concentration du r\u00e9actif de la burette, en mol/L\n"
    "      --prise V          volume de la solution titr\u00e9e, en mL (avec --titrant,\n"
    "                         donne sa concentration)\n"
    "      --taille LARGEUR   largeur de l'image PNG : 800 (d\u00e9faut), 1600, 2400 ou 3200\n"
    "                         pixels (1600 pour un compte rendu imprim\u00e9)\n"
    "  -q, --silencieux       n'affiche que les erreurs\n"
    "  -h, --help, --aide     affiche cette aide\n"
    "      --version          affiche la version\n"
    "\n"
    "Code de sortie : 0 si tout est \u00e9crit, 1 si un fichier est illisible ou refus\u00e9\n"
    "ou si des r\u00e9sultats ne peuvent pas \u00eatre \u00e9crits (un fichier en lecture seule\n"
    "n'est jamais remplac\u00e9), 2 pour une mauvaise utilisation.\n";

namespace {

// A value of --titrant or --prise beyond these is a slip, not a titration.
constexpr double kLeastAmount = 1e-6;
// One range serves both units, mol/L and mL, and both bounds are accepted. The positive lower
// bound is also what refuses 0 and negative numbers.
constexpr double kGreatestAmount = 1000;

}  // namespace

// Normalises the decimal mark, then lets std::from_chars read the text, so the result does not
// depend on the locale: "0,1" becomes "0.1" and gives 0.1.
std::optional<double> ParseUserNumber(const std::string& text) {
  std::string number = text;
  size_t marks = 0;
  for (char& c : number) {
    if (c == ',' || c == '.') {
      c = '.';
      ++marks;
    } else if (!(c >= '0' && c <= '9') && c != '-' && c != '+' && c != 'e' && c != 'E') {
      return std::nullopt;  // no "inf", "nan", hexadecimal, spaces
    }
  }
  // Two marks would make a thousands separator ambiguous, so "1.000,5" is refused rather than
  // guessed at.
  if (marks > 1 || number.empty()) return std::nullopt;
  // std::from_chars does not accept a leading '+', so it is stepped over here.
  const char* begin = number.data();
  if (*begin == '+') ++begin;
  double value = 0;
  const auto [end, error] = std::from_chars(begin, number.data() + number.size(), value);
  // The whole text has to be consumed: "1e" stops after the 1 and "1-2" before the minus, and both
  // are refused. "1e999" passes the character filter but comes back as out of range.
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Reads the arguments in one pass, then checks the rules that involve several options, which
// cannot be judged until all are read. A repeated option keeps its last value.
CommandLineParse ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineParse parse;
  CommandLine& line = parse.commandLine;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Takes the next argument as the option's value and moves `i` onto it, so the loop does not
    // read it again. It is taken even if it begins with '-', so "--prise -5" reaches the range
    // check instead of being read as an option. `argument` stays bound to the option itself, which
    // the messages need after `i` has moved.
    auto value = [&](std::string& target, const char* what) {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        parse.error = "l'option " + argument + " attend " + what;
        return false;
      }
      target = arguments[++i];
      return true;
    };
    auto amount = [&](std::optional<double>& target, const char* what) {
      std::string text;
      if (!value(text, what)) return false;
      const std::optional<double> number = ParseUserNumber(text);
      if (!number || !(*number >= kLeastAmount && *number <= kGreatestAmount)) {
        parse.error =
            "l'option " + argument + " attend " + what + ", pas \u00ab " + text + " \u00bb";
        return false;
      }
      // Assigned only once the number is accepted, so an empty optional still means the option was
      // not given.
      target = number;
      return true;
    };
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded &&
               (argument == "-h" || argument == "--help" || argument == "--aide")) {
      line.help = true;
    } else if (!optionsEnded && argument == "--version") {
      line.version = true;
    } else if (!optionsEnded && (argument == "-q" || argument == "--silencieux")) {
      line.quiet = true;
    } else if (!optionsEnded && (argument == "-d" || argument == "--dossier")) {
      if (!value(line.directory, "un chemin")) return parse;
    } else if (!optionsEnded && argument == "--csv") {
      if (!value(line.csvPath, "un chemin")) return parse;
    } else if (!optionsEnded && argument == "--png") {
      if (!value(line.pngPath, "un chemin")) return parse;
    } else if (!optionsEnded && argument == "--svg") {
      if (!value(line.svgPath, "un chemin")) return parse;
    } else if (!optionsEnded && argument == "--classe") {
      if (!value(line.className, "un nom")) return parse;
    } else if (!optionsEnded && argument == "--titrant") {
      if (!amount(line.titrant,
                  "une concentration en mol/L (un nombre positif, par exemple 0,1)")) {
        return parse;
      }
    } else if (!optionsEnded && argument == "--prise") {
      if (!amount(line.sample, "un volume en mL (un nombre positif, par exemple 10)")) {
        return parse;
      }
    } else if (!optionsEnded && argument == "--taille") {
      const char* what = "une largeur en pixels : 800, 1600, 2400 ou 3200";
      std::string text;
      if (!value(text, what)) return parse;
      int scale = 0;
      // The text must match a width exactly: "1600" gives scale 2, while "01600" or "1600px"
      // leaves 0, the mark for no match.
      for (int s = kLeastPictureScale; s <= kGreatestPictureScale; ++s) {
        if (text == std::to_string(800 * s)) scale = s;
      }
      if (scale == 0) {
        parse.error =
            "l'option --taille attend " + std::string(what) + ", pas \u00ab " + text + " \u00bb";
        return parse;
      }
      line.pictureScale = scale;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      // A lone "-" is too short to get here and counts as a file name, as does anything after
      // "--".
      parse.error = "option inconnue : " + argument;
      return parse;
    } else if (argument.empty()) {
      parse.error = "nom de fichier vide";
      return parse;
    } else {
      line.inputs.push_back(argument);
    }
  }
  // Help and version need no input file, so they succeed before the checks below. An error met in
  // the loop has already returned, even if --help came first.
  if (line.help || line.version) {
    parse.ok = true;
    return parse;
  }
  if (line.inputs.empty()) {
    parse.error = "quel fichier ? (un .RRR ou un .XLS enregistr\u00e9 par vrz)";
    return parse;
  }
  // True when exactly one of the two was given.
  if (line.titrant.has_value() != line.sample.has_value()) {
    parse.error = line.titrant ? "--titrant sans --prise" : "--prise sans --titrant";
    parse.error += " : la concentration a besoin des deux (--titrant C en mol/L, --prise V en mL)";
    return parse;
  }
  // Both slashes are refused on every platform. An empty name cannot occur: the default is not
  // empty and the option refuses an empty value.
  if (line.className.find_first_of("/\\") != std::string::npos || line.className == "." ||
      line.className == "..") {
    parse.error = "--classe attend un nom sans dossier (--dossier choisit le dossier)";
    return parse;
  }
  parse.ok = true;
  return parse;
}

namespace {

// `name` in `directory`, with a separator between them where the folder
// does not end with one.
std::string InFolder(const std::string& directory, const std::string& name) {
  // `directory` must not be empty, because back() needs a character; both callers test that first.
  // An empty `name` gives just the folder with its final separator.
  const bool ended = std::string_view(kPathSeparators).find(directory.back()) != std::string::npos;
  return directory + (ended ? "" : std::string(1, kPathSeparators[0])) + name;
}

// The folder part of `path`, with its final separator ("" for none).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of(kPathSeparators);
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

// Works in three steps: drop repeated inputs, name every output, then compare each output with the
// inputs and with the other outputs.
RunPlanResult PlanRun(const CommandLine& line, const SameFileTest& sameFile) {
  RunPlanResult result;
  RunPlan& plan = result.plan;
  for (const std::string& input : line.inputs) {
    bool repeated = false;
    for (const RunPlan::File& file : plan.files) {
      // Comparing the text first makes identical spellings match whatever `sameFile` answers.
      if (file.input == input || sameFile(file.input, input)) {
        plan.repeats.push_back({input, file.input});
        repeated = true;
        break;
      }
    }
    if (!repeated) plan.files.push_back({input, {}});
  }
  // Counted after repeats are dropped, so one file named twice may still be used with --csv.
  const bool named = !line.csvPath.empty() || !line.pngPath.empty() || !line.svgPath.empty();
  if (named && plan.files.size() > 1) {
    result.error =
        "--csv, --png et --svg ne valent que pour un seul fichier (--dossier place les "
        "r\u00e9sultats de plusieurs)";
    return result;
  }
  // Every output with what it is, to find two that would be one.
  struct Written {
    // Points into `plan`, so `plan.files` must not grow and `classOutputs` must not be reassigned
    // once `written` starts to fill.
    const std::string* path;
    std::string what;
  };
  std::vector<Written> written;
  for (RunPlan::File& file : plan.files) {
    Outputs& out = file.outputs;
    out.csv = line.csvPath.empty() ? OutputPath(file.input, line.directory, ".csv") : line.csvPath;
    out.png = line.pngPath.empty() ? OutputPath(file.input, line.directory, ".png") : line.pngPath;
    out.svg = line.svgPath.empty() ? OutputPath(file.input, line.directory, ".svg") : line.svgPath;
    for (const std::string* path : {&out.csv, &out.png, &out.svg}) {
      written.push_back({path, "un r\u00e9sultat de " + file.input});
    }
  }
  if (plan.files.size() > 1) {
    // With no folder in the first input's name this is "", which puts the class outputs in the
    // current directory.
    const std::string folder = line.directory.empty() ? FolderOf(plan.files.front().input)
                                                    : InFolder(line.directory, "");
    plan.classOutputs = Outputs{folder + line.className + ".csv", folder + line.className + ".png",
                                folder + line.className + ".svg"};
    for (const std::string* path :
         {&plan.classOutputs->csv, &plan.classOutputs->png, &plan.classOutputs->svg}) {
      written.push_back({path, "un r\u00e9sultat de la classe"});
    }
  }
  for (size_t i = 0; i < written.size(); ++i) {
    for (const RunPlan::File& file : plan.files) {
      // For example, an input named a.csv would be overwritten by its own table.
      if (*written[i].path == file.input || sameFile(*written[i].path, file.input)) {
        result.error = "le fichier " + file.input + " serait remplac\u00e9 par " + written[i].what;
        return result;
      }
    }
    // Looking only at earlier entries tests each pair once. Inputs a.RRR and a.XLS side by side
    // both lead to a.csv and are refused here.
    for (size_t j = 0; j < i; ++j) {
      if (*written[i].path == *written[j].path || sameFile(*written[i].path, *written[j].path)) {
        result.error =
            *written[i].path + " recevrait " + written[j].what + " et " + written[i].what;
        // Equal descriptions mean both outputs belong to the same titration or to the class, as
        // with "--csv x --png x", so naming the two owners would not help.
        if (written[i].what == written[j].what) {
          result.error =
              "le tableau et les deux images doivent aller dans trois fichiers "
              "diff\u00e9rents";
        } else if (plan.classOutputs && written[i].what == "un r\u00e9sultat de la classe") {
          // Class outputs are added last, so in a mixed pair the class one is `written[i]`. Inputs
          // classe.RRR and b.RRR lead here, both wanting classe.csv.
          result.error += " (--classe donne un autre nom aux r\u00e9sultats de la classe)";
        }
        return result;
      }
    }
  }
  result.ok = true;
  return result;
}

std::string OutputPath(const std::string& input, const std::string& directory,
                       const std::string& extension) {
  const size_t slash = input.find_last_of(kPathSeparators);
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name = input.substr(nameStart);
  const size_t dot = name.rfind('.');
  // The dot is sought in the name alone, so "run.1/essai" keeps its folder intact and gives
  // "run.1/essai.csv". Only the last extension goes ("a.b.RRR" gives "a.b.csv"), and a name whose
  // only dot comes first is kept whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (directory.empty()) return input.substr(0, nameStart) + name + extension;
  return InFolder(directory, name + extension);
}

}  // namespace vrz::courbe
