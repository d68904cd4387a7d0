#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/measurement.h"

namespace vrz::courbe {

// The two layouts vrz saves a titration in (a recovery file is a REGRESSI
// file under another name).
enum class TitrationFileKind { kRegressi, kSpreadsheet };

struct TitrationFile {
  TitrationFileKind kind = TitrationFileKind::kRegressi;
  std::string comment;              // CP437, as typed in the save dialogue
  std::vector<Measurement> points;  // in file order, at least one
};

// A file is at most this big: a full titration takes under 4 KB.
inline constexpr size_t kTitrationFileLimit = 1 << 20;
// No volume or pH beyond this in size: a mistyped value, not a titration.
inline constexpr double kValueLimit = 1e6;

struct TitrationFileParse {
  bool ok = false;
  TitrationFile file;
  std::string error;  // French, UTF-8, when !ok: why the file cannot be read
};

// Reads the bytes of a file vrz wrote: lines ended by CR LF (LF alone is
// taken too), none longer than 255 bytes, no NUL, the last one ended; the
// header of either layout, then one point per line, read with the
// program's own ParseReal, within kValueLimit in size.
TitrationFileParse ParseTitrationFile(std::string_view bytes);

// The CP437 text in UTF-8, for the terminal, the CSV and the SVG.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace vrz::courbe
