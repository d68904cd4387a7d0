#pragma once

#include <string>

#include "vrz-courbe/titration_file.h"

namespace vrz::courbe {

// How a spreadsheet of the user's locale reads a CSV on a double-click.
struct CsvStyle {
  char separator = ',';
  char decimalMark = '.';
};

// ";" and a decimal comma when the locale that governs numbers is French
// (the first set of LC_ALL, LC_NUMERIC and LANG starts with "fr"); "," and
// a point otherwise. Null or empty values count as not set.
CsvStyle CsvStyleForLocale(const char* lcAll, const char* lcNumeric, const char* lang);
CsvStyle CsvStyleFromEnvironment();

// UTF-8 with its byte-order mark (so that spreadsheets do not guess the
// code page), CR LF line ends: the comment, the column names, then one
// line per point.
std::string FormatCsv(const TitrationFile& file, CsvStyle style);

}  // namespace vrz::courbe
