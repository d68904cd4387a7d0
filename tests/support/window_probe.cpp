/*
 * Lets a test thread wait for what the window presents and copy its pixels. The On... callbacks
 * store their news under the mutex and then notify, while the waiting methods sleep on the same
 * condition variable. A lost display ends each wait with false.
 */
#include "support/window_probe.h"

#include <SDL.h>

#include <chrono>
#include <utility>

namespace vrz::testing {

WindowProbe::Presented WindowProbe::LastPresented() const {
  std::lock_guard lock(mutex_);
  return presented_;
}

bool WindowProbe::WaitForPresent(const std::function<bool(const Presented&)>& done,
                                 int timeoutMs) const {
  std::unique_lock lock(mutex_);
  // The predicate runs with the mutex held, so `done` must not call back into this probe.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return done(presented_) || displayLost_; }) &&
         !displayLost_;
}

bool WindowProbe::CaptureWindow(WindowHost& host, Capture& capture, int timeoutMs) {
  // The request takes its number before the watcher is asked, so an older answer cannot satisfy
  // it. The lock is released before asking because OnAnswer takes it.
  uint64_t serial;
  {
    std::lock_guard lock(mutex_);
    serial = ++answersAsked_;
  }
  host.AskWatcher();
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return answersDone_ >= serial || displayLost_; }) ||
      displayLost_ || capture_.width == 0) {
    return false;
  }
  capture = capture_;
  return true;
}

void WindowProbe::OnPresent(const WindowPresentation& presentation) {
  {
    std::lock_guard lock(mutex_);
    // Assigns the base part alone, so the count and title survive.
    static_cast<WindowPresentation&>(presented_) = presentation;
    ++presented_.count;
  }
  changed_.notify_all();
}

void WindowProbe::OnTitle(const std::string& title) {
  {
    std::lock_guard lock(mutex_);
    presented_.title = title;
  }
  changed_.notify_all();
}

void WindowProbe::OnAnswer(SDL_Surface* pixels) {
  // A null or unlockable surface leaves the width at 0, which CaptureWindow reports as failure.
  Capture taken;
  SDL_Surface* surface = pixels;
  if (surface != nullptr && (!SDL_MUSTLOCK(surface) || SDL_LockSurface(surface) == 0)) {
    taken.width = surface->w;
    taken.height = surface->h;
    taken.pixels.resize(static_cast<size_t>(taken.width) * static_cast<size_t>(taken.height));
    SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                      surface->pitch, SDL_PIXELFORMAT_RGB888, taken.pixels.data(),
                      surface->w * 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }
  {
    std::lock_guard lock(mutex_);
    capture_ = std::move(taken);
    // One answer settles every request numbered so far.
    answersDone_ = answersAsked_;
  }
  changed_.notify_all();
}

void WindowProbe::OnDisplayLost() {
  {
    std::lock_guard lock(mutex_);
    displayLost_ = true;
  }
  changed_.notify_all();
}

}  // namespace vrz::testing
