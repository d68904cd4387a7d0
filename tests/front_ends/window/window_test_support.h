#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pc/machine.h"
#include "front_ends/window/window_front_end.h"
#include "main/settings.h"
#include "support/window_probe.h"

namespace vrz::testing {

// A PC whose front end is the desktop window, with what the window tests
// need to reach it: its host, SDL events posted as if the user had acted,
// and the probe that watches what the window shows.
class WindowMachine {
 public:
  WindowMachine()
      : machine([this](Video& video, KeyboardData& keyboard) -> std::unique_ptr<FrontEnd> {
          std::unique_ptr<WindowFrontEnd> made =
              MakeWindowFrontEnd(video, keyboard,
                                 WindowHost::Options{.display = SettingsFromEnvironment().desktop,
                                                     .watcher = &probe});
          frontEnd = made.get();
          return made;
        }) {}

  bool Opened() const { return frontEnd != nullptr; }
  WindowHost& host() { return frontEnd->host(); }

  // Shows the latest screen and waits until the window has presented it.
  bool ShowNow(int timeoutMs = 5000) {
    machine.frontEnd->Flush();
    const uint64_t version = machine.video.version;
    return probe.WaitForPresent(
        [&](const WindowProbe::Presented& p) { return p.version == version; }, timeoutMs);
  }
  // The window's pixels now.
  bool CaptureWindow(WindowProbe::Capture& capture, int timeoutMs) {
    return probe.CaptureWindow(host(), capture, timeoutMs);
  }

  // Every event posted so far has been through the window's thread: its
  // answer to a capture comes after them.
  void Settle() {
    WindowProbe::Capture ignored;
    CaptureWindow(ignored, 5000);
  }

  static void PostKey(SDL_Keycode sym, uint16_t mod = KMOD_NONE, bool down = true,
                      SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN, bool repeat = false) {
    SDL_Event event;
    SDL_zero(event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
  }

  static void PostText(const char* utf8) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_TEXTINPUT;
    const size_t length = std::min(std::strlen(utf8), sizeof event.text.text - 1);
    std::memcpy(event.text.text, utf8, length);
    event.text.text[length] = '\0';
    SDL_PushEvent(&event);
  }

  static void PostWindowEvent(SDL_WindowEventID what) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(what);
    SDL_PushEvent(&event);
  }

  WindowProbe probe;  // before the machine: the window is told until its end
  WindowFrontEnd* frontEnd = nullptr;
  Machine machine;
};

// With no session bus (a test machine), libdbus tries to start one through
// the X display when SDL sets up input methods, and leaks on the way out; a
// desktop always has one. Tell it there is none.
inline void NoDesktopBus() { setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0); }

// Runs SDL on its dummy drivers for the test's lifetime.
class DummySdl {
 public:
  DummySdl() {
    NoDesktopBus();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  ~DummySdl() {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }
};

}  // namespace vrz::testing
