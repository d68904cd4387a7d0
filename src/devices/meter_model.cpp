/*
 * Simulates a pH meter on a serial line: bytes gather into a command until CR, and a reading comes
 * from a fixed list or from a computed titration curve. A new volume starts an exponential drift
 * from the pH shown at that moment to the curve's value. Time is passed in by the caller and the
 * noise comes from a seeded generator, so a run can be repeated.
 */
#include "devices/meter_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vrz {
namespace {
constexpr size_t kCommandCapacity = 64;
constexpr double kAcidMl = 10;
constexpr double kConcentration = 0.1;  // mol/L, acid and base alike
constexpr double kWaterProduct = 1e-14;
}  // namespace

MeterModel::MeterModel(MeterSettings settings)
    : settings_(std::move(settings)),
      startPh_(TitrationPh(0)),
      targetPh_(startPh_),
      random_(settings_.seed) {}

double MeterModel::TitrationPh(double baseMl) {
  if (!(baseMl >= 0)) baseMl = 0;
  // Excess of H+ over OH- (mol/L), then [H+] from [H+] - Kw/[H+] = excess.
  const double excess = kConcentration * (kAcidMl - baseMl) / (kAcidMl + baseMl);
  // Positive root of h² - excess·h - Kw = 0. At 10 ml the excess is 0, so h is 1e-7 and the pH 7;
  // at 0 ml it is 0.1, giving pH 1.
  const double hydrogen = (excess + std::sqrt(excess * excess + 4 * kWaterProduct)) / 2;
  return -std::log10(hydrogen);
}

double MeterModel::PhToMillivolts(double ph) { return (7.0 - ph) * 59.16; }

void MeterModel::SetVolume(double ml, int64_t nowMs) {
  // Comes first because it reads the old target and time: a volume set in mid-drift goes on from
  // the pH then shown.
  startPh_ = SettledPh(nowMs);
  targetPh_ = TitrationPh(ml);
  volume_ = ml;
  changedAtMs_ = nowMs;
}

void MeterModel::ObserveLine(std::string_view line, int64_t nowMs) {
  if (line.empty() || line.size() > 16) return;
  for (char c : line) {
    if ((c < '0' || c > '9') && c != '.') return;
  }
  const double ml = std::strtod(std::string(line).c_str(), nullptr);
  if (ml >= 0 && ml < 1000) SetVolume(ml, nowMs);
}

double MeterModel::SettledPh(int64_t nowMs) const {
  // Most of the way within settleMs: five time constants.
  const double elapsed = static_cast<double>(nowMs - changedAtMs_);
  const double tau = settings_.settleMs > 0 ? settings_.settleMs / 5.0 : 0;
  // With settleMs 2000, tau is 400 ms: e^-5 (0.7 %) of the gap is left at 2000 ms, and from 4000
  // ms the target is returned exactly.
  if (tau <= 0 || elapsed >= 10 * tau) return targetPh_;
  return targetPh_ + (startPh_ - targetPh_) * std::exp(-elapsed / tau);
}

std::string MeterModel::Reading(int64_t nowMs) {
  double value;
  if (!settings_.readings.empty()) {
    value = settings_.readings[nextReading_];
    // The list 4, 5 gives 4, 5, 4 when cycling and 4, 5, 5 otherwise; noise and the millivolt
    // conversion do not touch it.
    if (nextReading_ + 1 < settings_.readings.size()) {
      ++nextReading_;
    } else if (settings_.cycleReadings) {
      nextReading_ = 0;
    }
  } else {
    std::uniform_real_distribution<double> noise(-settings_.noise, settings_.noise);
    value = SettledPh(nowMs) + (settings_.noise > 0 ? noise(random_) : 0);
    if (settings_.millivoltMode) value = PhToMillivolts(value);
  }
  char text[48];
  if (settings_.millivoltMode) {
    std::snprintf(text, sizeof text, "=RD %.1f mV\r", value);
  } else {
    std::snprintf(text, sizeof text, "=RD %.2f pH\r", value);
  }
  return text;
}

std::string MeterModel::Answer(std::string_view command, int64_t nowMs) {
  if (command == "?TY") return "=TY TACUSSEL PHM210\r";
  if (command == "?ST") return settings_.millivoltMode ? "=ST mV\r" : "=ST pH\r";
  if (command.substr(0, 3) == "?RD") return Reading(nowMs);
  return "=ER\r";
}

std::string MeterModel::Receive(uint8_t byte, int64_t nowMs) {
  if (byte == '\n' || byte == 0) return {};
  if (byte != '\r') {
    if (command_.size() < kCommandCapacity) command_.push_back(static_cast<char>(byte));
    return {};
  }
  std::string command;
  // Emptied before the silent check, so an unanswered command does not run into the next one.
  command.swap(command_);
  if (settings_.silent) return {};
  return Answer(command, nowMs);
}

}  // namespace vrz
