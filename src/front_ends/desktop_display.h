#pragma once

namespace vrz {

// The desktop displays the environment names, as the composition root read
// them: a window opens on one of those, or on the driver named for SDL, and
// never anywhere else (SDL's off-screen driver, a console taken over).
struct DesktopDisplay {
  // SDL_VIDEODRIVER is set: SDL tries that driver alone (the tests' dummy).
  bool driverNamed = false;
  // DISPLAY and WAYLAND_DISPLAY, each set and not empty.
  bool x = false;
  bool wayland = false;

  bool operator==(const DesktopDisplay&) const = default;
};

}  // namespace vrz
