#include "data/export_files.h"

#include <algorithm>

#include "data/number_text.h"

namespace vrz {

namespace {

// The I/O check that follows each line and the close; with a failure left
// pending, the writes that follow it do nothing.
void Check(Machine& machine, OutputTextFile& file, OnWriteFailure onFailure) {
  if (onFailure == OnWriteFailure::kEnd) file.CheckIo(machine);
}

void EndLine(Machine& machine, OutputTextFile& file, OnWriteFailure onFailure = OnWriteFailure::kEnd) {
  file.WriteLineEnd();
  Check(machine, file, onFailure);
}

void WriteLine(Machine& machine, OutputTextFile& file, std::string_view text,
               OnWriteFailure onFailure = OnWriteFailure::kEnd) {
  file.Write(text);
  EndLine(machine, file, onFailure);
}

// Entries 1 to count, never past the table's end.
void WriteValueLines(Machine& machine, OutputTextFile& file, const MeasurementTable& table,
                     int16_t count, char separator, OnWriteFailure onFailure = OnWriteFailure::kEnd) {
  const int last = std::min<int>(count, MeasurementTable::kCapacity);
  for (int i = 1; i <= last; ++i) {
    file.Write(FormatScientific(table[i].volume));
    file.WriteChar(static_cast<uint8_t>(separator));
    file.Write(FormatScientific(table[i].ph));
    EndLine(machine, file, onFailure);
  }
}

void CloseAndCheck(Machine& machine, OutputTextFile& file,
                   OnWriteFailure onFailure = OnWriteFailure::kEnd) {
  file.Close();
  Check(machine, file, onFailure);
}

}  // namespace

void WriteRegressiFile(Machine& machine, OutputTextFile& file, std::string_view commentText,
                       const MeasurementTable& table, int16_t count, OnWriteFailure onFailure) {
  WriteLine(machine, file, "EVARISTE REGRESSI 2.0", onFailure);
  WriteLine(machine, file, "Ph-m\x8Atre Tacussel PHM 210", onFailure);
  file.Write("V");
  file.Write(" ");
  file.Write("pH");
  EndLine(machine, file, onFailure);
  WriteLine(machine, file, "volume de r\x82" "actif ajout\x82", onFailure);
  WriteLine(machine, file, "pH mesur\x82", onFailure);
  WriteLine(machine, file, commentText, onFailure);
  WriteValueLines(machine, file, table, count, ' ', onFailure);
  CloseAndCheck(machine, file, onFailure);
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
