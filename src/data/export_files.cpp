#include "data/export_files.h"

#include <algorithm>

#include "data/number_text.h"
#include "pc/cp437.h"

namespace vrz {

namespace {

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
  const int last = std::min<int>(count, MeasurementTable::kCapacity);
  for (int i = 1; i <= last; ++i) {
    file.Write(FormatScientific(table[i].volume));
    file.WriteChar(static_cast<uint8_t>(separator));
    file.Write(FormatScientific(table[i].ph));
    EndLine(file);
  }
}

void CloseAndCheck(OutputTextFile& file) {
  file.Close();
  file.CheckIo();
}

}  // namespace

void WriteRegressiFile(OutputTextFile& file, std::string_view commentText,
                       const MeasurementTable& table, int16_t count) {
  WriteLine(file, "EVARISTE REGRESSI 2.0");
  WriteLine(file, "Ph-mètre Tacussel PHM 210"_cp437);
  file.Write("V");
  file.Write(" ");
  file.Write("pH");
  EndLine(file);
  WriteLine(file, "volume de réactif ajouté"_cp437);
  WriteLine(file, "pH mesuré"_cp437);
  WriteLine(file, commentText);
  WriteValueLines(file, table, count, ' ');
  CloseAndCheck(file);
}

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
