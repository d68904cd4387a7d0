/*
 * Writes a titration's measurement table as a Regressi text file or a tab-separated spreadsheet
 * file, and checks whether given bytes are exactly such a Regressi file. Both writers send their
 * points through the same value-line code, differing in the separator and the lines above. The
 * reader compares against the header strings the Regressi writer uses and relies on the fixed
 * width of its numbers, so a change to the written format has to be made on both sides. Reading
 * yields the comment and the number of points, not the values.
 */
#include "data/export_files.h"

#include <algorithm>

#include "data/number_text.h"

namespace vrz {

namespace {

// The fourth string is split after \x82 because the "a" and "c" that follow are hexadecimal digits
// and would be taken into the escape.
constexpr std::string_view kRegressiHeader[] = {
    "EVARISTE REGRESSI 2.0", "Ph-m\x8Atre Tacussel PHM 210", "V pH",
    "volume de r\x82" "actif ajout\x82", "pH mesur\x82"};

// Checking after every line means a write error is looked for at that line, not only once the file
// is closed.
void EndLine(OutputTextFile& file) {
  file.WriteLineEnd();
  file.CheckIo();
}

void WriteLine(OutputTextFile& file, std::string_view text) {
  file.Write(text);
  EndLine(file);
}

// Entries 1 to count, never past the table's end.
void WriteValueLines(OutputTextFile& file, const MeasurementTable& table, int16_t count,
                     char separator) {
  // A count above the capacity is cut to it; zero or a negative count writes no line.
  const int last = std::min<int>(count, MeasurementTable::kCapacity);
  for (int i = 1; i <= last; ++i) {
    // Two numbers of 17 characters around one separator make the 35 characters ReadRegressiFile
    // requires.
    file.Write(FormatScientific(table[i].volume));
    file.WriteChar(static_cast<uint8_t>(separator));
    file.Write(FormatScientific(table[i].ph));
    EndLine(file);
  }
}

// The check comes after Close so that it also covers an error met while closing.
void CloseAndCheck(OutputTextFile& file) {
  file.Close();
  file.CheckIo();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The 17 characters of FormatScientific: a sign, d.dddd...E, the exponent's
// sign and digits; or "NAN", "INF", "-INF" with spaces in front.
bool IsScientificText(std::string_view text) {
  if (text.size() != 17) return false;
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  const std::string_view word = text.substr(start);
  if (word == "NAN" || word == "INF" || word == "-INF") return true;
  if (text[0] != ' ' && text[0] != '-') return false;
  if (!IsDigit(text[1]) || text[2] != '.') return false;
  const size_t e = text.find('E', 3);
  // Needs at least one digit between the point and the E, and room after the E for a sign and one
  // digit. With 17 characters the E is at index 14 at the latest, which keeps text[e + 1] in
  // range.
  if (e == std::string_view::npos || e == 3 || e + 3 > text.size()) return false;
  for (size_t i = 3; i < e; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  if (text[e + 1] != '+' && text[e + 1] != '-') return false;
  for (size_t i = e + 2; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

// The next line of `bytes` from `at`, without its CR LF; false when no CR
// LF ends it.
bool NextLine(std::string_view bytes, size_t& at, std::string_view& line) {
  const size_t end = bytes.find("\r\n", at);
  // On failure `at` and `line` keep their values.
  if (end == std::string_view::npos) return false;
  line = bytes.substr(at, end - at);
  at = end + 2;
  return true;
}

}  // namespace

// All or nothing: each early return comes before any field of `read` is set, so a caller gets the
// comment and count only together with `whole`.
RegressiFileRead ReadRegressiFile(std::string_view bytes) {
  RegressiFileRead read;
  size_t at = 0;
  std::string_view line;
  for (std::string_view header : kRegressiHeader) {
    if (!NextLine(bytes, at, line) || line != header) return read;
  }
  // The line ends at the first CR LF pair, so a CR or LF standing alone can still be inside it;
  // such a comment is refused.
  if (!NextLine(bytes, at, line) || line.find_first_of("\r\n") != std::string_view::npos) {
    return read;
  }
  const std::string_view comment = line;
  int count = 0;
  // A file that ends after its comment is whole, with a count of 0. Bytes left over without a
  // final CR LF make it refused.
  while (at < bytes.size()) {
    // The size is tested first, so that line[17] and both substrings exist.
    if (!NextLine(bytes, at, line) || line.size() != 35 || line[17] != ' ' ||
        !IsScientificText(line.substr(0, 17)) || !IsScientificText(line.substr(18))) {
      return read;
    }
    if (++count > MeasurementTable::kCapacity) return read;
  }
  read.whole = true;
  read.comment.assign(comment);
  read.count = count;
  return read;
}

void WriteRegressiFile(OutputTextFile& file, std::string_view commentText,
                       const MeasurementTable& table, int16_t count) {
  WriteLine(file, kRegressiHeader[0]);
  WriteLine(file, kRegressiHeader[1]);
  // These three writes must give the same bytes as kRegressiHeader[2], which the reader expects as
  // the third line.
  file.Write("V");
  file.Write(" ");
  file.Write("pH");
  EndLine(file);
  WriteLine(file, kRegressiHeader[3]);
  WriteLine(file, kRegressiHeader[4]);
  WriteLine(file, commentText);
  WriteValueLines(file, table, count, ' ');
  CloseAndCheck(file);
}

// The comment comes first and no Regressi header is written, so ReadRegressiFile does not accept
// this file.
void WriteSpreadsheetFile(OutputTextFile& file, std::string_view commentText,
                          const MeasurementTable& table, int16_t count) {
  WriteLine(file, commentText);
  file.Write("V");
  file.WriteChar('\t');
  file.Write("pH");
  EndLine(file);
  WriteValueLines(file, table, count, '\t');
  CloseAndCheck(file);
}

}  // namespace vrz
