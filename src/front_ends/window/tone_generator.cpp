/*
 * Makes the samples block by block, carrying phase and remaining bell time over from one Fill to
 * the next, so waves run on unbroken across blocks.
 */
#include "front_ends/window/tone_generator.h"

namespace vrz {

int16_t ToneGenerator::Next(int hz) {
  const int16_t sample = phase_ < 0x80000000u ? kAmplitude : static_cast<int16_t>(-kAmplitude);
  // The 32-bit wrap starts the next period: 800 Hz at 48000 samples a second wraps every 60
  // samples.
  phase_ += static_cast<uint32_t>((static_cast<uint64_t>(hz) << 32) / static_cast<uint64_t>(sampleRate_));
  return sample;
}

void ToneGenerator::Fill(std::span<int16_t> samples, int toneHz, uint32_t bellCount) {
  if (bellCount != bellsHeard_) {
    bellsHeard_ = bellCount;
    bellSamplesLeft_ = sampleRate_ * kBellMs / 1000;
  }
  // Above half the sample rate a square wave only aliases: keep it quiet.
  if (toneHz < 0 || toneHz >= sampleRate_ / 2) toneHz = 0;
  for (int16_t& sample : samples) {
    if (bellSamplesLeft_ > 0) {
      --bellSamplesLeft_;
      sample = Next(kBellHz);
    } else if (toneHz > 0) {
      sample = Next(toneHz);
    } else {
      // A tone after silence starts at the beginning of its high half.
      phase_ = 0;
      sample = 0;
    }
  }
}

}  // namespace vrz
