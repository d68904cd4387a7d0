/*
 * Finds the program's message boxes on an X display and reads their text back from pixels. The
 * window functions each open their own connection, walk the window tree for dialogues named VRZ
 * and pass windows around as decimal ids. MessageBoxReader first learns how each glyph of a font
 * set is drawn, then compares those bitmaps with the ink of a screenshot, line by line. Two
 * further functions look in /proc for forked children of this process, to wait for one or to kill
 * them.
 */
#include "support/x_message_box.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "pc/cp437.h"

namespace vrz::testing {

namespace {

// The window's name, as UTF-8 (_NET_WM_NAME) or as WM_NAME.
std::string WindowName(Display* x, Window window) {
  // The length of 256 counts 32-bit units, so at most 1024 bytes of a name are read. A property
  // that is missing or not made of bytes lets the next one be tried.
  for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(x, window, XInternAtom(x, property, False), 0, 256, False,
                           AnyPropertyType, &type, &format, &count, &after, &value) == Success &&
        value != nullptr) {
      std::string name(reinterpret_cast<char*>(value), count);
      XFree(value);
      if (format == 8) return name;
    }
  }
  return "";
}

bool IsDialogue(Display* x, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  bool dialogue = false;
  if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_WINDOW_TYPE", False), 0, 16, False,
                         XA_ATOM, &type, &format, &count, &after, &value) == Success &&
      value != nullptr) {
    const Atom wanted = XInternAtom(x, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    // Xlib hands back 32-bit format items as an array of longs, which is the size of Atom,
    // whatever the width on the wire. A window may list several types; one match is enough.
    const auto* atoms = reinterpret_cast<const Atom*>(value);
    for (unsigned long i = 0; i < count; ++i) dialogue = dialogue || atoms[i] == wanted;
    XFree(value);
  }
  return dialogue;
}

// The boxes among the top-level windows (a window manager's frames looked
// into), on a connection of the caller's.
std::vector<Window> Boxes(Display* x, const std::string& transientFor) {
  std::vector<Window> boxes;
  std::vector<Window> pending{DefaultRootWindow(x)};
  // Goes down three levels: the children of the root, their children and their grandchildren. A
  // box is thus found both directly under the root and inside a frame.
  for (int depth = 0; depth < 3 && !pending.empty(); ++depth) {
    std::vector<Window> next;
    for (Window parent : pending) {
      Window root = 0, up = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      // A window that closed since it was listed makes the query fail, and its branch is skipped.
      if (XQueryTree(x, parent, &root, &up, &children, &count) == 0) continue;
      for (unsigned int i = 0; i < count; ++i) {
        const Window child = children[i];
        next.push_back(child);
        if (WindowName(x, child) != "VRZ" || !IsDialogue(x, child)) continue;
        Window owner = 0;
        const bool transient = XGetTransientForHint(x, child, &owner) != 0 && owner != 0;
        // An empty `transientFor` accepts every box; otherwise the box must name exactly that
        // window, given as a decimal id, as its owner.
        if (!transientFor.empty() &&
            (!transient || owner != std::strtoul(transientFor.c_str(), nullptr, 10))) {
          continue;
        }
        boxes.push_back(child);
      }
      if (children != nullptr) XFree(children);
    }
    pending = std::move(next);
  }
  return boxes;
}

