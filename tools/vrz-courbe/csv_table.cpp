/*
 * Builds CSV text in memory, either for one analysed titration or for a class of them. Both
 * builders start from the byte-order mark, gather a row as a list of finished fields and pass it
 * to Line, which joins the fields without quoting them, so text has to go through Quoted first.
 * The CsvStyle picked from the user's decimal mark is handed down to every number, which keeps
 * separator and decimal mark in step. The class table needs two passes over its entries: one to
 * size the columns, one to fill them.
 */
#include "vrz-courbe/csv_table.h"

#include <algorithm>
#include <clocale>
#include <cmath>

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

// One line of fields, already quoted or numbers.
std::string Line(const std::vector<std::string>& fields, CsvStyle style) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += style.separator;
    line += fields[i];
  }
  return line + "\r\n";
}

// NaN and infinity become an empty field, as does a missing value. The result goes out unquoted,
// so the decimal mark must differ from the separator, as it does in both styles of
// CsvStyleForDecimalPoint.
std::string Number(double value, CsvStyle style) {
  return std::isfinite(value) ? ShortDecimal(value, style.decimalMark) : "";
}

std::string Fixed(double value, int decimals, CsvStyle style) {
  return std::isfinite(value) ? FixedDecimal(value, decimals, style.decimalMark) : "";
}

// `value` rounded to `digits` significant digits, in the shortest form.
std::string Significant(double value, int digits, CsvStyle style) {
  if (!std::isfinite(value)) return "";
  // Zero has no logarithm, so it must leave before the next line.
  if (value == 0) return "0";
  // The logarithm locates the first significant digit. 0.012346 to 4 digits: floor(log10) is -2,
  // decimals 5, and 1234.6 rounds to 1235, giving 0.01235. Large values make decimals negative:
  // 12347 has -1 and becomes 12350.
  const int decimals = digits - 1 - static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const double scale = std::pow(10.0, decimals);
  return Number(std::round(value * scale) / scale, style);
}

}  // namespace

CsvStyle CsvStyleForDecimalPoint(std::string_view decimalPoint) {
  if (decimalPoint == ",") return {';', ','};
  return {',', '.'};
}

