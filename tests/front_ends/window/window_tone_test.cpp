/*
 * Checks generated sound as raw samples, without an audio device: a ToneGenerator fills buffer
 * after buffer, and its pitch is judged by counting rising edges. The generator keeps its state
 * between buffers, so the order of the Play calls in a test matters.
 */
#include "front_ends/window/tone_generator.h"

#include <gtest/gtest.h>

#include <vector>

namespace vrz {
namespace {

constexpr int kRate = 48000;

// Rising edges per second: the square wave's frequency.
int RisingEdges(const std::vector<int16_t>& samples, size_t from, size_t to) {
  int edges = 0;
  for (size_t i = from + 1; i < to; ++i) {
    // Silent samples are 0 and fail both comparisons, so only a direct swing from negative to
    // positive counts.
    if (samples[i - 1] < 0 && samples[i] > 0) ++edges;
  }
  return edges;
}

// The bells argument is the running total rung so far, not how many to ring now: going from 3 to 4
// rings one.
std::vector<int16_t> Play(ToneGenerator& tone, int ms, int hz, uint32_t bells) {
  std::vector<int16_t> samples(static_cast<size_t>(kRate) * ms / 1000);
  // In buffers of the size an audio device asks for, so that state carries over.
  for (size_t at = 0; at < samples.size(); at += 1024) {
    // The last buffer may be shorter: 50 ms is 2400 samples, filled as 1024, 1024 and 352.
    const size_t n = std::min<size_t>(1024, samples.size() - at);
    tone.Fill(std::span<int16_t>(samples.data() + at, n), hz, bells);
  }
  return samples;
}

TEST(ToneGenerator, SquareWaveAtTheAskedFrequency) {
  for (int hz : {19, 440, 1000, 3517}) {
    ToneGenerator tone(kRate, 0);
    const std::vector<int16_t> second = Play(tone, 1000, hz, 0);
    EXPECT_NEAR(RisingEdges(second, 0, second.size()), hz, 1) << hz << " Hz";
    for (int16_t sample : second) {
      ASSERT_TRUE(sample == ToneGenerator::kAmplitude || sample == -ToneGenerator::kAmplitude);
    }
  }
}

TEST(ToneGenerator, SilenceWithoutToneAndAboveWhatTheRateCanCarry) {
  // Half the rate, 24000 Hz, must already be silent, as must zero and a negative frequency.
  for (int hz : {0, kRate / 2, 100000, -5}) {
    ToneGenerator tone(kRate, 0);
    const std::vector<int16_t> samples = Play(tone, 100, hz, 0);
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), static_cast<long>(samples.size()))
        << hz;
  }
}

TEST(ToneGenerator, BellIsAShortToneThenTheToneResumes) {
  ToneGenerator tone(kRate, 3);  // three bells were rung before this device opened
  std::vector<int16_t> quiet = Play(tone, 50, 0, 3);
  EXPECT_EQ(std::count(quiet.begin(), quiet.end(), 0), static_cast<long>(quiet.size()));

  const std::vector<int16_t> samples = Play(tone, 1000, 440, 4);  // one new bell
  const size_t bellEnd = static_cast<size_t>(kRate) * ToneGenerator::kBellMs / 1000;
  EXPECT_NEAR(RisingEdges(samples, 0, bellEnd), ToneGenerator::kBellHz * ToneGenerator::kBellMs / 1000, 1);
  // The bell takes the place of the tone, so 440 Hz sounds only for what is left of the second.
  EXPECT_NEAR(RisingEdges(samples, bellEnd, samples.size()), 440 * (1000 - ToneGenerator::kBellMs) / 1000, 1);
  EXPECT_FALSE(tone.BellPlaying());

  // The same count again rings nothing more.
  const std::vector<int16_t> after = Play(tone, 100, 0, 4);
  EXPECT_EQ(std::count(after.begin(), after.end(), 0), static_cast<long>(after.size()));
}

}  // namespace
}  // namespace vrz
