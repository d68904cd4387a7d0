/*
 * Turns the bytes of a saved titration into a comment and a list of points, or into one French
 * message saying what stopped it. The bytes are first cut into lines, then the opening lines
 * decide between the two layouts, and each remaining line must give one volume and one pH. The
 * first fault ends the reading, and no points are handed over from a file that is only partly
 * good. The lines are views into the caller's bytes, which must outlive the parse; the comment is
 * copied out, still in CP437. Text from the file is converted to UTF-8 only where a message quotes
 * it.
 */
#include "vrz-courbe/titration_file.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "data/number_text.h"
#include "pc/cp437.h"

namespace vrz::courbe {

namespace {

constexpr size_t kLineLimit = 255;

// Compared byte for byte with the file, so the accented lines have to be CP437 here as well.
constexpr std::string_view kRegressiHeader[] = {
    "EVARISTE REGRESSI 2.0",
    "Ph-mètre Tacussel PHM 210"_cp437,
    "V pH",
    "volume de réactif ajouté"_cp437,
    "pH mesuré"_cp437,
};
constexpr size_t kRegressiHeaderLines = std::size(kRegressiHeader) + 1;  // then the comment
constexpr std::string_view kSpreadsheetColumns = "V\tpH";

// `ok` keeps its default of false and the file stays empty, so nothing read before the fault gets
// out.
TitrationFileParse Failure(std::string error) {
  TitrationFileParse parse;
  parse.error = std::move(error);
  return parse;
}

std::string LineText(size_t lineNumber) {
  return "ligne " + std::to_string(lineNumber);
}

// A piece of the file quoted in a message: UTF-8, cut to a readable length.
std::string Quote(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string quoted = "« ";
  // The cut is made on CP437 bytes, one to a character, before the conversion, so it never splits
  // a UTF-8 sequence. A text of 41 bytes shows 40 and the ellipsis.
  for (const char c : text.substr(0, kShown)) {
    if (c == '\t') {
      quoted += c;  // a TAB shows as a TAB, other bytes as the PC shows them
    } else {
      AppendCp437AsUtf8(quoted, static_cast<uint8_t>(c));
    }
  }
  if (text.size() > kShown) quoted += "…";
  return quoted + " »";
}

// Splits the file into its lines, without their ends; a failure names the
// first line that is not one vrz writes.
bool SplitLines(std::string_view bytes, std::vector<std::string_view>& lines, std::string& error) {
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t lineNumber = lines.size() + 1;
    size_t end = start;
    // Stops at a NUL as well as at the line ends, so that each can have its own message below.
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r' && bytes[end] != '\0') {
      ++end;
    }
    // Checked before the missing line end, so an overlong last line is reported as too long. The
    // end of line is not counted: 255 bytes pass, 256 do not.
    if (end - start > kLineLimit) {
      error = LineText(lineNumber) +
              " : plus de 255 caractères, ce n'est pas une ligne "
              "écrite par vrz";
      return false;
    }
    if (end == bytes.size()) {
      error = "fichier coupé : la " + LineText(lineNumber) + " n'a pas de fin de ligne";
      return false;
    }
    if (bytes[end] == '\0') {
      error = LineText(lineNumber) + " : octet nul, ce n'est pas un fichier texte";
      return false;
    }
    lines.push_back(bytes.substr(start, end - start));
    // A CR must have its LF right after it. The end of the file is tested first because the next
    // byte is read only if there is one; `end` then moves onto the LF, so that the next line
    // starts past both.
    if (bytes[end] == '\r') {
      if (end + 1 == bytes.size()) {
        error = "fichier coupé : la " + LineText(lineNumber) +
                " finit par un retour chariot (CR) sans saut de ligne (LF)";
        return false;
      }
      if (bytes[end + 1] != '\n') {
        error = LineText(lineNumber) +
                " : retour chariot (CR) sans saut de ligne (LF), ce n'est pas une fin de "
                "ligne de vrz";
        return false;
      }
      ++end;
    }
    start = end + 1;
  }
  return true;
}

bool ReadNumber(std::string_view text, size_t lineNumber, double& value, std::string& error) {
  const RealParse parse = ParseReal(text);
  // Position 0 means the whole text was read as a number; otherwise `value` is left as it was.
  if (parse.position != 0) {
    error = LineText(lineNumber) + " : " + Quote(text) + " n'est pas un nombre utilisable";
    return false;
  }
  value = parse.value;
  return true;
}

