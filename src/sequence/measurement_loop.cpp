#include <cmath>
#include <string>

#include "data/number_text.h"
#include "entry/keyboard_layer.h"
#include "sequence/measurement_loop.h"
#include "sequence/program.h"
#include "serial/meter_dialogue.h"

namespace vrz {

namespace {

constexpr const char* kEraser = "\xDB\xDB\xDB\xDB\xDB";
constexpr const char* kWideEraser =
    "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB";
constexpr Real kEndMarker = 1000;
constexpr uint8_t kEnter = 13;

// Far enough off the screen that the cross shows nothing, near enough that
// PlotX +- 2 stays a 16-bit coordinate.
constexpr double kPlotLimit = 30000;

}  // namespace

bool IsValidVolume(std::string_view text) {
  if (text.empty() || text.front() == '.') return false;
  int points = 0;
  for (char c : text) {
    if (c == '.') {
      if (++points > 1) return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

int16_t PlotCoordinate(int origin, int direction, Real value) {
  // origin + direction * round(20 * value), halves away from zero, clipped
  // to where the cross can no longer show; NaN counts as far off.
  const double scaled = std::round(20.0 * value);
  double position = origin + direction * scaled;
  if (!(position > -kPlotLimit)) position = -kPlotLimit;
  if (position > kPlotLimit) position = kPlotLimit;
  return static_cast<int16_t>(position);
}

void RunMeasurementLoop(Console& console, GraphSurface& graph, UartBus& serial,
                        PortDescriptions* ports, LinkNotice* notice, TitrationBackup& backup,
                        RunState& run) {
  MeterReadings readings(serial, run.PortName, ports, notice);
  int16_t entryIndex = 1;
  for (;;) {
    // The entry markers, over the first five cells of the last entry.
    graph.UseColour(0);
    graph.DrawText(48, 356, kEraser);
    graph.DrawText(48, 354, kEraser);
    graph.UseColour(15);
    graph.DrawText(48, 366, "\x7F");
    graph.UseColour(14);
    graph.DrawText(48, 356, "_");

    console.MoveCursor(7, 23);
    const std::string volumeText = console.ReadLine();
    if (!IsValidVolume(volumeText)) continue;
    const Real enteredVolume = ParseReal(volumeText).value;
    Measurement& entry = run.MeasurementTable[entryIndex];
    entry.volume = enteredVolume;
    const bool end = enteredVolume == kEndMarker;
    if (end) run.MeasurementCount = static_cast<int16_t>(entryIndex - 1);
    FlushKeyboard(console);
    if (end) return;

    Real currentPh = 0;
    // After the line was lost and back: no key counts until a reading from
    // the line as it is now has been shown.
    bool unseenLine = false;
    for (;;) {
      unseenLine = readings.Exchange() || unseenLine;
      // A reply whose number text does not convert is no reading: nothing
      // shown, nothing kept, no Enter taken on it.
      const RealParse reading = ParseReal(ReadingText(MeterReply));
      const bool readable = reading.position == 0;
      readings.Taken(readable);
      if (readable) {
        currentPh = reading.value;
        entry.ph = currentPh;
      }
      graph.UseTextSize(1);
      graph.DrawText(300, 400, "Valider la mesure quand pH stable");
      graph.UseTextSize(2);
      graph.UseColour(0);
      graph.DrawText(390, 356, kEraser);
      graph.DrawText(390, 354, kEraser);
      graph.UseColour(11);
      if (readable) graph.DrawText(390, 356, FormatFixed(currentPh, 2, 2));
      if (unseenLine) {
        // Typed while the line was lost, or before this reading showed.
        FlushKeyboard(console);
        unseenLine = !readable;
        continue;
      }
      if (console.KeyPending()) {
        const uint8_t key = console.ReadKey();
        FlushKeyboard(console);
        if (key == kEnter && readable) break;
      }
    }

    graph.UseColour(0);
    graph.UseTextSize(2);
    graph.DrawText(300, 400, kWideEraser);
    graph.DrawText(390, 356, kEraser);
    graph.DrawText(390, 354, kEraser);
    graph.UseColour(14);
    graph.UseTextSize(1);

    const int16_t plotX = PlotCoordinate(20, 1, enteredVolume);
    const int16_t plotY = PlotCoordinate(280, -1, currentPh);
    graph.DrawLine(static_cast<int16_t>(plotX - 2), plotY, static_cast<int16_t>(plotX + 2), plotY);
    graph.DrawLine(plotX, static_cast<int16_t>(plotY - 2), plotX, static_cast<int16_t>(plotY + 2));
    backup.Keep(run.MeasurementTable, entryIndex);

    // The table is full: the acquisition ends as if the end marker had been
    // typed (the keys were discarded after the Enter that confirmed it).
    if (++entryIndex > MeasurementTable::kCapacity) {
      run.MeasurementCount = MeasurementTable::kCapacity;
      return;
    }
  }
}

}  // namespace vrz