// A window's pixels as 0x00RRGGBB, read with XGetImage.
bool Capture(Display* x, Window window, Screenshot& shot) {
  XWindowAttributes attributes{};
  // XGetImage fails with an error on a window that is not viewable, so the map state is checked
  // first.
  if (XGetWindowAttributes(x, window, &attributes) == 0 || attributes.map_state != IsViewable) {
    return false;
  }
  XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  shot.width = attributes.width;
  shot.height = attributes.height;
  shot.pixels.resize(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height));
  for (int y = 0; y < shot.height; ++y) {
    for (int px = 0; px < shot.width; ++px) {
      shot.pixels[static_cast<size_t>(y) * static_cast<size_t>(shot.width) + px] =
          static_cast<uint32_t>(XGetPixel(image, px, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return true;
}

// Failed requests (a window gone meanwhile) are only a window less.
int IgnoreErrors(Display*, XErrorEvent*) {
  // Xlib ignores this value. What matters is that a handler is installed, since the default one
  // ends the process.
  return 0;
}

}  // namespace

namespace {

// The processes forked from this one (the same program, this one's child).
std::vector<pid_t> ForkedChildren() {
  std::vector<pid_t> children;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Process directories have names made wholly of digits; the other entries of /proc are passed
    // over.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "pid (comm) state ppid ...": the command may hold spaces and brackets.
    const size_t close = line.rfind(')');
    // A process that ended since the listing gives an empty line, which has no bracket and is
    // skipped here.
    if (close == std::string::npos) continue;
    // With "42 (a) b) S 7" the text after the last bracket is " S 7", so the state is S and the
    // parent is 7.
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent != ::getpid()) continue;
    std::error_code ignored;
    // A child that has gone on to run another program has a different exe link and is left out, so
    // EndBoxProcesses does not kill it.
    if (std::filesystem::read_symlink(entry.path() / "exe", ignored) == self) {
      children.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return children;
}

}  // namespace

bool WaitForBoxProcess(int timeoutMs) {
  // Counts the sleeps and not the time spent scanning, so the real wait can exceed `timeoutMs`.
  // With a timeout of 0 it returns false without looking.
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (!ForkedChildren().empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void EndBoxProcesses() {
  // Sends the signal without waiting for the children to end or collecting their exit status.
  for (pid_t child : ForkedChildren()) ::kill(child, SIGKILL);
}

std::vector<std::string> MessageBoxWindows(const std::string& display,
                                           const std::string& transientFor) {
  std::vector<std::string> ids;
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return ids;
  // The handler is shared by the whole process, not tied to this connection, so the previous one
  // has to be put back.
  XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
  for (Window box : Boxes(x, transientFor)) ids.push_back(std::to_string(box));
  // Makes the server answer all requests made so far, so that late errors still reach IgnoreErrors
  // and not the restored handler.
  XSync(x, False);
  XSetErrorHandler(previous);
  XCloseDisplay(x);
  return ids;
}

std::string WaitForMessageBox(const std::string& display, const std::string& transientFor,
                              int timeoutMs) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return "";
  XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
  std::string found;
  // Tries every 50 ms: a timeout of 120 gives three tries, after sleeps adding up to 0, 50 and
  // 100. A box that is mapped but has no ink yet keeps the wait going.
  for (int waited = 0; found.empty() && waited < timeoutMs; waited += 50) {
    for (Window box : Boxes(x, transientFor)) {
      Screenshot shot;
      if (!Capture(x, box, shot)) continue;
      for (uint32_t pixel : shot.pixels) {
        if (pixel == MessageBoxReader::kInk) {  // its text is drawn
          found = std::to_string(box);
          break;
        }
      }
    }
    if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XSync(x, False);
  XSetErrorHandler(previous);
  XCloseDisplay(x);
  return found;
}

bool CaptureMessageBox(const std::string& display, const std::string& id, Screenshot& shot) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
  // If the window has gone, the failed request is swallowed by the handler and the result is
  // false.
  const bool captured = Capture(x, std::strtoul(id.c_str(), nullptr, 10), shot);
  XSync(x, False);
  XSetErrorHandler(previous);
  XCloseDisplay(x);
  return captured;
}

namespace {

// Each glyph of the font set as it draws it: ink rows of the font's height.
std::vector<MessageBoxReader::Glyph> LearnGlyphs(Display* x, XFontSet fonts, int& height,
                                                 int& ascent) {
  std::vector<MessageBoxReader::Glyph> glyphs;
  const XFontSetExtents* extents = XExtentsOfFontSet(fonts);
  height = extents->max_logical_extent.height;
  // The extent's y is measured from the baseline and is negative above it: a y of -11 gives an
  // ascent of 11, so text drawn at that row fits the cell from its top.
  ascent = -extents->max_logical_extent.y;
  const int room = extents->max_logical_extent.width + 2;
  const Window root = DefaultRootWindow(x);
  const Pixmap pixmap =
      XCreatePixmap(x, root, static_cast<unsigned>(room), static_cast<unsigned>(height),
                    static_cast<unsigned>(DefaultDepth(x, DefaultScreen(x))));
  const GC gc = XCreateGC(x, pixmap, 0, nullptr);
  std::map<std::vector<bool>, bool> seen;  // the first of look-alike glyphs wins
  std::vector<std::string> alphabet;
  // Printable ASCII comes before the upper half of the code page, so where two glyphs look alike
  // the text reads back as the ASCII one.
  for (int c = 0x20; c < 0x7F; ++c) alphabet.emplace_back(1, static_cast<char>(c));
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    std::string utf8;
    AppendCp437AsUtf8(utf8, static_cast<uint8_t>(byte));
    alphabet.push_back(utf8);
  }
  for (const std::string& text : alphabet) {
    MessageBoxReader::Glyph glyph;
    glyph.utf8 = text;
    // The width is how far the pen advances, which is also the distance ReadBand steps from one
    // glyph to the next. Glyphs without a positive width are dropped, so that each step there
    // moves forward.
    glyph.width = Xutf8TextEscapement(fonts, text.data(), static_cast<int>(text.size()));
    if (glyph.width <= 0 || glyph.width > room) continue;
    // The cell is wiped to 0 before each glyph, as the pixmap is reused; then every pixel that is
    // not 0 is ink.
    XSetForeground(x, gc, 0);
    XFillRectangle(x, pixmap, gc, 0, 0, static_cast<unsigned>(room), static_cast<unsigned>(height));
    XSetForeground(x, gc, 0xFFFFFF);
    Xutf8DrawString(x, pixmap, fonts, gc, 0, ascent, text.data(), static_cast<int>(text.size()));
    XImage* image = XGetImage(x, pixmap, 0, 0, static_cast<unsigned>(glyph.width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) continue;
    for (int y = 0; y < height; ++y) {
      // Stored row by row, so the pixel at (gx, y) is at y * width + gx, as Matches reads it.
      for (int gx = 0; gx < glyph.width; ++gx) glyph.ink.push_back(XGetPixel(image, gx, y) != 0);
    }
    XDestroyImage(image);
    std::vector<bool> key = glyph.ink;
    key.push_back(false);
    key.insert(key.end(), static_cast<size_t>(glyph.width), true);  // the width too
    if (seen.emplace(key, true).second) glyphs.push_back(std::move(glyph));
  }
  XFreeGC(x, gc);
  XFreePixmap(x, pixmap);
  return glyphs;
}

bool Blank(const MessageBoxReader::Glyph& glyph) {
  for (bool ink : glyph.ink) {
    if (ink) return false;
  }
  return true;
}

}  // namespace

MessageBoxReader::MessageBoxReader(const std::string& display) {
  // As SDL's box sets it for itself, from the environment.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // The font set depends on the locale, so this has to come before XCreateFontSet. The old name
  // was copied into a string because a further setlocale call may overwrite the one returned.
  std::setlocale(LC_ALL, "");
  Display* x = XOpenDisplay(display.c_str());
  if (x != nullptr) {
    char** missing = nullptr;
    int missingCount = 0;
    XFontSet fonts = XCreateFontSet(x, "-*-*-medium-r-normal--*-120-*-*-*-*-*-*", &missing,
                                    &missingCount, nullptr);
    if (missing != nullptr) XFreeStringList(missing);
    // Without a display or a font set the glyph list stays empty, and Lines then gives
    // "<unreadable>" for every band.
    if (fonts != nullptr) {
      glyphs_ = LearnGlyphs(x, fonts, height_, ascent_);
      XFreeFontSet(x, fonts);
    }
    XCloseDisplay(x);
  }
  std::setlocale(LC_ALL, saved.c_str());
}

std::vector<std::string> MessageBoxReader::Lines(const Screenshot& shot) const {
  std::vector<std::string> lines;
  // Marks the rows holding at least one ink pixel; the search of a row stops at its first.
  std::vector<bool> inkRows(static_cast<size_t>(shot.height), false);
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width && !inkRows[static_cast<size_t>(y)]; ++x) {
      inkRows[static_cast<size_t>(y)] = shot.At(x, y) == kInk;
    }
  }
  for (int y = 0; y < shot.height;) {
    if (!inkRows[static_cast<size_t>(y)]) {
      ++y;
      continue;
    }
    // A band is an unbroken run of ink rows, with `bottom` just past it: ink in rows 5 to 12 and
    // 20 to 27 gives the bands 5 to 13 and 20 to 28.
    int bottom = y;
    while (bottom < shot.height && inkRows[static_cast<size_t>(bottom)]) ++bottom;
    lines.push_back(ReadBand(shot, y, bottom).value_or("<unreadable>"));
    y = bottom;
  }
  return lines;
}

bool MessageBoxReader::Matches(const Screenshot& shot, const Glyph& glyph, int x, int top,
                               int bandTop, int bandBottom) const {
  for (int y = 0; y < height_; ++y) {
    const int sy = top + y;
    for (int gx = 0; gx < glyph.width; ++gx) {
      const bool glyphInk = glyph.ink[static_cast<size_t>(y * glyph.width + gx)];
      // The glyph cell may reach beyond the band, where this line of text has no ink. A glyph with
      // ink there cannot be the right one; its empty rows there are not compared.
      if (sy < bandTop || sy >= bandBottom) {
        if (glyphInk) return false;
        continue;
      }
      const int sx = x + gx;
      // Columns outside the picture count as empty, so a cell may overlap its edge. Inside the
      // band ink and background must both agree, pixel for pixel.
      const bool ink = sx >= 0 && sx < shot.width && shot.At(sx, sy) == kInk;
      if (ink != glyphInk) return false;
    }
  }
  return true;
}

std::optional<std::string> MessageBoxReader::ReadBand(const Screenshot& shot, int top,
                                                      int bottom) const {
  int left = shot.width, right = -1;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (shot.At(x, y) == kInk) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  int widest = 0;
  for (const Glyph& glyph : glyphs_) widest = std::max(widest, glyph.width);
  // Tries each height at which a cell covers the whole band, since the ink alone does not show
  // where the cell begins. For a band from 20 to 28 and a height of 14, the cell top goes from 14
  // to 20. A band taller than the font gets no try and is unreadable.
  for (int cellTop = bottom - height_; cellTop <= top; ++cellTop) {
    // The first glyph may have empty columns on its left, so its cell can start before the first
    // ink. With ink from column 30 and a widest glyph of 8, the starts run from 30 down to 23.
    for (int start = left; start > left - widest; --start) {
      std::string text;
      int x = start;
      while (x <= right) {
        const Glyph* found = nullptr;
        for (const Glyph& glyph : glyphs_) {
          // A blank first glyph would add a leading space that the ink does not vouch for; blanks
          // between words are still matched.
          if (x == start && Blank(glyph)) continue;
          if (Matches(shot, glyph, x, cellTop, top, bottom)) {
            found = &glyph;
            break;
          }
        }
        // The first matching glyph is taken without going back on it, so one gap in the reading
        // gives up this start and moves on to the next.
        if (found == nullptr) break;
        text += found->utf8;
        x += found->width;
      }
      // Reached with `x` past the last ink only when glyphs accounted for the whole line, so a
      // partial reading is not returned.
      if (x > right) return text;
    }
  }
  return std::nullopt;
}

}  // namespace vrz::testing
