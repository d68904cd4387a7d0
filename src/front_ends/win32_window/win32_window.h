#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "front_ends/window/window_picture.h"
#include "pc/keyboard_data.h"
#include "pc/video.h"

namespace vrz {

// A plain Win32 window showing the PC's 640 x 480 picture (the text screen
// or the graph) through GDI: a DIB of the picture stretched to the largest
// whole scale that fits the desktop, in the VGA palette. It lives on the
// program's thread: its messages are handled while the program waits
// (PumpMessages), so no other thread ever touches the video or the keyboard
// data. Its keys become PC key events through MapWindowsKey; closing it is
// the break key.
class Win32Window {
 public:
  // Nullptr when no window can be made.
  static std::unique_ptr<Win32Window> Open(KeyboardData& keyboard, const std::wstring& title);
  ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Shows the video: its text screen or its graph as it says, or the graph
  // whatever it says when `graphOnly` (the console's graph window). Only
  // what changed since the last call is painted again.
  void Present(Video& video, bool graphOnly = false);
  // Handles the messages that are there, without waiting.
  void PumpMessages();
  // After the program's end: shows `title` and waits, in the system, until
  // a key goes down in the window or it is closed.
  void KeepUntilDismissed(const std::wstring& title);
  // After the program's end: Windows's message box ("VRZ", one OK button)
  // over the window, holding `text`; a warning rather than a notice when
  // `warning`. True once it is dismissed; false when it cannot be shown.
  // The window goes on painting and blinking beneath it.
  bool ShowEndBox(const std::wstring& text, bool warning);
  void SetTitle(const std::wstring& title);
  bool Closed() const { return closed_; }
  int scale() const { return scale_; }

 private:
  Win32Window(KeyboardData& keyboard, int scale);
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // A key message: true when it was taken as a PC key (no WM_CHAR wanted).
  bool Key(UINT message, WPARAM wParam, LPARAM lParam);
  void Apply(const std::vector<KeyEvent>& events);
  void Invalidate(const PictureRect& area);
  void Paint();
  void UpdateBlinkTimer();

  KeyboardData& keyboard_;
  HWND window_ = nullptr;
  int scale_ = 1;
  bool closed_ = false;
  bool dismissed_ = false;
  bool waitingForDismissal_ = false;
  bool blinkOn_ = true;
  bool blinkTimer_ = false;
  bool presentedOnce_ = false;
  ScreenCopy shown_;
  std::vector<uint32_t> picture_;
};

}  // namespace vrz
