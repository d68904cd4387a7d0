#include "front_ends/window/window_host.h"

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "pc/render.h"
#include "front_ends/window/tone_generator.h"
#include "front_ends/window/window_keys.h"
#include "front_ends/window/window_picture.h"
#include "front_ends/window/x11_desktop.h"

namespace vrz {

namespace {

// Room kept for the window's title bar when choosing the scale.
constexpr int kDecorationHeight = 32;

constexpr int64_t kFrameMs = 16;         // at most about 60 redraws a second
constexpr int64_t kBlinkMs = 250;        // blinking text and cursor: 2 Hz
constexpr int64_t kAudioIdleMs = 3000;   // the sound device closes after this much silence
// With no display connection to wait on (SDL's dummy driver, say), events
// are looked for this often.
constexpr int kEventlessTickMs = 10;
// Keys the program has not taken yet; beyond this a key-repeat flood is
// dropped (the PC's own buffer keeps only 15 anyway).
constexpr size_t kInputQueueLimit = 256;

int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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

void Signal(int fd) {
  const uint64_t one = 1;
  // An eventfd counter cannot overflow here; a full one is still readable.
  [[maybe_unused]] ssize_t written = ::write(fd, &one, sizeof one);
}

void Drain(int fd) {
  uint64_t count;
  while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

std::atomic<bool> windowOpen{false};

}  // namespace

// Two threads share this. The window's thread alone calls SDL (the audio
// callback aside) and waits in poll() on the X connection and `commandFd`;
// the program's thread only fills the mailbox below and waits on `wakeFd`.
// So a dead X server can only ever be met on the window's thread.
struct WindowHost::Impl {
  explicit Impl(const Options& o) : options(o) {}

  // --- the window's thread ---
  void Run();
  void Loop();
  void SendReady(bool ok);
  bool Create();
  void Destroy();
  void Handle(const SDL_Event& event);
  void TakeCommands();
  void RunDueTimers();
  int NextTimeout() const;
  void Enqueue(const WindowKey& key);
  void OnClose();
  void Redraw();
  void Paint(const std::vector<PictureRect>& areas);
  void PaintAll();
  void Published();
  void CaptureSurface();
  void UpdateBlink();
  void UpdateAudio();
  bool OpenAudio(uint32_t bellsAlreadyHeard);
  void CloseAudio();
  void Park();

  // --- the program's thread ---
  void Ask(bool Impl::*command);

  const Options options;
  int wakeFd = -1;     // readable: input for the program
  int commandFd = -1;  // readable: the mailbox has something for the window
  std::thread thread;
  std::promise<bool> ready;
  bool readySent = false;  // the window's thread's

  // Shared between the threads, under `mutex`.
  mutable std::mutex mutex;
  std::vector<WindowKey> input;
  ScreenCopy pending;
  bool pendingDirty = false;
  bool frameAsked = false;
  bool soundAsked = false;
  bool captureAsked = false;
  bool quitAsked = false;
  Presented presented;
  mutable std::condition_variable presentedChanged;
  Capture capture;
  uint64_t capturesAsked = 0;
  uint64_t capturesDone = 0;
  bool threadDone = false;
  mutable std::condition_variable threadDoneChanged;

  std::atomic<bool> breakPending{false};
  std::atomic<bool> closed{false};
  std::atomic<bool> ended{false};
  std::atomic<bool> dismissed{false};
  std::atomic<bool> displayLost{false};
  std::atomic<int> toneHz{0};
  std::atomic<uint32_t> bellCount{0};

  // The program's thread only.
  uint64_t shownVersion = 0;
  bool shownGraphics = false;
  bool shownOnce = false;
  int64_t lastShowMs = 0;

