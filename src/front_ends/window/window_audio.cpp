/*
 * Opens the sound device on demand and closes it after silence. Update reacts to changes in the
 * shared speaker state and sets the idle deadline; RunIdleTimer, called once that has passed,
 * closes the device or waits longer. The callback runs on SDL's audio thread and reads the
 * speaker's atomics itself.
 */
#include "front_ends/window/window_audio.h"

#include <SDL.h>

#include <span>

namespace vrz {

namespace {
constexpr int64_t kAudioIdleMs = 3000;  // the sound device closes after this much silence
}  // namespace

void WindowAudio::Callback(void* userdata, Uint8* stream, int length) {
  auto* audio = static_cast<WindowAudio*>(userdata);
  audio->tone_->Fill(std::span<int16_t>(reinterpret_cast<int16_t*>(stream),
                                        static_cast<size_t>(length) / sizeof(int16_t)),
                     audio->speaker_.toneHz.load(), audio->speaker_.bellCount.load());
}

bool WindowAudio::Open(uint32_t bellsAlreadyHeard) {
  if (device_ != 0) return true;
  // One failure is final: later sounds do not try the device again.
  if (failed_ || !enabled_) return false;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failed_ = true;
    return false;
  }
  SDL_AudioSpec wanted;
  SDL_zero(wanted);
  wanted.freq = 48000;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  wanted.callback = &Callback;
  wanted.userdata = this;
  SDL_AudioSpec obtained;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    failed_ = true;
    return false;
  }
  // SDL opens devices paused, so the callback cannot run before the generator exists; Update
  // unpauses only after this. The obtained rate may differ from the wanted one.
  tone_ = std::make_unique<ToneGenerator>(obtained.freq, bellsAlreadyHeard);
  return true;
}

void WindowAudio::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for the callback to finish
  device_ = 0;
  tone_.reset();
}

void WindowAudio::Update(int64_t nowMs) {
  const bool toneOn = speaker_.toneHz.load() > 0;
  const uint32_t bells = speaker_.bellCount.load();
  // The count before this update: if the first bell opens the device, the generator starts at 0,
  // sees 1 and rings.
  const uint32_t heard = bellsSeen_;
  const bool newBell = bells != bellsSeen_;
  bellsSeen_ = bells;
  if (newBell) lastBellMs_ = nowMs;
  if (toneOn || newBell) {
    if (!Open(heard)) return;
    SDL_PauseAudioDevice(device_, 0);
  }
  if (device_ != 0) idleAt_ = nowMs + kAudioIdleMs;
}

void WindowAudio::RunIdleTimer(int64_t nowMs) {
  if (idleAt_ < 0 || nowMs < idleAt_) return;
  // A tone still on leaves no deadline; the Update at its stop sets a new one.
  idleAt_ = -1;
  if (speaker_.toneHz.load() != 0) {
    // Still sounding: looked at again when it stops.
  } else if (nowMs - lastBellMs_ >= ToneGenerator::kBellMs) {
    Close();
  } else {
    idleAt_ = nowMs + kAudioIdleMs;
  }
}

}  // namespace vrz
