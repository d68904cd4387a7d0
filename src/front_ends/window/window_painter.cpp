/*
 * Painting goes from the window's screen copy to a 32-bit picture at its natural size, then row by
 * row into the window's surface in its own pixel format and scale, and from there to the desktop.
 * The surface is fetched lazily: a size change only forgets it, and the next paint takes a new
 * one, works out the scale and repaints everything whatever areas were asked for. Until a first
 * screen has come, the picture is painted black.
 */
#include "front_ends/window/window_painter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace vrz {

WindowPainter::WindowPainter(SDL_Window* window) : window_(window) {}

WindowPainter::~WindowPainter() = default;

bool WindowPainter::ShowNewScreen(const std::vector<PictureRect>& areas) {
  // The first screen, and one shown in graphics mode, restart the blink in its visible phase. A
  // text screen keeps the current phase: only its changed cells are repainted, and a reset would
  // leave them out of step with the blinking cells around them.
  if (!haveScreen_ || shown_.graphics) blinkOn_ = true;
  haveScreen_ = true;
  return Paint(areas);
}

bool WindowPainter::ToggleBlink() {
  if (!Blinks()) return false;
  // Flipped even if the paint then finds no surface; the full repaint that follows later uses the
  // new phase.
  blinkOn_ = !blinkOn_;
  return Paint(BlinkingAreas(shown_));
}

void WindowPainter::Exposed() {
  // Without a surface there is nothing to send again, and the next paint sends the whole window
  // anyway. Otherwise the pixels are still valid and need no repainting.
  if (surface_ == nullptr) return;
  SDL_UpdateWindowSurface(window_);
  eventsMayWait_ = true;
}

bool WindowPainter::Paint(const std::vector<PictureRect>& areas) {
  bool whole = false;
  if (surface_ == nullptr) {
    surface_ = SDL_GetWindowSurface(window_);
    if (surface_ == nullptr) return false;  // minimised to nothing: painted again when it comes back
    // The largest whole scale that fits, centred, black around.
    viewScale_ = std::max(1, std::min(surface_->w / kPictureWidth, surface_->h / kPictureHeight));
    // A 1500 x 1000 surface gives scale 2 and the offsets 110 and 20. One smaller than the picture
    // gets scale 1 and offset 0, so the picture is cut at the right and bottom.
    viewX_ = std::max(0, (surface_->w - kPictureWidth * viewScale_) / 2);
    viewY_ = std::max(0, (surface_->h - kPictureHeight * viewScale_) / 2);
    SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    // The new surface holds nothing painted before, so the changed areas alone would not fill it.
    whole = true;
  }
  const std::vector<PictureRect> all{kWholePicture};
  const std::vector<PictureRect>& painted = whole ? all : areas;
  // No changed areas counts as success, not as a window without pixels.
  if (painted.empty()) return true;
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return false;
  const int bytesPerPixel = surface_->format->BytesPerPixel;
  const Uint32 format = surface_->format->format;
  std::vector<SDL_Rect> sent;
  for (const PictureRect& area : painted) {
    if (haveScreen_) {
      PaintPicture(shown_, blinkOn_, area, picture_.data());
    } else {
      for (int y = area.y; y < area.y + area.height; ++y) {
        std::fill_n(&picture_[static_cast<size_t>(y) * kPictureWidth + area.x], area.width, 0u);
      }
    }
    // Each row converted to the window's pixel format once, then widened and repeated.
    const int s = viewScale_;
    // Cut at the surface's right edge: at scale 1 in a window 500 wide, an area at x 480 of width
    // 100 keeps 20 pixels, and one at x 520 comes out negative and is skipped.
    const int outWidth = std::min(area.width * s, surface_->w - (viewX_ + area.x * s));
    if (outWidth <= 0) continue;
    scaledRow_.resize(static_cast<size_t>(area.width) * static_cast<size_t>(bytesPerPixel));
    for (int y = area.y; y < area.y + area.height; ++y) {
      const int outY = viewY_ + y * s;
      if (outY >= surface_->h) break;
      const uint32_t* source = &picture_[static_cast<size_t>(y) * kPictureWidth + area.x];
      SDL_ConvertPixels(area.width, 1, SDL_PIXELFORMAT_RGB888, source, kPictureWidth * 4, format,
                        scaledRow_.data(), area.width * bytesPerPixel);
      auto* first = static_cast<uint8_t*>(surface_->pixels) +
                    static_cast<ptrdiff_t>(outY) * surface_->pitch +
                    static_cast<ptrdiff_t>(viewX_ + area.x * s) * bytesPerPixel;
      if (bytesPerPixel == 4) {
        // Room for one picture row, so an area must not be wider than the picture. Each source
        // pixel is repeated by the division below: at scale 3, x 0 to 2 read pixel 0 and x 3 to 5
        // read pixel 1.
        uint32_t wide[kPictureWidth];
        std::memcpy(wide, scaledRow_.data(), static_cast<size_t>(area.width) * 4);
        for (int x = 0; x < outWidth; ++x) {
          std::memcpy(first + static_cast<ptrdiff_t>(x) * 4, &wide[x / s], 4);
        }
      } else {
        for (int x = 0; x < outWidth; ++x) {
          std::memcpy(first + static_cast<ptrdiff_t>(x) * bytesPerPixel,
                      &scaledRow_[static_cast<size_t>(x / s) * static_cast<size_t>(bytesPerPixel)],
                      static_cast<size_t>(bytesPerPixel));
        }
      }
      // The remaining s - 1 lines are copies of the first, as far as the surface reaches.
      for (int k = 1; k < s && outY + k < surface_->h; ++k) {
        std::memcpy(first + static_cast<ptrdiff_t>(k) * surface_->pitch, first,
                    static_cast<size_t>(outWidth) * static_cast<size_t>(bytesPerPixel));
      }
    }
    sent.push_back(SDL_Rect{viewX_ + area.x * s, viewY_ + area.y * s, outWidth,
                            std::min(area.height * s, surface_->h - (viewY_ + area.y * s))});
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  if (whole) {
    // The full update also sends the black border, which no picture area covers.
    SDL_UpdateWindowSurface(window_);
    eventsMayWait_ = true;
  } else if (!sent.empty()) {
    // Tried once, at the first partial paint; if it yields nothing, SDL sends the parts from then
    // on.
    if (!desktopPixelsTried_) {
      desktopPixelsTried_ = true;
      desktopPixels_ = DesktopPixels::For(window_, surface_);
    }
    if (desktopPixels_) {
      eventsMayWait_ = desktopPixels_->Put(surface_, sent.data(), static_cast<int>(sent.size()));
    } else {
      SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
      eventsMayWait_ = true;
    }
  }
  return true;
}

WindowPresentation WindowPainter::Presentation() const {
  WindowPresentation presented;
  presented.version = shown_.version;
  presented.graphics = shown_.graphics;
  presented.blinkOn = blinkOn_;
  SDL_GetWindowSize(window_, &presented.width, &presented.height);
  presented.scale = viewScale_;
  // Stays false until a partial paint has set up the direct path, even if shared memory will be
  // used later.
  presented.sharedPixels = desktopPixels_ && desktopPixels_->SharesMemory();
  return presented;
}

}  // namespace vrz
