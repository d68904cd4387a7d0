#pragma once

#include <cstdint>
#include <string_view>

#include "data/measurement.h"
#include "data/output_text_file.h"

namespace vrz {

class Machine;

// The two files a titration is saved in, written on a file just created:
// CP437 text, every line ended by CR LF, nothing after the last one, each
// value in the 17-character scientific form. The I/O check follows each line
// and the close, so a failure ends the program at the line concerned.

// What a failure while writing or closing does: end the program through the
// I/O check at the line concerned, or stay pending for the caller, who can
// take it and write the whole file again (the titration is not lost).
enum class OnWriteFailure { kEnd, kLeavePending };

// For REGRESSI (".RRR"): five header lines, the comment, then
// "volume ph" per point. 95 + comment + 37 x count bytes.
void WriteRegressiFile(Machine& machine, OutputTextFile& file, std::string_view commentText,
                       const MeasurementTable& table, int16_t count,
                       OnWriteFailure onFailure = OnWriteFailure::kEnd);

// For a spreadsheet (".XLS", tab-separated text): the comment, "V<TAB>pH",
// then "volume<TAB>ph" per point. 8 + comment + 37 x count bytes.
void WriteSpreadsheetFile(Machine& machine, OutputTextFile& file, std::string_view commentText,
                          const MeasurementTable& table, int16_t count);

}  // namespace vrz
