#include "front_ends/window/x11_desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <bit>
#include <utility>
#include <string>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif

namespace vrz {

void ReleaseDesktopBus() {
  void* bus = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_NOLOAD);
  if (bus == nullptr) return;  // SDL never loaded it
  if (auto shutdown = reinterpret_cast<void (*)()>(dlsym(bus, "dbus_shutdown"))) shutdown();
  dlclose(bus);
}

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

void (*lostHandler)() = nullptr;

// The window's X id, and whether the server said it no longer exists. Only
// the window's thread talks to X, so errors come to it alone; the flag is
// atomic for form's sake.
std::atomic<unsigned long> watchedWindow{0};
std::atomic<bool> windowDestroyed{false};
Display* watchedDisplay = nullptr;

// A failed request leaves the program's own state whole: it is dropped
// rather than ending the process as Xlib would. No Xlib call may run here.
int OnXError(Display*, XErrorEvent* error) {
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
      error->resourceid != 0 && error->resourceid == watchedWindow.load()) {
    windowDestroyed = true;
  }
  return 0;
}

int OnXIOError(Display*) {
  if (lostHandler != nullptr) lostHandler();
  return 0;  // not reached: the handler does not return
}

Display* XDisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  return info.info.x11.display;
}

// SDL loads Xlib itself; reach the copy it loaded rather than link another.
template <typename Function>
Function XlibFunction(const char* name) {
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return nullptr;
  auto function = reinterpret_cast<Function>(dlsym(xlib, name));
  dlclose(xlib);  // SDL keeps it loaded
  return function;
}

}  // namespace

void WatchDisplayLoss(SDL_Window* window, void (*onLost)()) {
  if (XDisplayOf(window) == nullptr) return;
  auto setHandler = XlibFunction<XIOErrorHandler (*)(XIOErrorHandler)>("XSetIOErrorHandler");
  if (setHandler == nullptr) return;
  lostHandler = onLost;
  setHandler(&OnXIOError);
}

void WatchWindowDestruction(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  auto setHandler = XlibFunction<XErrorHandler (*)(XErrorHandler)>("XSetErrorHandler");
  if (setHandler == nullptr) return;
  watchedWindow = info.info.x11.window;
  watchedDisplay = info.info.x11.display;
  windowDestroyed = false;
  setHandler(&OnXError);
  // The X events themselves, to hear of the destruction even when the window
  // sends nothing that could fail (a still graph).
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void NoteDesktopEvent(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == watchedWindow.load()) {
    windowDestroyed = true;
  }
}

bool WindowDestroyed() { return windowDestroyed.load(); }

void SettleDesktopErrors() {
  if (watchedDisplay == nullptr) return;
  if (auto sync = XlibFunction<int (*)(Display*, Bool)>("XSync")) sync(watchedDisplay, False);
  watchedDisplay = nullptr;
  watchedWindow = 0;
}

bool ReadLockStates(SDL_Window* window, uint16_t& mod) {
  Display* display = XDisplayOf(window);
  if (display == nullptr) return false;
  auto queryPointer = XlibFunction<Bool (*)(Display*, Window, Window*, Window*, int*, int*, int*,
                                            int*, unsigned int*)>("XQueryPointer");
  auto modifierMapping = XlibFunction<XModifierKeymap* (*)(Display*)>("XGetModifierMapping");
  auto freeModifierMap = XlibFunction<int (*)(XModifierKeymap*)>("XFreeModifiermap");
  auto keysymToKeycode = XlibFunction<KeyCode (*)(Display*, KeySym)>("XKeysymToKeycode");
  if (queryPointer == nullptr || modifierMapping == nullptr || freeModifierMap == nullptr ||
      keysymToKeycode == nullptr) {
    return false;
  }
  // Num Lock is whichever modifier its key is mapped to (usually Mod2).
  unsigned int numMask = 0;
  const KeyCode numLockKey = keysymToKeycode(display, XK_Num_Lock);
  if (XModifierKeymap* map = modifierMapping(display); map != nullptr) {
    for (int modifier = 0; modifier < 8; ++modifier) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        if (numLockKey != 0 && map->modifiermap[modifier * map->max_keypermod + k] == numLockKey) {
          numMask = 1u << modifier;
        }
      }
    }
    freeModifierMap(map);
  }
  Window root, child;
  int rootX, rootY, x, y;
  unsigned int state = 0;
  if (!queryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                    &state)) {
    return false;
  }
  mod = static_cast<uint16_t>(((state & LockMask) != 0 ? KMOD_CAPS : 0) |
                              ((state & numMask) != 0 ? KMOD_NUM : 0));
  return true;
}

int DisplayConnectionFd(SDL_Window* window) {
  Display* display = XDisplayOf(window);
  return display != nullptr ? ConnectionNumber(display) : -1;
}

bool SetDesktopTitle(SDL_Window* window, const std::string& utf8) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  Display* display = info.info.x11.display;
  auto internAtom = XlibFunction<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
  auto changeProperty = XlibFunction<int (*)(Display*, Window, Atom, Atom, int, int,
                                             const unsigned char*, int)>("XChangeProperty");
  auto sync = XlibFunction<int (*)(Display*, Bool)>("XSync");
  if (internAtom == nullptr || changeProperty == nullptr || sync == nullptr) return false;
  const Atom utf8String = internAtom(display, "UTF8_STRING", False);
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const int length = static_cast<int>(utf8.size());
  for (const Atom name : {internAtom(display, "_NET_WM_NAME", False), Atom{XA_WM_NAME}}) {
    changeProperty(display, info.info.x11.window, name, utf8String, 8, PropModeReplace, bytes,
                   length);
  }
  sync(display, False);
  return true;
}

