#pragma once

#include <chrono>
#include <cstdint>

namespace vrz {

// Milliseconds on the machine's monotonic clock, which is never set back:
// the one clock of every front end's NowMs and of the window's frame and
// blink timers (the scripted keyboard of the tests keeps a virtual one).
inline int64_t MonotonicNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace vrz