  // The window's thread only.
  bool quit = false;
  SDL_Window* window = nullptr;
  int xFd = -1;                    // the X connection, when on X
  SDL_Surface* surface = nullptr;  // the window's pixels; taken again after a resize
  int viewScale = 1;               // the picture's place in the window
  int viewX = 0;
  int viewY = 0;
  int scale = 1;  // chosen at opening
  ScreenCopy current;
  bool haveFrame = false;
  std::vector<uint32_t> picture = std::vector<uint32_t>(kPictureWidth * kPictureHeight);
  std::vector<uint8_t> scaledRow;
  bool blinkOn = true;
  int64_t blinkAt = -1;  // deadlines on the steady clock, -1 for none
  int64_t redrawAt = -1;
  int64_t audioIdleAt = -1;
  int64_t lastPaintMs = 0;
  WindowKey lastDown{};
  bool haveLastDown = false;
  SDL_AudioDeviceID audio = 0;
  bool audioFailed = false;
  uint32_t bellsSeen = 0;
  int64_t lastBellMs = 0;
  std::unique_ptr<ToneGenerator> tone;  // the audio thread's, while the device is open
};

namespace {

WindowHost::Impl* lostImpl = nullptr;  // the open window, for the display-loss handler
// A window whose thread is parked for good: kept reachable until the end.
WindowHost::Impl* abandonedWindow = nullptr;

// The X connection broke, inside an Xlib call of the window's thread (no
// other thread touches X). Nothing of SDL may run again: tell the program
// (losing the window ends it as the break key does) and leave this thread
// parked until the process ends.
void OnDisplayLost() {
  if (WindowHost::Impl* impl = lostImpl; impl != nullptr) impl->Park();
  for (;;) pause();
}

void AudioCallback(void* userdata, Uint8* stream, int length) {
  auto* impl = static_cast<WindowHost::Impl*>(userdata);
  impl->tone->Fill(std::span<int16_t>(reinterpret_cast<int16_t*>(stream),
                                      static_cast<size_t>(length) / sizeof(int16_t)),
                   impl->toneHz.load(), impl->bellCount.load());
}

}  // namespace

void WindowHost::Impl::Park() {
  displayLost = true;
  closed = true;
  if (ended) {
    dismissed = true;
  } else {
    breakPending = true;
  }
  Signal(wakeFd);
  {
    // Taken so that no waiter misses the news between its test and its sleep.
    std::lock_guard lock(mutex);
  }
  presentedChanged.notify_all();
  threadDoneChanged.notify_all();
  SendReady(false);  // lost while opening: Open gives up
}

void WindowHost::Impl::SendReady(bool ok) {
  if (readySent) return;
  readySent = true;
  ready.set_value(ok);
}

void WindowHost::Impl::Ask(bool Impl::*command) {
  {
    std::lock_guard lock(mutex);
    this->*command = true;
  }
  Signal(commandFd);
}

bool WindowHost::Impl::Create() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A desktop's display, or the driver asked for by name (the tests' dummy):
  // never a window nobody sees (SDL's off-screen driver) nor a console taken
  // over behind the terminal's back.
  const bool driverAsked = std::getenv("SDL_VIDEODRIVER") != nullptr;
  if (!driverAsked) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool onX = x != nullptr && *x != '\0';
    const bool onWayland = wayland != nullptr && *wayland != '\0';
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
  scale = std::max(1, std::min(usable.w / kPictureWidth,
                               (usable.h - kDecorationHeight) / kPictureHeight));
  // On X the window's pixels go straight to the server (shared memory)
  // rather than through OpenGL: far less memory, and the blinking cursor
  // redraws one cell, not the whole window.
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  window = SDL_CreateWindow("VRZ", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            kPictureWidth * scale, kPictureHeight * scale,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (window == nullptr) return false;
  SDL_SetWindowMinimumSize(window, kPictureWidth, kPictureHeight);

  lostImpl = this;
  WatchDisplayLoss(window, &OnDisplayLost);
  WatchWindowDestruction(window);
  xFd = DisplayConnectionFd(window);

  SDL_StartTextInput();
  SDL_PumpEvents();
  // The lock states as the keyboard has them now (only their bits count:
  // the mapping masks them out of whatever else is held).
  WindowKey locks;
  locks.type = WindowKey::Type::kLockState;
  locks.mod = static_cast<uint16_t>(SDL_GetModState());
  ReadLockStates(window, locks.mod);
  Enqueue(locks);
  PaintAll();
  return true;
}

void WindowHost::Impl::Destroy() {
  if (displayLost) return;
  CloseAudio();
  if (window != nullptr) SDL_DestroyWindow(window);
  SettleDesktopErrors();
  lostImpl = nullptr;
  SDL_Quit();
  ReleaseDesktopBus();
}

void WindowHost::Impl::Run() {
  // Signals are the program thread's business (the terminal's resize and
  // hang-up among them); SDL's own threads inherit this mask.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);

  const bool ok = Create();
  SendReady(ok);
  if (ok) Loop();
  Destroy();
  {
    std::lock_guard lock(mutex);
    threadDone = true;
  }
  threadDoneChanged.notify_all();
}

void WindowHost::Impl::Loop() {
  while (!quit) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
    TakeCommands();
    RunDueTimers();
    // Destroyed by another client: as if closed by the user.
    if (WindowDestroyed() && !closed) OnClose();
    if (quit) break;
    // Drawing reads the server's replies, and events with them: those wait
    // in Xlib's queue, not on the connection, so look before sleeping.
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) continue;
    int timeout = NextTimeout();
    if (xFd < 0 && (timeout < 0 || timeout > kEventlessTickMs)) timeout = kEventlessTickMs;
    pollfd fds[2] = {{commandFd, POLLIN, 0}, {xFd, POLLIN, 0}};
    if (::poll(fds, xFd >= 0 ? 2 : 1, timeout) < 0 && errno != EINTR) {
      OnClose();  // cannot wait any more: as good as a lost window
      return;
    }
    if (fds[0].revents != 0) Drain(commandFd);
  }
}

