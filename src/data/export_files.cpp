#include "data/export_files.h"

#include <algorithm>

#include "data/number_text.h"

namespace vrz {

namespace {

void EndLine(Machine& machine, OutputTextFile& file) {
  file.WriteLineEnd();
  file.CheckIo(machine);
}

void WriteLine(Machine& machine, OutputTextFile& file, std::string_view text) {
  file.Write(text);
  EndLine(machine, file);
}

// Entries 1 to count, never past the table's end.
void WriteValueLines(Machine& machine, OutputTextFile& file, const MeasurementTable& table,
                     int16_t count, char separator) {
  const int last = std::min<int>(count, MeasurementTable::kCapacity);
  for (int i = 1; i <= last; ++i) {
    file.Write(FormatScientific(table[i].volume));
    file.WriteChar(static_cast<uint8_t>(separator));
    file.Write(FormatScientific(table[i].ph));
    EndLine(machine, file);
  }
}

void CloseAndCheck(Machine& machine, OutputTextFile& file) {
  file.Close();
  file.CheckIo(machine);
}

}  // namespace

void WriteRegressiFile(Machine& machine, OutputTextFile& file, std::string_view commentText,
                       const MeasurementTable& table, int16_t count) {
  WriteLine(machine, file, "EVARISTE REGRESSI 2.0");
  WriteLine(machine, file, "Ph-m\x8Atre Tacussel PHM 210");
  file.Write("V");
  file.Write(" ");
  file.Write("pH");
  EndLine(machine, file);
  WriteLine(machine, file, "volume de r\x82" "actif ajout\x82");
  WriteLine(machine, file, "pH mesur\x82");
  WriteLine(machine, file, commentText);
  WriteValueLines(machine, file, table, count, ' ');
  CloseAndCheck(machine, file);
}

void WriteSpreadsheetFile(Machine& machine, OutputTextFile& file, std::string_view commentText,
                          const MeasurementTable& table, int16_t count) {
  WriteLine(machine, file, commentText);
  file.Write("V");
  file.WriteChar('\t');
  file.Write("pH");
  EndLine(machine, file);
  WriteValueLines(machine, file, table, count, '\t');
  CloseAndCheck(machine, file);
}

}  // namespace vrz
