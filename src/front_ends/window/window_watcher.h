#pragma once

#include <cstdint>
#include <string>

struct SDL_Surface;

namespace vrz {

// What the window shows after one of its presents.
struct WindowPresentation {
  uint64_t version = 0;  // video version shown
  bool graphics = false;
  bool blinkOn = true;
  int width = 0;  // window size in pixels
  int height = 0;
  int scale = 0;  // the integer scale chosen at opening
  // The changed parts reach the X server through shared memory.
  bool sharedPixels = false;
};

// Told on the window's thread what the window does, by whoever opens the
// window to watch it (the window's tests and benchmarks: the program
// watches nothing). Each call comes from the window's thread, which waits
// for nothing else meanwhile.
class WindowWatcher {
 public:
  virtual ~WindowWatcher() = default;
  virtual void OnPresent(const WindowPresentation& presentation) = 0;
  // The title the window has now (UTF-8).
  virtual void OnTitle(const std::string& title) = 0;
  // The answer to WindowHost::AskWatcher, once every event that came before
  // the question has been handled: the window's pixels as the window's
  // thread paints them (nullptr while it has none); valid during the call.
  virtual void OnAnswer(SDL_Surface* pixels) = 0;
  // The display went away: nothing more will come.
  virtual void OnDisplayLost() = 0;
};

}  // namespace vrz
