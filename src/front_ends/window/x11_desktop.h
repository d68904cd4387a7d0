#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;

namespace vrz {

// What the window needs of X beyond what SDL offers. Each does nothing (or
// says false) for a window that is not on X.

// Xlib ends the whole process when its connection to the X server breaks.
// After this call it runs `onLost` instead, on the thread that met the loss;
// `onLost` must not return (that thread is left parked). A process forked
// from this one (SDL's message box) ends instead.
void WatchDisplayLoss(SDL_Window* window, void (*onLost)());

// Another X client may destroy the window (xdotool windowclose), and Xlib
// ends the process at the first request that then fails. After this call
// failed requests are dropped instead, and the window's destruction is
// noted, from such a failure or from the X event that tells of it (each
// event goes through NoteDesktopEvent): WindowDestroyed() then says true.
void WatchWindowDestruction(SDL_Window* window);
void NoteDesktopEvent(const SDL_Event& event);
bool WindowDestroyed();
// Waits for the answers to every request sent so far, so that their errors
// come while they are still dropped: before SDL quits and gives the
// connection back to Xlib's own handler.
void SettleDesktopErrors();

// The keyboard's Caps Lock and Num Lock as the X server has them now, as
// SDL's KMOD_CAPS and KMOD_NUM bits. SDL itself learns them only when the
// window first gets the focus, which may be late or, with no window manager,
// never.
bool ReadLockStates(SDL_Window* window, uint16_t& mod);

// SDL talks to the desktop's message bus (input methods) and closes its
// connections when it quits, but leaves the bus library's own memory to the
// program; the program has no other use for the bus, so it lets it go.
void ReleaseDesktopBus();

// The X connection's descriptor, to wait on beside others; -1 when not on X.
int DisplayConnectionFd(SDL_Window* window);

// Sets the window's title on X as UTF-8 (_NET_WM_NAME and WM_NAME) and
// returns once the server has it; false when not on X. SDL's own setting
// goes through the process's locale, which may not encode the title: SDL
// then leaves the title unchanged.
bool SetDesktopTitle(SDL_Window* window, const std::string& utf8);

// The window's pixels (SDL's surface of it) sent to the X server without
// waiting for its answer: SDL waits for one after every update, a second
// wake of the window's thread for each reading shown. A server that can
// share the program's memory reads the changed parts there, copied out of
// the surface, instead of through the connection. The server takes the
// pixels in order with the rest; an error (the window destroyed meanwhile)
// comes back as the others do, to WatchWindowDestruction's handler.
class DesktopPixels {
 public:
  // nullptr when not on X, or when X does not take the surface's pixels as
  // they are (then SDL sends them).
  static std::unique_ptr<DesktopPixels> For(SDL_Window* window, SDL_Surface* surface);
  ~DesktopPixels();
  DesktopPixels(const DesktopPixels&) = delete;
  DesktopPixels& operator=(const DesktopPixels&) = delete;

  // Sends these parts of `surface` (the one given to For, or the one taken
  // again after a resize, in the same format). True when events came in
  // meanwhile: they wait in the X library's queue, no longer on the
  // connection, for SDL to take.
  bool Put(SDL_Surface* surface, const SDL_Rect* rects, int count);
  // Whether the server reads the pixels from shared memory (an X server on
  // this machine with the MIT-SHM extension) rather than through the
  // connection.
  bool SharesMemory() const;

  struct Xlib;

 private:
  explicit DesktopPixels(std::unique_ptr<Xlib> xlib);
  std::unique_ptr<Xlib> xlib_;
};

}  // namespace vrz
