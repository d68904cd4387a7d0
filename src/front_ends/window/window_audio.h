#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <memory>

#include "front_ends/window/tone_generator.h"
#include "front_ends/window/window_mailbox.h"

namespace vrz {

// The PC speaker through the desktop's sound device. The device is opened
// only while something sounds (an idle one would wake its thread every few
// milliseconds) and closed after a while of silence. The window's thread
// alone calls it; the device's callback reads the speaker from the mailbox.
class WindowAudio {
 public:
  // `enabled` false: always silent (the terminal rings its own bell).
  WindowAudio(bool enabled, const WindowMailbox::Speaker& speaker)
      : enabled_(enabled), speaker_(speaker) {}
  ~WindowAudio() { Close(); }
  WindowAudio(const WindowAudio&) = delete;
  WindowAudio& operator=(const WindowAudio&) = delete;

  // The program started or stopped a tone, or rang the bell.
  void Update(int64_t nowMs);
  // When the device may next close for silence (steady clock), -1 for never.
  int64_t IdleDeadline() const { return idleAt_; }
  void RunIdleTimer(int64_t nowMs);
  void Close();

 private:
  bool Open(uint32_t bellsAlreadyHeard);
  static void Callback(void* userdata, Uint8* stream, int length);

  const bool enabled_;
  const WindowMailbox::Speaker& speaker_;
  SDL_AudioDeviceID device_ = 0;
  bool failed_ = false;  // no sound on this desktop: stay silent
  uint32_t bellsSeen_ = 0;
  int64_t lastBellMs_ = 0;
  int64_t idleAt_ = -1;
  std::unique_ptr<ToneGenerator> tone_;  // the callback's, while the device is open
};

}  // namespace vrz