int WindowHost::Impl::NextTimeout() const {
  int64_t next = -1;
  for (int64_t at : {blinkAt, redrawAt, audioIdleAt}) {
    if (at >= 0 && (next < 0 || at < next)) next = at;
  }
  if (next < 0) return -1;
  return static_cast<int>(std::clamp<int64_t>(next - SteadyMs(), 0, 60000));
}

void WindowHost::Impl::TakeCommands() {
  bool frame, sound, captureWanted, leave;
  {
    std::lock_guard lock(mutex);
    frame = std::exchange(frameAsked, false);
    sound = std::exchange(soundAsked, false);
    captureWanted = std::exchange(captureAsked, false);
    leave = std::exchange(quitAsked, false);
  }
  if (frame && redrawAt < 0) {
    const int64_t since = SteadyMs() - lastPaintMs;
    if (since >= kFrameMs) {
      Redraw();
    } else {
      redrawAt = lastPaintMs + kFrameMs;
    }
  }
  if (sound) UpdateAudio();
  if (captureWanted) {
    // Whatever happened before the request shows in the answer.
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
    CaptureSurface();
  }
  if (leave) quit = true;
}

void WindowHost::Impl::RunDueTimers() {
  const int64_t now = SteadyMs();
  if (redrawAt >= 0 && now >= redrawAt) {
    redrawAt = -1;
    Redraw();
  }
  if (blinkAt >= 0 && now >= blinkAt) {
    blinkAt = now + kBlinkMs;
    if (haveFrame && !current.graphics) {
      blinkOn = !blinkOn;
      Paint(BlinkingAreas(current));
    }
  }
  if (audioIdleAt >= 0 && now >= audioIdleAt) {
    audioIdleAt = -1;
    if (toneHz.load() != 0) {
      // Still sounding: looked at again when it stops.
    } else if (now - lastBellMs >= ToneGenerator::kBellMs) {
      CloseAudio();
    } else {
      audioIdleAt = now + kAudioIdleMs;
    }
  }
}

void WindowHost::Impl::Enqueue(const WindowKey& key) {
  {
    std::lock_guard lock(mutex);
    const bool typing = key.type == WindowKey::Type::kDown || key.type == WindowKey::Type::kText;
    if (typing && input.size() >= kInputQueueLimit) return;
    input.push_back(key);
  }
  Signal(wakeFd);
}

void WindowHost::Impl::OnClose() {
  closed = true;
  if (ended) {
    dismissed = true;
  } else {
    breakPending = true;
  }
  if (window != nullptr) SDL_HideWindow(window);
  Signal(wakeFd);
}

