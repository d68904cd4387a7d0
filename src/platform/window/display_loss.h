#pragma once

struct SDL_Window;

namespace vrz {

// Xlib ends the whole process when its connection to the X server breaks.
// After this call it runs `onLost` instead, on the thread that met the loss;
// `onLost` must not return (that thread is left parked). Does nothing for a
// window that is not on X.
void WatchDisplayLoss(SDL_Window* window, void (*onLost)());

}  // namespace vrz
