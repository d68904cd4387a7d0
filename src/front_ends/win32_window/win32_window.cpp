#include "front_ends/win32_window/win32_window.h"

#include <algorithm>

#include "front_ends/windows/windows_keys.h"

namespace vrz {
namespace {

constexpr wchar_t kClassName[] = L"VrzWindow";
constexpr UINT_PTR kBlinkTimer = 1;
constexpr UINT kBlinkMs = 250;  // blinking text and cursor: 2 Hz
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The calls of Windows 10 for a window drawn at the monitor's own scaling
// (the manifest makes the program per-monitor DPI aware): looked up, so that
// an older Windows still runs the program at 96 dpi.
using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

template <typename Call>
Call User32Call(const char* name) {
  const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Call>(reinterpret_cast<void*>(::GetProcAddress(user32, name)));
}

UINT WindowDpi(HWND window) {
  static const auto call = User32Call<GetDpiForWindowCall>("GetDpiForWindow");
  const UINT dpi = call != nullptr ? call(window) : 0;
  return dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// The outer size of a window whose picture is drawn at `scale`, with the
// frame and caption Windows draws at `dpi`.
SIZE FrameSize(int scale, UINT dpi) {
  static const auto call = User32Call<AdjustWindowRectExForDpiCall>("AdjustWindowRectExForDpi");
  RECT frame{0, 0, kPictureWidth * scale, kPictureHeight * scale};
  if (call != nullptr) {
    call(&frame, kStyle, FALSE, 0, dpi);
  } else {
    ::AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  }
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// The largest whole scale of the picture at which the window fits the work
// area of `monitor`: its pixels are the monitor's own (the program is DPI
// aware), so the picture stays sharp and is not small at 150 %.
int ChooseScale(HMONITOR monitor, UINT dpi) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor == nullptr || !::GetMonitorInfoW(monitor, &info)) return 1;
  const LONG width = info.rcWork.right - info.rcWork.left;
  const LONG height = info.rcWork.bottom - info.rcWork.top;
  int scale = 1;
  for (int candidate = 2; candidate <= 8; ++candidate) {
    const SIZE frame = FrameSize(candidate, dpi);
    if (frame.cx > width || frame.cy > height) break;
    scale = candidate;
  }
  return scale;
}

bool RegisterClassOnce(HINSTANCE instance) {
  static const bool registered = [instance] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      return ::DefWindowProcW(window, message, wParam, lParam);
    };
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The program's icon (resource 1), in the caption and the task bar.
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hIconSm = static_cast<HICON>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                     ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kClassName;
    return ::RegisterClassExW(&windowClass) != 0;
  }();
  return registered;
}

}  // namespace

Win32Window::Win32Window(KeyboardData& keyboard, int scale)
    : keyboard_(keyboard), scale_(scale), picture_(kPictureWidth * kPictureHeight, 0) {}

std::unique_ptr<Win32Window> Win32Window::Open(KeyboardData& keyboard, const std::wstring& title) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  if (!RegisterClassOnce(instance)) return nullptr;
  std::unique_ptr<Win32Window> self(new Win32Window(keyboard, 1));
  // Made hidden at scale 1, then sized for the monitor it is on and its
  // scaling, which are known once it exists.
  const SIZE first = FrameSize(1, USER_DEFAULT_SCREEN_DPI);
  self->window_ = ::CreateWindowExW(0, kClassName, title.c_str(), kStyle, CW_USEDEFAULT,
                                    CW_USEDEFAULT, first.cx, first.cy, nullptr, nullptr,
                                    instance, nullptr);
  if (self->window_ == nullptr) return nullptr;
  const UINT dpi = WindowDpi(self->window_);
  const HMONITOR monitor = ::MonitorFromWindow(self->window_, MONITOR_DEFAULTTOPRIMARY);
  self->scale_ = ChooseScale(monitor, dpi);
  const SIZE frame = FrameSize(self->scale_, dpi);
  // Where Windows put it, moved up and left as far as it takes to be whole
  // on its monitor.
  RECT placed{};
  ::GetWindowRect(self->window_, &placed);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (::GetMonitorInfoW(monitor, &info)) {
    placed.left = std::max(info.rcWork.left, std::min(placed.left, info.rcWork.right - frame.cx));
    placed.top = std::max(info.rcWork.top, std::min(placed.top, info.rcWork.bottom - frame.cy));
  }
  ::SetWindowPos(self->window_, nullptr, placed.left, placed.top, frame.cx, frame.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowLongPtrW(self->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self.get()));
  ::SetWindowLongPtrW(self->window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
  ::ShowWindow(self->window_, SW_SHOWNORMAL);
  ::SetForegroundWindow(self->window_);
  // The program's lock states start as the keyboard's.
  self->Apply(LockStateEvents((::GetKeyState(VK_CAPITAL) & 1) != 0,
                              (::GetKeyState(VK_NUMLOCK) & 1) != 0,
                              (::GetKeyState(VK_SCROLL) & 1) != 0));
  return self;
}

Win32Window::~Win32Window() {
  if (window_ != nullptr) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
}

