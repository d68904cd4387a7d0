#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vrz-courbe/analysis.h"
#include "vrz-courbe/titration_file.h"

namespace vrz::courbe {

// How a spreadsheet of the user's locale reads a CSV on a double-click:
// where the decimal mark is a comma, the fields are separated by ";".
struct CsvStyle {
  char separator = ',';
  char decimalMark = '.';
};

// The style for the decimal mark of the user's numbers (a comma gives ";"
// and ","; anything else "," and ".").
CsvStyle CsvStyleForDecimalPoint(std::string_view decimalPoint);

// The decimal mark of the locale the environment gives numbers
// (LC_ALL, LC_NUMERIC, LANG; the user's settings on Windows), read through
// localeconv and the program's own locale put back; "." when that locale is
// not installed.
std::string UserDecimalPoint();

CsvStyle CsvStyleFromEnvironment();

// UTF-8 with its byte-order mark (so that spreadsheets do not guess the
// code page), CR LF line ends: the comment, the column names, then the
// points as in the file, beside them the derivative and the second
// derivative of the points the analysis took, each with its own volume
// (the middle of the two it is taken between), empty where there is none.
std::string FormatCsv(const TitrationFile& file, const CurveAnalysis& analysis, CsvStyle style);

// One file of a class: what it gave, or why it gave nothing.
struct ClassEntry {
  std::string input;                        // as named on the command line
  const TitrationFile* file = nullptr;      // null when unreadable
  const CurveAnalysis* analysis = nullptr;  // null when unreadable
  std::optional<Concentration> concentration;
  std::string problem;  // French, UTF-8: why the file gave no result
};

// The class table: one line per file (file, comment, points, each Veq with
// its uncertainty and pH, each pKa, the concentration, a remark), as many
// columns of jumps and pKa as the file that has the most.
std::string FormatClassCsv(const std::vector<ClassEntry>& entries, CsvStyle style);

}  // namespace vrz::courbe
