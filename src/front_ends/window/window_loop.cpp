#include "front_ends/window/window_loop.h"

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "front_ends/window/x11_desktop.h"
#include "pc/monotonic_clock.h"

namespace vrz {

namespace {

// Room kept for the window's title bar when choosing the scale.
constexpr int kDecorationHeight = 32;

constexpr int64_t kBlinkMs = 250;  // blinking text and cursor: 2 Hz
// With no display connection to wait on (SDL's dummy driver, say), events
// are looked for this often.
constexpr int kEventlessTickMs = 10;

bool IsModifierKey(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL:
    case SDLK_LALT: case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE:
    case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

WindowLoop* lostLoop = nullptr;  // the open window, for the display-loss handler

// The X connection broke, inside an Xlib call of the window's thread (no
// other thread touches X). Nothing of SDL may run again: tell the program
// (losing the window ends it as the break key does) and leave this thread
// parked until the process ends.
void OnDisplayLost() {
  if (WindowLoop* loop = lostLoop; loop != nullptr) loop->Park();
  for (;;) pause();
}

}  // namespace

void WindowLoop::Park() {
  mailbox_.DisplayGone();
  if (watcher_ != nullptr) watcher_->OnDisplayLost();
  SendReady(false);  // lost while opening: Open gives up
}

void WindowLoop::SendReady(bool ok) {
  if (readySent_) return;
  readySent_ = true;
  ready_.set_value(ok);
}

bool WindowLoop::Create() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A desktop's display, or the driver asked for by name (the tests' dummy):
  // never a window nobody sees (SDL's off-screen driver) nor a console taken
  // over behind the terminal's back.
  const bool driverAsked = display_.driverNamed;
  if (!driverAsked) {
    const bool onX = display_.x;
    const bool onWayland = display_.wayland;
    if (!onX && !onWayland) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, onX && onWayland ? "x11,wayland" : onX ? "x11" : "wayland");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driverAsked && (driver == nullptr || (std::strcmp(driver, "x11") != 0 &&
                                             std::strcmp(driver, "wayland") != 0))) {
    return false;
  }

  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
  const int scale = std::max(1, std::min(usable.w / kPictureWidth,
                                         (usable.h - kDecorationHeight) / kPictureHeight));
  // On X the window's pixels go straight to the server (shared memory)
  // rather than through OpenGL: far less memory, and the blinking cursor
  // redraws one cell, not the whole window.
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  window_ = SDL_CreateWindow("VRZ", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kPictureWidth * scale, kPictureHeight * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (window_ == nullptr) return false;
  SDL_SetWindowMinimumSize(window_, kPictureWidth, kPictureHeight);

  lostLoop = this;
  WatchDisplayLoss(window_, &OnDisplayLost);
  WatchWindowDestruction(window_);
  xFd_ = DisplayConnectionFd(window_);
  painter_ = std::make_unique<WindowPainter>(window_);

  SDL_StartTextInput();
  SDL_PumpEvents();
  // The lock states as the keyboard has them now (only their bits count:
  // the mapping masks them out of whatever else is held).
  WindowKey locks;
  locks.type = WindowKey::Type::kLockState;
  locks.mod = static_cast<uint16_t>(SDL_GetModState());
  ReadLockStates(window_, locks.mod);
  mailbox_.PostKey(locks);
  Published(painter_->PaintAll());
  return true;
}

void WindowLoop::Destroy() {
  if (mailbox_.DisplayLost()) return;
  audio_.Close();
  painter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SettleDesktopErrors();
  lostLoop = nullptr;
  SDL_Quit();
  ReleaseDesktopBus();
}

void WindowLoop::Run() {
  // Signals are the program thread's business (the terminal's resize and
  // hang-up among them); SDL's own threads inherit this mask.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);

  const bool ok = Create();
  SendReady(ok);
  if (ok) Loop();
  Destroy();
  mailbox_.ThreadEnded();
}

void WindowLoop::Loop() {
  // Looking for events costs system calls on the X connection: it is done
  // when the connection had something, when a timer ran out, and after
  // waiting for an answer of the server (which brings events along, into
  // Xlib's queue, not onto the connection). A wake for a frame alone goes
  // straight to the drawing.
  bool lookForEvents = true;
  while (!quit_) {
    if (lookForEvents) {
      SDL_Event event;
      while (SDL_PollEvent(&event)) Handle(event);
    }
    spokeToServer_ = false;
    TakeCommands();
    RunDueTimers();
    // Destroyed by another client: as if closed by the user.
    if (WindowDestroyed() && !mailbox_.Closed()) OnClose();
    if (quit_) break;
    if (lookForEvents || spokeToServer_) {
      SDL_PumpEvents();
      if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        lookForEvents = true;
        continue;
      }
    }
    int timeout = NextTimeout();
    if (xFd_ < 0 && (timeout < 0 || timeout > kEventlessTickMs)) timeout = kEventlessTickMs;
    pollfd fds[2] = {{mailbox_.CommandFd(), POLLIN, 0}, {xFd_, POLLIN, 0}};
    const int ready = ::poll(fds, xFd_ >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) {
      OnClose();  // cannot wait any more: as good as a lost window
      return;
    }
    lookForEvents = ready <= 0 || xFd_ < 0 || fds[1].revents != 0;
  }
}

int WindowLoop::NextTimeout() const {
  int64_t next = -1;
  for (int64_t at : {blinkAt_, redrawAt_, audio_.IdleDeadline()}) {
    if (at >= 0 && (next < 0 || at < next)) next = at;
  }
  if (next < 0) return -1;
  return static_cast<int>(std::clamp<int64_t>(next - MonotonicNowMs(), 0, 60000));
}