struct DesktopPixels::Xlib {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  XImage image{};
  int (*putImage)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned) = nullptr;
  int (*flush)(Display*) = nullptr;
  int (*eventsQueued)(Display*, int) = nullptr;
  int (*freeGc)(Display*, GC) = nullptr;
  Status (*initImage)(XImage*) = nullptr;
};

std::unique_ptr<DesktopPixels> DesktopPixels::For(SDL_Window* window, SDL_Surface* surface) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (surface == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  auto xlib = std::make_unique<Xlib>();
  xlib->display = info.info.x11.display;
  xlib->window = info.info.x11.window;
  auto getAttributes =
      XlibFunction<Status (*)(Display*, Window, XWindowAttributes*)>("XGetWindowAttributes");
  auto createGc = XlibFunction<GC (*)(Display*, Drawable, unsigned long, XGCValues*)>("XCreateGC");
  xlib->putImage = XlibFunction<decltype(xlib->putImage)>("XPutImage");
  xlib->flush = XlibFunction<decltype(xlib->flush)>("XFlush");
  xlib->eventsQueued = XlibFunction<decltype(xlib->eventsQueued)>("XEventsQueued");
  xlib->freeGc = XlibFunction<decltype(xlib->freeGc)>("XFreeGC");
  xlib->initImage = XlibFunction<decltype(xlib->initImage)>("XInitImage");
  if (getAttributes == nullptr || createGc == nullptr || xlib->putImage == nullptr ||
      xlib->flush == nullptr || xlib->eventsQueued == nullptr || xlib->freeGc == nullptr ||
      xlib->initImage == nullptr) {
    return nullptr;
  }
  XWindowAttributes attributes{};
  if (getAttributes(xlib->display, xlib->window, &attributes) == 0 ||
      attributes.visual == nullptr) {
    return nullptr;
  }
  // Only 32-bit pixels in the window's own colour layout, little-endian as
  // this machine keeps them: X then takes SDL's rows as they are.
  const SDL_PixelFormat* format = surface->format;
  if (std::endian::native != std::endian::little || format->BytesPerPixel != 4 ||
      (attributes.depth != 24 && attributes.depth != 32) ||
      format->Rmask != attributes.visual->red_mask ||
      format->Gmask != attributes.visual->green_mask ||
      format->Bmask != attributes.visual->blue_mask) {
    return nullptr;
  }
  XImage& image = xlib->image;
  image.format = ZPixmap;
  image.byte_order = LSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = LSBFirst;
  image.bitmap_pad = 32;
  image.depth = attributes.depth;
  image.bits_per_pixel = 32;
  image.red_mask = attributes.visual->red_mask;
  image.green_mask = attributes.visual->green_mask;
  image.blue_mask = attributes.visual->blue_mask;
  image.width = surface->w;
  image.height = surface->h;
  image.bytes_per_line = surface->pitch;
  image.data = static_cast<char*>(surface->pixels);
  if (xlib->initImage(&image) == 0) return nullptr;
  xlib->gc = createGc(xlib->display, xlib->window, 0, nullptr);
  if (xlib->gc == nullptr) return nullptr;
  return std::unique_ptr<DesktopPixels>(new DesktopPixels(std::move(xlib)));
}

DesktopPixels::DesktopPixels(std::unique_ptr<Xlib> xlib) : xlib_(std::move(xlib)) {}

DesktopPixels::~DesktopPixels() { xlib_->freeGc(xlib_->display, xlib_->gc); }

bool DesktopPixels::Put(SDL_Surface* surface, const SDL_Rect* rects, int count) {
  XImage& image = xlib_->image;
  if (image.data != surface->pixels || image.width != surface->w || image.height != surface->h ||
      image.bytes_per_line != surface->pitch) {
    image.width = surface->w;
    image.height = surface->h;
    image.bytes_per_line = surface->pitch;
    image.data = static_cast<char*>(surface->pixels);
    xlib_->initImage(&image);
  }
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& r = rects[i];
    if (r.w <= 0 || r.h <= 0) continue;
    xlib_->putImage(xlib_->display, xlib_->window, xlib_->gc, &image, r.x, r.y, r.x, r.y,
                    static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
  }
  // The flush also reads what the connection holds into the queue.
  xlib_->flush(xlib_->display);
  return xlib_->eventsQueued(xlib_->display, QueuedAlready) > 0;
}

#else

struct DesktopPixels::Xlib {};
DesktopPixels::DesktopPixels(std::unique_ptr<Xlib> xlib) : xlib_(std::move(xlib)) {}
std::unique_ptr<DesktopPixels> DesktopPixels::For(SDL_Window*, SDL_Surface*) { return nullptr; }
DesktopPixels::~DesktopPixels() = default;
bool DesktopPixels::Put(SDL_Surface*, const SDL_Rect*, int) { return true; }

void WatchDisplayLoss(SDL_Window*, void (*)()) {}
void WatchWindowDestruction(SDL_Window*) {}
void NoteDesktopEvent(const SDL_Event&) {}
bool WindowDestroyed() { return false; }
void SettleDesktopErrors() {}
bool ReadLockStates(SDL_Window*, uint16_t&) { return false; }
int DisplayConnectionFd(SDL_Window*) { return -1; }
bool SetDesktopTitle(SDL_Window*, const std::string&) { return false; }

#endif

}  // namespace vrz
