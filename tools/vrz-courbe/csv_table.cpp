#include "vrz-courbe/csv_table.h"

#include <cstdlib>
#include <string_view>

#include "vrz-courbe/decimal_text.h"

namespace vrz::courbe {

namespace {

// A field in double quotes, its own quotes doubled.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

CsvStyle CsvStyleForLocale(const char* lcAll, const char* lcNumeric, const char* lang) {
  std::string_view locale;
  for (const char* value : {lcAll, lcNumeric, lang}) {
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  if (locale.starts_with("fr")) return {';', ','};
  return {',', '.'};
}

CsvStyle CsvStyleFromEnvironment() {
  return CsvStyleForLocale(std::getenv("LC_ALL"), std::getenv("LC_NUMERIC"), std::getenv("LANG"));
}

std::string FormatCsv(const TitrationFile& file, CsvStyle style) {
  std::string csv = "\xEF\xBB\xBF";
  csv += Quoted(Cp437ToUtf8(file.comment));
  csv += "\r\n";
  csv += Quoted("V (mL)");
  csv += style.separator;
  csv += Quoted("pH");
  csv += "\r\n";
  for (const Measurement& point : file.points) {
    csv += ShortDecimal(point.volume, style.decimalMark);
    csv += style.separator;
    csv += ShortDecimal(point.ph, style.decimalMark);
    csv += "\r\n";
  }
  return csv;
}

}  // namespace vrz::courbe
