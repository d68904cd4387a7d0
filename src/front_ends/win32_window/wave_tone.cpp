#include "front_ends/win32_window/wave_tone.h"

#include <mmsystem.h>

#include <array>
#include <span>
#include <vector>

#include "front_ends/window/tone_generator.h"

namespace vrz {
namespace {

constexpr int kSampleRate = 22050;
constexpr size_t kBlockSamples = kSampleRate / 50;  // 20 ms a block
constexpr size_t kBlocks = 3;

}  // namespace

WaveTone::WaveTone() : wake_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

void WaveTone::Wake() {
  // The sound device is opened at the first sound only: most runs play none.
  if (!thread_.joinable() && wake_ != nullptr) thread_ = std::thread([this] { Play(); });
  ::SetEvent(wake_);
}

WaveTone::~WaveTone() {
  ending_ = true;
  if (wake_ != nullptr) ::SetEvent(wake_);
  if (thread_.joinable()) thread_.join();
  if (wake_ != nullptr) ::CloseHandle(wake_);
}

void WaveTone::Start(int hz) {
  toneHz_ = hz;
  Wake();
}

void WaveTone::Stop() {
  toneHz_ = 0;
  if (thread_.joinable()) ::SetEvent(wake_);
}

void WaveTone::Bell() {
  ++bells_;
  Wake();
}

void WaveTone::Play() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kSampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kSampleRate * 2;
  HWAVEOUT device = nullptr;
  // Each block played sets `wake_`: the thread refills it then.
  if (waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(wake_), 0,
                  CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    return;  // no sound device: the program goes on in silence
  }
  std::array<std::vector<int16_t>, kBlocks> samples;
  std::array<WAVEHDR, kBlocks> headers{};
  for (size_t i = 0; i < kBlocks; ++i) {
    samples[i].resize(kBlockSamples);
    headers[i].lpData = reinterpret_cast<LPSTR>(samples[i].data());
    headers[i].dwBufferLength = static_cast<DWORD>(kBlockSamples * sizeof(int16_t));
    waveOutPrepareHeader(device, &headers[i], sizeof headers[i]);
    headers[i].dwFlags |= WHDR_DONE;  // free to fill
  }
  // From the first bell on: the one that may have started this thread too.
  uint32_t bellsFilled = 0;
  ToneGenerator generator(kSampleRate, bellsFilled);
  while (!ending_) {
    for (size_t i = 0; i < kBlocks; ++i) {
      if ((headers[i].dwFlags & WHDR_DONE) == 0) continue;  // still playing
      const int hz = toneHz_.load();
      const uint32_t bells = bells_.load();
      // Silence: nothing queued until the program asks for a sound.
      if (hz == 0 && !generator.BellPlaying() && bells == bellsFilled) break;
      generator.Fill(std::span<int16_t>(samples[i]), hz, bells);
      bellsFilled = bells;
      headers[i].dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
      waveOutWrite(device, &headers[i], sizeof headers[i]);
    }
    ::WaitForSingleObject(wake_, INFINITE);
  }
  waveOutReset(device);
  for (WAVEHDR& header : headers) waveOutUnprepareHeader(device, &header, sizeof header);
  waveOutClose(device);
}

}  // namespace vrz
