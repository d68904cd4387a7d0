#include "vrz-courbe/command_line.h"

#include <string_view>

#include "vrz-courbe/file_io.h"

namespace vrz::courbe {

const char kUsageText[] =
    "usage : vrz-courbe [options] FICHIER\n"
    "Lit un titrage enregistr\u00e9 par vrz (FICHIER.RRR, FICHIER.XLS ou un fichier de\n"
    "r\u00e9cup\u00e9ration), affiche le volume et le pH \u00e0 l'\u00e9quivalence et \u00e9crit "
    "\u00e0 c\u00f4t\u00e9 :\n"
    "  FICHIER.csv   le tableau, lisible par un tableur dans la langue de l'utilisateur\n"
    "  FICHIER.png   la courbe pH = f(V), sa d\u00e9riv\u00e9e et le point d'\u00e9quivalence\n"
    "  FICHIER.svg   la m\u00eame courbe en dessin vectoriel\n"
    "\n"
    "  -d, --dossier DOSSIER  \u00e9crit les trois fichiers dans DOSSIER\n"
    "      --csv CHEMIN       \u00e9crit le tableau dans CHEMIN\n"
    "      --png CHEMIN       \u00e9crit l'image PNG dans CHEMIN\n"
    "      --svg CHEMIN       \u00e9crit l'image SVG dans CHEMIN\n"
    "  -q, --silencieux       n'affiche que les erreurs\n"
    "  -h, --help, --aide     affiche cette aide\n"
    "      --version          affiche la version\n"
    "\n"
    "Code de sortie : 0 si tout est \u00e9crit, 1 si le fichier est illisible ou si les\n"
    "r\u00e9sultats ne peuvent pas \u00eatre \u00e9crits (rien n'est alors \u00e9crit),\n"
    "2 pour une mauvaise utilisation.\n";

CommandLineParse ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineParse parse;
  CommandLine& line = parse.commandLine;
  std::string directory;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto value = [&](std::string& target) {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        parse.error = "l'option " + argument + " attend un chemin";
        return false;
      }
      target = arguments[++i];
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
      if (!value(directory)) return parse;
    } else if (!optionsEnded && argument == "--csv") {
      if (!value(line.csvPath)) return parse;
    } else if (!optionsEnded && argument == "--png") {
      if (!value(line.pngPath)) return parse;
    } else if (!optionsEnded && argument == "--svg") {
      if (!value(line.svgPath)) return parse;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      parse.error = "option inconnue : " + argument;
      return parse;
    } else if (line.input.empty() && !argument.empty()) {
      line.input = argument;
    } else {
      parse.error = argument.empty() ? "nom de fichier vide" : "un seul fichier \u00e0 la fois";
      return parse;
    }
  }
  if (line.help || line.version) {
    parse.ok = true;
    return parse;
  }
  if (line.input.empty()) {
    parse.error = "quel fichier ? (un .RRR ou un .XLS enregistr\u00e9 par vrz)";
    return parse;
  }
  if (line.csvPath.empty()) line.csvPath = OutputPath(line.input, directory, ".csv");
  if (line.pngPath.empty()) line.pngPath = OutputPath(line.input, directory, ".png");
  if (line.svgPath.empty()) line.svgPath = OutputPath(line.input, directory, ".svg");
  if (line.csvPath == line.pngPath || line.csvPath == line.svgPath ||
      line.pngPath == line.svgPath) {
    parse.error = "le tableau et les deux images doivent aller dans trois fichiers diff\u00e9rents";
    return parse;
  }
  for (const std::string* output : {&line.csvPath, &line.pngPath, &line.svgPath}) {
    if (*output == line.input) {
      parse.error = "le fichier " + line.input + " serait remplac\u00e9 par un r\u00e9sultat";
      return parse;
    }
  }
  parse.ok = true;
  return parse;
}

std::string OutputPath(const std::string& input, const std::string& directory,
                       const std::string& extension) {
  const size_t slash = input.find_last_of(kPathSeparators);
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name = input.substr(nameStart);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (directory.empty()) return input.substr(0, nameStart) + name + extension;
  const bool ended = std::string_view(kPathSeparators).find(directory.back()) != std::string::npos;
  return directory + (ended ? "" : std::string(1, kPathSeparators[0])) + name + extension;
}

}  // namespace vrz::courbe
