#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace vrz {

// The PC speaker through waveOut: the square waves of ToneGenerator, played
// by a thread of its own that sleeps in the system between two blocks of
// sound and while all is silent. No sound device: silence.
class WaveTone {
 public:
  WaveTone();
  ~WaveTone();
  WaveTone(const WaveTone&) = delete;
  WaveTone& operator=(const WaveTone&) = delete;

  void Start(int hz);
  void Stop();
  void Bell();

 private:
  void Wake();
  void Play();

  std::atomic<int> toneHz_{0};
  std::atomic<uint32_t> bells_{0};
  std::atomic<bool> ending_{false};
  HANDLE wake_ = nullptr;  // a change of tone, a block played, the end
  std::thread thread_;
};

}  // namespace vrz