void WindowHost::Impl::Handle(const SDL_Event& event) {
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
        lastDown = key;
        haveLastDown = true;
        if (ended && !IsModifierKey(key.sym)) {
          dismissed = true;
          Signal(wakeFd);
        }
      }
      Enqueue(key);
      break;
    }
    case SDL_TEXTINPUT: {
      WindowKey key;
      if (haveLastDown) key = lastDown;  // the press that typed it
      haveLastDown = false;
      key.type = WindowKey::Type::kText;
      const size_t length = std::min(strnlen(event.text.text, sizeof event.text.text),
                                     key.text.size() - 1);
      std::memcpy(key.text.data(), event.text.text, length);
      key.text[length] = '\0';
      Enqueue(key);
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
          Enqueue(key);
          break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          surface = nullptr;  // SDL makes a new one at the new size
          if (!closed) PaintAll();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
          if (!closed && surface != nullptr) SDL_UpdateWindowSurface(window);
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

void WindowHost::Impl::Redraw() {
  std::vector<PictureRect> areas;
  {
    std::lock_guard lock(mutex);
    if (!pendingDirty) return;
    areas = haveFrame ? ChangedAreas(current, pending) : std::vector<PictureRect>{kWholePicture};
    current.graphics = pending.graphics;
    current.version = pending.version;
    if (pending.graphics) {
      current.graph = pending.graph;
    } else {
      current.text = pending.text;
    }
    pendingDirty = false;
  }
  if (!haveFrame || current.graphics) blinkOn = true;
  haveFrame = true;
  Paint(areas);
}

void WindowHost::Impl::PaintAll() { Paint({kWholePicture}); }

void WindowHost::Impl::Paint(const std::vector<PictureRect>& areas) {
  bool whole = false;
  if (surface == nullptr) {
    surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;  // minimised to nothing: painted again when it comes back
    // The largest whole scale that fits, centred, black around.
    viewScale = std::max(1, std::min(surface->w / kPictureWidth, surface->h / kPictureHeight));
    viewX = std::max(0, (surface->w - kPictureWidth * viewScale) / 2);
    viewY = std::max(0, (surface->h - kPictureHeight * viewScale) / 2);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    whole = true;
  }
  const std::vector<PictureRect> all{kWholePicture};
  const std::vector<PictureRect>& painted = whole ? all : areas;
  if (painted.empty()) {
    Published();
    return;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const int bytesPerPixel = surface->format->BytesPerPixel;
  const Uint32 format = surface->format->format;
  std::vector<SDL_Rect> sent;
  for (const PictureRect& area : painted) {
    if (haveFrame) {
      PaintPicture(current, blinkOn, area, picture.data());
    } else {
      for (int y = area.y; y < area.y + area.height; ++y) {
        std::fill_n(&picture[static_cast<size_t>(y) * kPictureWidth + area.x], area.width, 0u);
      }
    }
    // Each row converted to the window's pixel format once, then widened and repeated.
    const int s = viewScale;
    const int outWidth = std::min(area.width * s, surface->w - (viewX + area.x * s));
    if (outWidth <= 0) continue;
    scaledRow.resize(static_cast<size_t>(area.width) * static_cast<size_t>(bytesPerPixel));
    for (int y = area.y; y < area.y + area.height; ++y) {
      const int outY = viewY + y * s;
      if (outY >= surface->h) break;
      const uint32_t* source = &picture[static_cast<size_t>(y) * kPictureWidth + area.x];
      SDL_ConvertPixels(area.width, 1, SDL_PIXELFORMAT_RGB888, source, kPictureWidth * 4, format,
                        scaledRow.data(), area.width * bytesPerPixel);
      auto* first = static_cast<uint8_t*>(surface->pixels) +
                    static_cast<ptrdiff_t>(outY) * surface->pitch +
                    static_cast<ptrdiff_t>(viewX + area.x * s) * bytesPerPixel;
      if (bytesPerPixel == 4) {
        uint32_t wide[kPictureWidth];
        std::memcpy(wide, scaledRow.data(), static_cast<size_t>(area.width) * 4);
        for (int x = 0; x < outWidth; ++x) {
          std::memcpy(first + static_cast<ptrdiff_t>(x) * 4, &wide[x / s], 4);
        }
      } else {
        for (int x = 0; x < outWidth; ++x) {
          std::memcpy(first + static_cast<ptrdiff_t>(x) * bytesPerPixel,
                      &scaledRow[static_cast<size_t>(x / s) * static_cast<size_t>(bytesPerPixel)],
                      static_cast<size_t>(bytesPerPixel));
        }
      }
      for (int k = 1; k < s && outY + k < surface->h; ++k) {
        std::memcpy(first + static_cast<ptrdiff_t>(k) * surface->pitch, first,
                    static_cast<size_t>(outWidth) * static_cast<size_t>(bytesPerPixel));
      }
    }
    sent.push_back(SDL_Rect{viewX + area.x * s, viewY + area.y * s, outWidth,
                            std::min(area.height * s, surface->h - (viewY + area.y * s))});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) {
    SDL_UpdateWindowSurface(window);
  } else if (!sent.empty()) {
    SDL_UpdateWindowSurfaceRects(window, sent.data(), static_cast<int>(sent.size()));
  }
  Published();
}

void WindowHost::Impl::CaptureSurface() {
  Capture taken;
  if (surface != nullptr && (!SDL_MUSTLOCK(surface) || SDL_LockSurface(surface) == 0)) {
    taken.width = surface->w;
    taken.height = surface->h;
    taken.pixels.resize(static_cast<size_t>(taken.width) * static_cast<size_t>(taken.height));
    SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                      surface->pitch, SDL_PIXELFORMAT_RGB888, taken.pixels.data(),
                      surface->w * 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }
  {
    std::lock_guard lock(mutex);
    capture = std::move(taken);
    capturesDone = capturesAsked;
  }
  presentedChanged.notify_all();
}

void WindowHost::Impl::Published() {
  lastPaintMs = SteadyMs();
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  {
    std::lock_guard lock(mutex);
    presented.version = current.version;
    presented.graphics = current.graphics;
    presented.blinkOn = blinkOn;
    presented.width = width;
    presented.height = height;
    presented.scale = viewScale;
    ++presented.count;
  }
  presentedChanged.notify_all();
  UpdateBlink();
}

void WindowHost::Impl::UpdateBlink() {
  // Only text mode blinks (its cursor always shows); the graph is still.
  const bool wanted = haveFrame && !current.graphics;
  if (wanted && blinkAt < 0) {
    blinkAt = SteadyMs() + kBlinkMs;
  } else if (!wanted) {
    blinkAt = -1;
  }
}

bool WindowHost::Impl::OpenAudio(uint32_t bellsAlreadyHeard) {
  if (audio != 0) return true;
  if (audioFailed || !options.sound) return false;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    audioFailed = true;  // no sound on this desktop: stay silent
    return false;
  }
  SDL_AudioSpec wanted;
  SDL_zero(wanted);
  wanted.freq = 48000;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  wanted.callback = &AudioCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained;
  audio = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (audio == 0) {
    audioFailed = true;
    return false;
  }
  tone = std::make_unique<ToneGenerator>(obtained.freq, bellsAlreadyHeard);
  return true;
}

void WindowHost::Impl::CloseAudio() {
  if (audio == 0) return;
  SDL_CloseAudioDevice(audio);  // waits for the callback to finish
  audio = 0;
  tone.reset();
}

void WindowHost::Impl::UpdateAudio() {
  const bool toneOn = toneHz.load() > 0;
  const uint32_t bells = bellCount.load();
  const uint32_t heard = bellsSeen;
  const bool newBell = bells != bellsSeen;
  bellsSeen = bells;
  if (newBell) lastBellMs = SteadyMs();
  if (toneOn || newBell) {
    // Opened only when there is something to hear: an idle device would
    // wake its thread every few milliseconds.
    if (!OpenAudio(heard)) return;
    SDL_PauseAudioDevice(audio, 0);
  }
  if (audio != 0) audioIdleAt = SteadyMs() + kAudioIdleMs;
}

// --- the program's side ---

WindowHost::WindowHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<WindowHost> WindowHost::Open(const Options& options) {
  if (windowOpen.exchange(true)) return nullptr;
  auto impl = std::make_unique<Impl>(options);
  impl->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  impl->commandFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl->wakeFd < 0 || impl->commandFd < 0) {
    if (impl->wakeFd >= 0) ::close(impl->wakeFd);
    if (impl->commandFd >= 0) ::close(impl->commandFd);
    windowOpen = false;
    return nullptr;
  }
  std::future<bool> opened = impl->ready.get_future();
  impl->thread = std::thread([raw = impl.get()] { raw->Run(); });
  if (!opened.get()) {
    if (impl->displayLost) {
      impl->thread.detach();  // parked for good, see below
      abandonedWindow = impl.release();
      return nullptr;
    }
    impl->thread.join();
    ::close(impl->wakeFd);
    ::close(impl->commandFd);
    windowOpen = false;
    return nullptr;
  }
  return std::unique_ptr<WindowHost>(new WindowHost(std::move(impl)));
}

