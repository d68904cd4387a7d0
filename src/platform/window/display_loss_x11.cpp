#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include "platform/window/display_loss.h"

namespace vrz {

namespace {

void (*lostHandler)() = nullptr;

int OnXIOError(Display*) {
  if (lostHandler != nullptr) lostHandler();
  return 0;  // not reached: the handler does not return
}

}  // namespace

void WatchDisplayLoss(SDL_Window* window, void (*onLost)()) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  // SDL loads Xlib itself; reach the copy it loaded rather than link another.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
  auto setHandler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  if (setHandler != nullptr) {
    lostHandler = onLost;
    setHandler(&OnXIOError);
  }
  dlclose(xlib);  // SDL keeps it loaded
#else
  (void)window;
  (void)onLost;
#endif
}

}  // namespace vrz