// One value line: two numbers apart by spaces (REGRESSI) or by one TAB
// (spreadsheet).
bool ReadPoint(std::string_view line, size_t lineNumber, TitrationFileKind kind, Measurement& point,
               std::string& error) {
  std::string_view volumeText;
  std::string_view phText;
  bool twoFields = false;
  if (kind == TitrationFileKind::kSpreadsheet) {
    const size_t tab = line.find('\t');
    // A second TAB is refused, so an extra column is an error and is not silently ignored.
    if (tab != std::string_view::npos && line.find('\t', tab + 1) == std::string_view::npos) {
      volumeText = line.substr(0, tab);
      phText = line.substr(tab + 1);
      twoFields = true;
    }
  } else {
    // Leading spaces stay in `volumeText`. In "  12.50  7.00" the volume starts at 2 and ends at
    // 7, which leaves " 7.00" for the pH. Any space after the pH counts as a further field and the
    // line is refused; a blank line has no field at all and is refused too.
    const size_t volumeStart = line.find_first_not_of(' ');
    const size_t volumeEnd = line.find(' ', volumeStart);
    if (volumeStart != std::string_view::npos && volumeEnd != std::string_view::npos) {
      volumeText = line.substr(0, volumeEnd);
      phText = line.substr(volumeEnd + 1);
      const size_t phStart = phText.find_first_not_of(' ');
      twoFields =
          phStart != std::string_view::npos && phText.find(' ', phStart) == std::string_view::npos;
    }
  }
  if (!twoFields) {
    error = LineText(lineNumber) + " : " + Quote(line) +
            " n'est pas une mesure (un volume et un pH attendus)";
    return false;
  }
  if (!ReadNumber(volumeText, lineNumber, point.volume, error) ||
      !ReadNumber(phText, lineNumber, point.ph, error)) {
    return false;
  }
  for (const auto& [value, text] :
       {std::pair{point.volume, volumeText}, std::pair{point.ph, phText}}) {
    // Written as a negated `<=` so that a NaN, for which every comparison is false, is refused as
    // well. Exactly a million passes, with either sign.
    if (!(std::fabs(value) <= kValueLimit)) {
      error = LineText(lineNumber) + " : " + Quote(text) +
              " est hors limites (plus d'un million en valeur absolue)";
      return false;
    }
  }
  return true;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (const char c : text) AppendCp437AsUtf8(utf8, static_cast<uint8_t>(c));
  return utf8;
}

// Tries the layouts in a fixed order and sets `ok` only at the very end, once every line has been
// taken.
TitrationFileParse ParseTitrationFile(std::string_view bytes) {
  if (bytes.empty()) return Failure("le fichier est vide");
  if (bytes.size() > kTitrationFileLimit) {
    return Failure("le fichier est trop grand pour un titrage (plus de 1 Mo)");
  }
  std::vector<std::string_view> lines;
  std::string error;
  if (!SplitLines(bytes, lines, error)) return Failure(std::move(error));

  TitrationFileParse parse;
  size_t firstValueLine = 0;
  // A spreadsheet file's first line is the comment, which may be any text.
  const bool spreadsheet = lines.size() >= 2 && lines[1] == kSpreadsheetColumns;
  // `lines[0]` exists: the bytes are not empty, and SplitLines either fails or gives at least one
  // line.
  if (lines[0] == kRegressiHeader[0] && !spreadsheet) {
    parse.file.kind = TitrationFileKind::kRegressi;
    for (size_t i = 1; i < std::size(kRegressiHeader); ++i) {
      // Tested for each line, so a file cut inside its header is called cut, with the number of
      // lines it has, and not taken for another kind of file.
      if (i >= lines.size()) {
        return Failure("fichier coupé dans son en-tête REGRESSI (" +
                       std::to_string(lines.size()) + " lignes)");
      }
      if (lines[i] != kRegressiHeader[i]) {
        return Failure(LineText(i + 1) + " : " + Quote(lines[i]) +
                       " au lieu de l'en-tête REGRESSI de vrz " + Quote(kRegressiHeader[i]));
      }
    }
    if (lines.size() < kRegressiHeaderLines) {
      return Failure(
          "fichier coupé dans son en-tête REGRESSI (pas de ligne de "
          "commentaire)");
    }
    parse.file.comment = std::string(lines[kRegressiHeaderLines - 1]);
    firstValueLine = kRegressiHeaderLines;
  } else if (spreadsheet) {
    parse.file.kind = TitrationFileKind::kSpreadsheet;
    parse.file.comment = std::string(lines[0]);
    firstValueLine = 2;
  } else {
    return Failure(
        "ce n'est pas un titrage enregistré par vrz (ni fichier REGRESSI .RRR, "
        "ni fichier tableur .XLS)");
  }
  // Indices start at 0 and the line numbers in messages at 1, hence `i + 1`. A blank line, even
  // the last, is refused as not being a measurement.
  for (size_t i = firstValueLine; i < lines.size(); ++i) {
    Measurement point;
    if (!ReadPoint(lines[i], i + 1, parse.file.kind, point, error))
      return Failure(std::move(error));
    parse.file.points.push_back(point);
  }
  // A header alone is refused, which gives the analysis at least one point to work on.
  if (parse.file.points.empty()) return Failure("le fichier ne contient aucune mesure");
  parse.ok = true;
  return parse;
}

}  // namespace vrz::courbe
