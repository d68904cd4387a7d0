#include "front_ends/window/x11_desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <utility>
#include <string>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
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
pid_t watchingProcess = 0;  // the process whose window's thread parks

// The window's X id, and whether the server said it no longer exists. Only
// the window's thread talks to X, so errors come to it alone; the flag is
// atomic for form's sake.
std::atomic<unsigned long> watchedWindow{0};
std::atomic<bool> windowDestroyed{false};
Display* watchedDisplay = nullptr;
// The shared-memory extension's requests, and whether one of them failed
// (a server on another machine cannot attach the program's memory).
std::atomic<int> sharedMemoryOpcode{-1};
std::atomic<bool> sharedMemoryRefused{false};

// A failed request leaves the program's own state whole: it is dropped
// rather than ending the process as Xlib would. No Xlib call may run here.
int OnXError(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    if (error->resourceid != 0 && error->resourceid == watchedWindow.load()) {
      windowDestroyed = true;
    }
  } else if (sharedMemoryOpcode.load() >= 0 &&
             error->request_code == sharedMemoryOpcode.load()) {
    sharedMemoryRefused = true;
  }
  return 0;
}

int OnXIOError(Display*) {
  // SDL shows its message box in a process of its own, forked from this
  // one: with no window's thread to park, it ends, and SDL says the box
  // failed.
  if (::getpid() != watchingProcess) ::_exit(1);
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
Function LoadedFunction(const char* library, const char* name) {
  void* loaded = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (loaded == nullptr) return nullptr;
  auto function = reinterpret_cast<Function>(dlsym(loaded, name));
  dlclose(loaded);  // SDL keeps it loaded
  return function;
}

template <typename Function>
Function XlibFunction(const char* name) {
  return LoadedFunction<Function>("libX11.so.6", name);
}

// The X extensions library, loaded by SDL for its own shared-memory pixels.
template <typename Function>
Function XextFunction(const char* name) {
  return LoadedFunction<Function>("libXext.so.6", name);
}

}  // namespace

void WatchDisplayLoss(SDL_Window* window, void (*onLost)()) {
  if (XDisplayOf(window) == nullptr) return;
  auto setHandler = XlibFunction<XIOErrorHandler (*)(XIOErrorHandler)>("XSetIOErrorHandler");
  if (setHandler == nullptr) return;
  lostHandler = onLost;
  watchingProcess = ::getpid();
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
  int (*sync)(Display*, Bool) = nullptr;

  // With the shared-memory extension the server reads the pixels from a
  // segment of the program's: no copy of them through the connection.
  bool shared = false;
  XShmSegmentInfo segment{};
  XImage sharedImage{};
  Bool (*shmAttach)(Display*, XShmSegmentInfo*) = nullptr;
  Bool (*shmDetach)(Display*, XShmSegmentInfo*) = nullptr;
  Bool (*shmPutImage)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned,
                      Bool) = nullptr;

  bool AttachShared(const SDL_Surface* surface);
  void DetachShared();
};

namespace {

// The shared-memory extension's functions and request code, when the server
// has it and failed requests come to OnXError (else a refusal would end the
// process).
bool FindSharedMemory(DesktopPixels::Xlib& xlib) {
  if (watchedDisplay != xlib.display) return false;
  auto hasExtension = XextFunction<Bool (*)(Display*)>("XShmQueryExtension");
  auto queryExtension =
      XlibFunction<Bool (*)(Display*, const char*, int*, int*, int*)>("XQueryExtension");
  xlib.shmAttach = XextFunction<decltype(xlib.shmAttach)>("XShmAttach");
  xlib.shmDetach = XextFunction<decltype(xlib.shmDetach)>("XShmDetach");
  xlib.shmPutImage = XextFunction<decltype(xlib.shmPutImage)>("XShmPutImage");
  if (hasExtension == nullptr || queryExtension == nullptr || xlib.shmAttach == nullptr ||
      xlib.shmDetach == nullptr || xlib.shmPutImage == nullptr || xlib.sync == nullptr ||
      !hasExtension(xlib.display)) {
    return false;
  }
  int opcode = 0;
  int firstEvent = 0;
  int firstError = 0;
  if (!queryExtension(xlib.display, "MIT-SHM", &opcode, &firstEvent, &firstError)) return false;
  sharedMemoryOpcode = opcode;
  return true;
}

}  // namespace