WindowHost::~WindowHost() {
  Impl& impl = *impl_;
  impl.toneHz = 0;
  impl.Ask(&Impl::quitAsked);
  std::unique_lock lock(impl.mutex);
  impl.threadDoneChanged.wait(lock, [&] { return impl.threadDone || impl.displayLost; });
  if (!impl.threadDone) {
    // The window's thread is parked inside Xlib for good: leave it and what it
    // may still touch to the end of the process.
    lock.unlock();
    impl.thread.detach();
    abandonedWindow = impl_.release();
    return;
  }
  lock.unlock();
  impl.thread.join();
  ::close(impl.wakeFd);
  ::close(impl.commandFd);
  windowOpen = false;
}

int WindowHost::WakeFd() const { return impl_->wakeFd; }

void WindowHost::PumpInput(KeyboardData& keyboard) {
  Impl& impl = *impl_;
  Drain(impl.wakeFd);
  std::vector<WindowKey> keys;
  {
    std::lock_guard lock(impl.mutex);
    keys.swap(impl.input);
  }
  for (const WindowKey& key : keys) {
    ApplyKeyActions(MapWindowKey(key, keyboard.ShiftState()), keyboard);
  }
  if (impl.breakPending.exchange(false)) keyboard.RequestBreak();
}

void WindowHost::Show(const Video& video) {
  Impl& impl = *impl_;
  if (impl.shownOnce && video.version == impl.shownVersion &&
      video.graphicsMode == impl.shownGraphics) {
    return;
  }
  {
    std::lock_guard lock(impl.mutex);
    impl.pending.graphics = video.graphicsMode;
    impl.pending.version = video.version;
    if (video.graphicsMode) {
      impl.pending.graph = video.graph;
    } else {
      impl.pending.text = video.text;
    }
    impl.pendingDirty = true;
    impl.frameAsked = true;
  }
  Signal(impl.commandFd);
  impl.shownOnce = true;
  impl.shownVersion = video.version;
  impl.shownGraphics = video.graphicsMode;
  impl.lastShowMs = SteadyMs();
}