void WindowLoop::TakeCommands() {
  const WindowMailbox::Commands commands = mailbox_.TakeCommands();
  if (commands.frame && redrawAt_ < 0) {
    const int64_t since = MonotonicNowMs() - lastPaintMs_;
    if (since >= kFrameMs) {
      Redraw();
    } else {
      redrawAt_ = lastPaintMs_ + kFrameMs;
    }
  }
  if (commands.sound) audio_.Update(MonotonicNowMs());
  if (commands.watcher && watcher_ != nullptr) {
    // Whatever happened before the question shows in the answer.
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
    watcher_->OnAnswer(painter_->Pixels());
  }
  if (commands.title) {
    spokeToServer_ = true;
    if (SetDesktopTitle(window_, *commands.title)) {
      if (watcher_ != nullptr) watcher_->OnTitle(*commands.title);
    } else {
      SDL_SetWindowTitle(window_, commands.title->c_str());
      if (watcher_ != nullptr) watcher_->OnTitle(SDL_GetWindowTitle(window_));
    }
  }
  if (commands.endBox) {
    // The last screen first, then the box over it.
    if (redrawAt_ >= 0) {
      redrawAt_ = -1;
      Redraw();
    }
    mailbox_.PublishEndBox(ShowEndBox(*commands.endBox));
  }
  if (commands.quit) quit_ = true;
}

bool WindowLoop::ShowEndBox(const WindowHost::EndBox& box) {
  // Only a desktop shows a box: SDL's dummy driver (the tests') has none,
  // and SDL would then look for one on its own.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
    return false;
  }
  const SDL_MessageBoxButtonData ok{
      SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
  SDL_MessageBoxData data{};
  data.flags = box.warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
  // Over the window while it shows; a closed one is hidden, and the box
  // then stands alone.
  data.window = mailbox_.Closed() ? nullptr : window_;
  data.title = "VRZ";
  data.message = box.text.c_str();
  data.numbuttons = 1;
  data.buttons = &ok;
  int button = -1;
  // Until the box goes, this thread is in SDL's box: the window is not
  // redrawn and its events wait.
  const bool shown = SDL_ShowMessageBox(&data, &button) == 0;
  spokeToServer_ = true;
  return shown;
}

void WindowLoop::RunDueTimers() {
  const int64_t now = MonotonicNowMs();
  if (redrawAt_ >= 0 && now >= redrawAt_) {
    redrawAt_ = -1;
    Redraw();
  }
  if (blinkAt_ >= 0 && now >= blinkAt_) {
    blinkAt_ = now + kBlinkMs;
    if (painter_->Blinks()) Published(painter_->ToggleBlink());
  }
  audio_.RunIdleTimer(now);
}

void WindowLoop::OnClose() {
  mailbox_.WindowClosed();
  if (window_ != nullptr) SDL_HideWindow(window_);
}

void WindowLoop::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      WindowKey key;
      key.type = event.type == SDL_KEYDOWN ? WindowKey::Type::kDown : WindowKey::Type::kUp;
      key.sym = event.key.keysym.sym;
      key.scancode = event.key.keysym.scancode;
      key.mod = event.key.keysym.mod;
      key.repeat = event.key.repeat != 0;
      if (key.type == WindowKey::Type::kDown) {
        lastDown_ = key;
        haveLastDown_ = true;
        if (!IsModifierKey(key.sym)) mailbox_.KeyWentDown();
      }
      mailbox_.PostKey(key);
      break;
    }
    case SDL_TEXTINPUT: {
      WindowKey key;
      if (haveLastDown_) key = lastDown_;  // the press that typed it
      haveLastDown_ = false;
      key.type = WindowKey::Type::kText;
      const size_t length = std::min(strnlen(event.text.text, sizeof event.text.text),
                                     key.text.size() - 1);
      std::memcpy(key.text.data(), event.text.text, length);
      key.text[length] = '\0';
      mailbox_.PostKey(key);
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          OnClose();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST: {
          WindowKey key;
          key.type = WindowKey::Type::kFocusLost;
          mailbox_.PostKey(key);
          break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          painter_->SizeChanged();  // SDL makes new pixels at the new size
          if (!mailbox_.Closed()) Published(painter_->PaintAll());
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
          if (!mailbox_.Closed()) painter_->Exposed();
          break;
        default:
          break;
      }
      break;
    case SDL_QUIT:
      OnClose();
      break;
    case SDL_SYSWMEVENT:
      NoteDesktopEvent(event);
      break;
    default:
      break;
  }
}

void WindowLoop::Redraw() {
  std::vector<PictureRect> areas;
  if (!mailbox_.TakeScreen(painter_->screen(), !painter_->HasScreen(), areas)) return;
  Published(painter_->ShowNewScreen(areas));
}

void WindowLoop::Published(bool painted) {
  if (!painted) return;
  if (painter_->EventsMayWait()) spokeToServer_ = true;
  lastPaintMs_ = MonotonicNowMs();
  if (watcher_ != nullptr) watcher_->OnPresent(painter_->Presentation());
  UpdateBlink();
}

void WindowLoop::UpdateBlink() {
  const bool wanted = painter_->Blinks();
  if (wanted && blinkAt_ < 0) {
    blinkAt_ = MonotonicNowMs() + kBlinkMs;
  } else if (!wanted) {
    blinkAt_ = -1;
  }
}

}  // namespace vrz