std::string UserDecimalPoint() {
  // The program runs in the "C" locale; the user's is taken for this one
  // look and the program's put back, so that no other text changes.
  const char* current = std::setlocale(LC_NUMERIC, nullptr);
  // Copied, because the next setlocale call may overwrite the string that `current` points to.
  const std::string saved = current != nullptr ? current : "C";
  std::string mark = ".";
  if (std::setlocale(LC_NUMERIC, "") != nullptr) {
    const std::lconv* conventions = std::localeconv();
    if (conventions != nullptr && conventions->decimal_point != nullptr &&
        *conventions->decimal_point != '\0') {
      // Also a copy: the lconv data may change once the saved locale is restored below.
      mark = conventions->decimal_point;
    }
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
  return mark;
}

CsvStyle CsvStyleFromEnvironment() {
  return CsvStyleForDecimalPoint(UserDecimalPoint());
}

std::string FormatCsv(const TitrationFile& file, const CurveAnalysis& analysis, CsvStyle style) {
  std::string csv = "\xEF\xBB\xBF";
  csv += Quoted(Cp437ToUtf8(file.comment));
  csv += "\r\n";
  csv += Line(
      {Quoted("V (mL)"), Quoted("pH"), Quoted("V milieu (mL)"), Quoted("dpH/dV (mL\u207B\u00B9)"),
       Quoted("V milieu (mL)"), Quoted("d\u00B2pH/dV\u00B2 (mL\u207B\u00B2)")},
      style);
  const std::vector<Slope>& first = analysis.derivative;
  const std::vector<Slope>& second = analysis.secondDerivative;
  // The three lists share a row by position alone, and the longest sets the row count. A list that
  // has run out leaves its fields empty, so a line still has six.
  const size_t rows = std::max({file.points.size(), first.size(), second.size()});
  for (size_t i = 0; i < rows; ++i) {
    std::vector<std::string> fields(6);
    if (i < file.points.size()) {
      fields[0] = Number(file.points[i].volume, style);
      fields[1] = Number(file.points[i].ph, style);
    }
    // The volume is left out along with a slope that is not finite, but the row itself stays, so
    // later slopes keep their rows.
    if (i < first.size() && std::isfinite(first[i].slope)) {
      fields[2] = Number(first[i].volume, style);
      fields[3] = Number(first[i].slope, style);
    }
    if (i < second.size() && std::isfinite(second[i].slope)) {
      fields[4] = Number(second[i].volume, style);
      fields[5] = Number(second[i].slope, style);
    }
    csv += Line(fields, style);
  }
  return csv;
}

std::string FormatClassCsv(const std::vector<ClassEntry>& entries, CsvStyle style) {
  // Starting from 1 keeps a first Veq group and a pKa1 column even when no entry has a result.
  // Jumps are sized by their count, pKa by the highest index: a file with pKa2 alone still needs
  // two columns.
  size_t jumps = 1;
  size_t pkas = 1;
  for (const ClassEntry& entry : entries) {
    if (entry.analysis == nullptr) continue;
    jumps = std::max(jumps, entry.analysis->jumps.size());
    for (const HalfEquivalence& half : entry.analysis->pkas) pkas = std::max(pkas, half.index);
  }
  std::vector<std::string> header = {Quoted("Fichier"), Quoted("Commentaire"), Quoted("Mesures")};
  for (size_t j = 1; j <= jumps; ++j) {
    const std::string n = std::to_string(j);
    header.push_back(Quoted("Veq" + n + " (mL)"));
    header.push_back(Quoted("\u00B1 Veq" + n + " (mL)"));
    header.push_back(Quoted("pH \u00e0 l'\u00e9quivalence " + n));
    header.push_back(Quoted("Veq" + n + " tangentes (mL)"));
  }
  for (size_t k = 1; k <= pkas; ++k) header.push_back(Quoted("pKa" + std::to_string(k)));
  header.push_back(Quoted("C (mol/L)"));
  header.push_back(Quoted("\u00B1 C (mol/L)"));
  header.push_back(Quoted("Remarque"));

  std::string csv = "\xEF\xBB\xBF";
  csv += Line(header, style);
  for (const ClassEntry& entry : entries) {
    std::vector<std::string> fields = {Quoted(entry.input), Quoted(""), ""};
    std::vector<std::string> remarks;
    if (!entry.problem.empty()) remarks.push_back(entry.problem);
    if (entry.file != nullptr) {
      fields[1] = Quoted(Cp437ToUtf8(entry.file->comment));
      fields[2] = std::to_string(entry.file->points.size());
    }
    const CurveAnalysis* analysis = entry.analysis;
    const bool analysed = analysis != nullptr && analysis->cleaned.ok;
    for (size_t j = 0; j < jumps; ++j) {
      if (analysed && j < analysis->jumps.size()) {
        const Jump& jump = analysis->jumps[j];
        fields.push_back(Fixed(jump.volume, 2, style));
        fields.push_back(Fixed(jump.uncertainty, 2, style));
        fields.push_back(Fixed(jump.ph, 2, style));
        fields.push_back(jump.tangents.found ? Fixed(jump.tangents.volume, 2, style) : "");
      } else {
        // Four blanks match the four headings of a jump, so the pKa and concentration fields stay
        // under their own columns.
        fields.insert(fields.end(), 4, "");
      }
    }
    // Each pKa in the column of its number (pKa2 alone when the first
    // acidity is strong).
    std::vector<std::string> pkaFields(pkas);
    if (analysed) {
      for (const HalfEquivalence& half : analysis->pkas) {
        // The index counts from 1; a 0 would wrap round in the unsigned subtraction below.
        if (half.index < 1 || half.index > pkas) continue;
        if (half.measured) {
          pkaFields[half.index - 1] = Fixed(half.pka, 2, style);
        } else {
          remarks.push_back("pKa" + std::to_string(half.index) +
                            " : demi-\u00e9quivalence avant la premi\u00e8re mesure");
        }
      }
    }
    fields.insert(fields.end(), pkaFields.begin(), pkaFields.end());
    if (entry.concentration) {
      fields.push_back(Significant(entry.concentration->value, 4, style));
      fields.push_back(Significant(entry.concentration->uncertainty, 2, style));
    } else {
      fields.insert(fields.end(), 2, "");
    }
    if (analysed && analysis->jumps.empty()) remarks.push_back(NoJumpText(analysis->noJump));
    std::string remark;
    // The joining " ; " may contain the separator itself, which is why the whole remark is quoted
    // afterwards.
    for (const std::string& text : remarks) remark += (remark.empty() ? "" : " ; ") + text;
    fields.push_back(Quoted(remark));
    csv += Line(fields, style);
  }
  return csv;
}

}  // namespace vrz::courbe