LRESULT CALLBACK Win32Window::Procedure(HWND window, UINT message, WPARAM wParam,
                                        LPARAM lParam) {
  auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

void Win32Window::Apply(const std::vector<KeyEvent>& events) {
  for (const KeyEvent& event : events) keyboard_.Apply(event);
}

bool Win32Window::Key(UINT message, WPARAM wParam, LPARAM lParam) {
  const WindowsKey key = WindowMessageKey(
      message == WM_KEYDOWN || message == WM_SYSKEYDOWN, wParam, lParam,
      ::GetKeyState(VK_SHIFT) < 0, ::GetKeyState(VK_CONTROL) < 0, ::GetKeyState(VK_MENU) < 0);
  bool handled = false;
  Apply(MapWindowsKey(key, keyboard_.ShiftState(), handled));
  return handled;
}

LRESULT Win32Window::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
      Apply(MapWindowsCharacter(static_cast<char16_t>(wParam), keyboard_.ShiftState()));
      return 0;
    case WM_SYSCHAR:
      return 0;  // Alt+key went as its PC key already
    case WM_KILLFOCUS:
      // No key is held any more once the window has lost the keyboard.
      Apply({KeyEvent::SetShift(KeyboardData::kHeldKeys, false)});
      return 0;
    case WM_TIMER:
      if (wParam == kBlinkTimer) {
        blinkOn_ = !blinkOn_;
        for (const PictureRect& area : BlinkingAreas(shown_)) {
          PaintPicture(shown_, blinkOn_, area, picture_.data());
          Invalidate(area);
        }
      }
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_DPICHANGED: {
      // Moved to a monitor of another scaling: the largest whole scale that
      // fits there, where Windows suggests the window goes.
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      const UINT dpi = HIWORD(wParam);
      scale_ = ChooseScale(::MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST), dpi);
      const SIZE frame = FrameSize(scale_, dpi);
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, frame.cx, frame.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      ::InvalidateRect(window_, nullptr, FALSE);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the picture covers the whole window
    case WM_CLOSE:
      // The break key; the window goes once the program has ended.
      if (!closed_) keyboard_.Apply(KeyEvent::Break());
      closed_ = true;
      return 0;
    default:
      return ::DefWindowProcW(window_, message, wParam, lParam);
  }
}

void Win32Window::PumpMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    const bool key = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN ||
                     message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
    if (key && message.hwnd == window_) {
      // A key taken as a PC key makes no WM_CHAR: it is not typed twice.
      if (!Key(message.message, message.wParam, message.lParam)) ::TranslateMessage(&message);
      // F10 and Alt would open the system menu: the program has them.
      if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4) {
        ::DispatchMessageW(&message);
      }
      continue;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

void Win32Window::Invalidate(const PictureRect& area) {
  RECT rect{area.x * scale_, area.y * scale_, (area.x + area.width) * scale_,
            (area.y + area.height) * scale_};
  ::InvalidateRect(window_, &rect, FALSE);
}

void Win32Window::Present(Video& video, bool graphOnly) {
  const bool graphics = graphOnly || video.graphicsMode;
  if (presentedOnce_ && video.version == shown_.version && graphics == shown_.graphics) return;
  const ScreenCopy before = shown_;
  shown_.version = video.version;
  shown_.graphics = graphics;
  shown_.text = video.text;
  const GraphBox changed = video.TakeGraphChanges();
  const PictureRect graphArea = presentedOnce_ ? GraphArea(changed) : kWholePicture;
  CopyGraphArea(video.graph, graphArea, shown_.graph);
  std::vector<PictureRect> areas;
  if (!presentedOnce_ || before.graphics != graphics) {
    areas.push_back(kWholePicture);
  } else {
    areas = ChangedAreas(before, shown_, graphArea);
  }
  presentedOnce_ = true;
  for (const PictureRect& area : areas) {
    PaintPicture(shown_, blinkOn_, area, picture_.data());
    Invalidate(area);
  }
  UpdateBlinkTimer();
}

void Win32Window::UpdateBlinkTimer() {
  const bool wanted = !BlinkingAreas(shown_).empty();
  if (wanted && !blinkTimer_) ::SetTimer(window_, kBlinkTimer, kBlinkMs, nullptr);
  if (!wanted && blinkTimer_) ::KillTimer(window_, kBlinkTimer);
  blinkTimer_ = wanted;
}

void Win32Window::Paint() {
  PAINTSTRUCT paint;
  const HDC dc = ::BeginPaint(window_, &paint);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kPictureWidth;
  info.bmiHeader.biHeight = -kPictureHeight;  // top-down rows, as the picture has them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ::SetStretchBltMode(dc, COLORONCOLOR);
  ::StretchDIBits(dc, 0, 0, kPictureWidth * scale_, kPictureHeight * scale_, 0, 0, kPictureWidth,
                  kPictureHeight, picture_.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  ::EndPaint(window_, &paint);
}

void Win32Window::SetTitle(const std::wstring& title) { ::SetWindowTextW(window_, title.c_str()); }

bool Win32Window::ShowEndBox(const std::wstring& text, bool warning) {
  ::UpdateWindow(window_);  // the last screen first, then the box over it
  const UINT type = MB_OK | MB_SETFOREGROUND | (warning ? MB_ICONWARNING : MB_ICONINFORMATION);
  return ::MessageBoxW(window_, text.c_str(), L"VRZ", type) != 0;
}

void Win32Window::KeepUntilDismissed(const std::wstring& title) {
  if (!title.empty()) SetTitle(title);
  PumpMessages();  // keys typed before the end do not count
  waitingForDismissal_ = true;
  dismissed_ = false;
  while (!closed_ && !dismissed_) {
    MSG message;
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) break;
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
      dismissed_ = true;
      break;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  waitingForDismissal_ = false;
}

}  // namespace vrz
