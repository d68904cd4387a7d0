#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/measurement.h"
#include "data/output_text_file.h"

namespace vrz {

// The two files a titration is saved in, written on a file just created:
// CP437 text, every line ended by CR LF, nothing after the last one, each
// value in the 17-character scientific form. The file's I/O check follows
// each line and the close: a file that ends the program on a failure ends it
// at the line concerned; one that leaves its failure pending writes nothing
// more, is released at the close and keeps the failure for the caller.

// For REGRESSI (".RRR"): five header lines, the comment, then
// "volume ph" per point. 95 + comment + 37 x count bytes.
void WriteRegressiFile(OutputTextFile& file, std::string_view commentText,
                       const MeasurementTable& table, int16_t count);

// A REGRESSI file read back. Whole when it is exactly what
// WriteRegressiFile writes: the five header lines, a comment line, value
// lines of two 17-character scientific numbers (at most the table's
// capacity), CR LF after every line and nothing after the last; then its
// comment and its number of points. A file cut short, or with anything
// else in it, is not whole.
struct RegressiFileRead {
  bool whole = false;
  std::string comment;
  int count = 0;
};
RegressiFileRead ReadRegressiFile(std::string_view bytes);

// For a spreadsheet (".XLS", tab-separated text): the comment, "V<TAB>pH",
// then "volume<TAB>ph" per point. 8 + comment + 37 x count bytes.
void WriteSpreadsheetFile(OutputTextFile& file, std::string_view commentText,
                          const MeasurementTable& table, int16_t count);

}  // namespace vrz