void WindowHost::ShowIfDue(const Video& video) {
  if (SteadyMs() - impl_->lastShowMs >= kFrameMs) Show(video);
}

void WindowHost::StartTone(int hz) {
  impl_->toneHz = hz;
  impl_->Ask(&Impl::soundAsked);
}

void WindowHost::StopTone() {
  if (impl_->toneHz.exchange(0) != 0) impl_->Ask(&Impl::soundAsked);
}

void WindowHost::Bell() {
  ++impl_->bellCount;
  impl_->Ask(&Impl::soundAsked);
}

void WindowHost::KeepUntilDismissed() {
  Impl& impl = *impl_;
  impl.ended = true;
  while (!impl.dismissed && !impl.closed) {
    pollfd wake{impl.wakeFd, POLLIN, 0};
    if (::poll(&wake, 1, -1) < 0 && errno != EINTR) break;
    Drain(impl.wakeFd);
    std::lock_guard lock(impl.mutex);
    impl.input.clear();
  }
}

bool WindowHost::Closed() const { return impl_->closed; }

WindowHost::Presented WindowHost::LastPresented() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->presented;
}

bool WindowHost::WaitForPresent(const std::function<bool(const Presented&)>& done,
                                int timeoutMs) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->presentedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return done(impl_->presented) || impl_->displayLost;
  }) && !impl_->displayLost;
}

bool WindowHost::CaptureWindow(Capture& capture, int timeoutMs) {
  Impl& impl = *impl_;
  uint64_t serial;
  {
    std::lock_guard lock(impl.mutex);
    serial = ++impl.capturesAsked;
    impl.captureAsked = true;
  }
  Signal(impl.commandFd);
  std::unique_lock lock(impl.mutex);
  if (!impl.presentedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return impl.capturesDone >= serial || impl.displayLost;
      }) ||
      impl.displayLost || impl.capture.width == 0) {
    return false;
  }
  capture = impl.capture;
  return true;
}

}  // namespace vrz