// A segment the size of `surface`, attached by the server; false when the
// server cannot have it (on another machine, say).
bool DesktopPixels::Xlib::AttachShared(const SDL_Surface* surface) {
  const size_t size = static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h);
  const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  segment = XShmSegmentInfo{};
  segment.shmid = id;
  segment.shmaddr = static_cast<char*>(address);
  segment.readOnly = True;  // the server only reads it
  sharedMemoryRefused = false;
  shmAttach(display, &segment);
  sync(display, False);  // the answer, to know whether the server took it
  // Freed by the system once both sides let go of it, however the program ends.
  shmctl(id, IPC_RMID, nullptr);
  if (sharedMemoryRefused) {
    shmdt(address);
    return false;
  }
  sharedImage = image;
  sharedImage.width = surface->w;
  sharedImage.height = surface->h;
  sharedImage.bytes_per_line = surface->pitch;
  sharedImage.data = segment.shmaddr;
  sharedImage.obdata = reinterpret_cast<char*>(&segment);
  initImage(&sharedImage);
  shared = true;
  return true;
}

void DesktopPixels::Xlib::DetachShared() {
  if (!shared) return;
  shared = false;
  shmDetach(display, &segment);
  shmdt(segment.shmaddr);
}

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
  xlib->sync = XlibFunction<decltype(xlib->sync)>("XSync");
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
  if (FindSharedMemory(*xlib)) xlib->AttachShared(surface);
  return std::unique_ptr<DesktopPixels>(new DesktopPixels(std::move(xlib)));
}

DesktopPixels::DesktopPixels(std::unique_ptr<Xlib> xlib) : xlib_(std::move(xlib)) {}

DesktopPixels::~DesktopPixels() {
  xlib_->DetachShared();
  xlib_->freeGc(xlib_->display, xlib_->gc);
}

bool DesktopPixels::SharesMemory() const { return xlib_->shared; }

bool DesktopPixels::Put(SDL_Surface* surface, const SDL_Rect* rects, int count) {
  Xlib& x = *xlib_;
  XImage& image = x.image;
  const bool resized = image.data != surface->pixels || image.width != surface->w ||
                       image.height != surface->h || image.bytes_per_line != surface->pitch;
  if (resized) {
    image.width = surface->w;
    image.height = surface->h;
    image.bytes_per_line = surface->pitch;
    image.data = static_cast<char*>(surface->pixels);
    x.initImage(&image);
  }
  // A put from the segment refused after all: the whole window goes over
  // the connection once, then every part.
  const SDL_Rect whole{0, 0, surface->w, surface->h};
  if (x.shared && sharedMemoryRefused) {
    x.DetachShared();
    rects = &whole;
    count = 1;
  }
  if (x.shared && resized) {
    x.DetachShared();
    x.AttachShared(surface);
  }
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& r = rects[i];
    if (r.w <= 0 || r.h <= 0) continue;
    if (x.shared) {
      // Into the segment, then a short request naming the part; the server
      // may still be reading an earlier part: it then finds newer pixels,
      // and their own put follows.
      const size_t offset = static_cast<size_t>(r.y) * static_cast<size_t>(surface->pitch) +
                            static_cast<size_t>(r.x) * 4;
      const auto* from = static_cast<const uint8_t*>(surface->pixels) + offset;
      auto* to = reinterpret_cast<uint8_t*>(x.segment.shmaddr) + offset;
      for (int row = 0; row < r.h; ++row) {
        std::memcpy(to, from, static_cast<size_t>(r.w) * 4);
        from += surface->pitch;
        to += surface->pitch;
      }
      x.shmPutImage(x.display, x.window, x.gc, &x.sharedImage, r.x, r.y, r.x, r.y,
                    static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), False);
    } else {
      x.putImage(x.display, x.window, x.gc, &image, r.x, r.y, r.x, r.y,
                 static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
    }
  }
  // The flush also reads what the connection holds into the queue.
  x.flush(x.display);
  return x.eventsQueued(x.display, QueuedAlready) > 0;
}

#else

struct DesktopPixels::Xlib {};
DesktopPixels::DesktopPixels(std::unique_ptr<Xlib> xlib) : xlib_(std::move(xlib)) {}
std::unique_ptr<DesktopPixels> DesktopPixels::For(SDL_Window*, SDL_Surface*) { return nullptr; }
DesktopPixels::~DesktopPixels() = default;
bool DesktopPixels::SharesMemory() const { return false; }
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
