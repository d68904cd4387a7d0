#pragma once

#include <cstdint>
#include <span>

namespace vrz {

// The PC speaker as sound samples: a square wave at the asked frequency, and
// the bell as a short tone of its own that plays over it. Runs on the audio
// thread; only the frequency and the bell count come from the program.
class ToneGenerator {
 public:
  static constexpr int kBellHz = 800;
  static constexpr int kBellMs = 200;
  static constexpr int16_t kAmplitude = 6000;

  // `bellsHeard`: the bell count already played before this generator.
  ToneGenerator(int sampleRate, uint32_t bellsHeard)
      : sampleRate_(sampleRate), bellsHeard_(bellsHeard) {}

  // `toneHz` 0 is silence; `bellCount` counts every bell asked so far: a new
  // value starts the bell.
  void Fill(std::span<int16_t> samples, int toneHz, uint32_t bellCount);

  bool BellPlaying() const { return bellSamplesLeft_ > 0; }

 private:
  int16_t Next(int hz);

  int sampleRate_;
  uint32_t bellsHeard_;
  int bellSamplesLeft_ = 0;
  uint32_t phase_ = 0;  // one period is 2^32
};

}  // namespace vrz
