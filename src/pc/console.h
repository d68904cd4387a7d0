#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pc/echo_surface.h"
#include "pc/front_end.h"
#include "pc/keyboard_data.h"
#include "pc/video.h"

namespace vrz {

// The 80 x 25 colour text console and its keyboard, as the program uses them.
// Rows and columns count from 1. Writes go into the text screen's memory
// (they show nothing while the graph surface is up); the line input's echo
// goes to whichever screen is shown. A pending break request is acted on at
// the next key read, key test or write.
class Console {
 public:
  Console(Video& video, KeyboardData& keyboard, FrontEnd& frontEnd);

  // Text mode, colours light grey on black (those of the blank start screen).
  void Start();

  void MoveCursor(int column, int row);  // a place off the screen is ignored
  int CursorColumn() const { return video_.text.cursorColumn; }
  int CursorRow() const { return video_.text.cursorRow; }
  void ClearScreen();
  void ClearToEndOfLine();

  void SetTextColour(int colour);  // 16 and above: blinking colour mod 16
  void SetBackground(int colour);  // colour mod 8
  void HighIntensity();
  void LowIntensity();
  uint8_t Attribute() const { return attribute_; }

  void Write(std::string_view text);
  void WriteChar(uint8_t character);
  void WriteLineEnd();
  void WriteLine(std::string_view text) {
    Write(text);
    WriteLineEnd();
  }

  // One line of at most 126 characters, echoed, without its Enter.
  std::string ReadLine();
  // Whether a key waits, the second byte of an extended key included.
  bool KeyPending();
  // Waits for a key; an extended key gives 0, then its second byte.
  uint8_t ReadKey();
  // Sleeps until the front end has fed something (a key, a lock change, a
  // break); a break then ends the program.
  void WaitForInput();

  void StartTone(int hz);  // 18 Hz or less leaves the speaker as it is
  void StopTone();
  void Pause(int milliseconds);

  // Ends the program with "^C" and status 255 if a break was requested.
  void CheckBreak();

  // Told of every line the line input returns (the simulated meter watches
  // the volumes typed). Nothing else is affected.
  std::function<void(std::string_view)> lineObserver;

  // The line input echoes into this surface while it takes the echo.
  void AttachEchoSurface(EchoSurface* surface) { echo_ = surface; }

  FrontEnd& frontEnd() { return frontEnd_; }

 private:
  void PutCell(uint8_t character);
  void LineFeed();
  void ScrollUp();
  void Echo(uint8_t character);
  void EchoControl(uint8_t character);
  void Changed();

  Video& video_;
  KeyboardData& keyboard_;
  FrontEnd& frontEnd_;
  EchoSurface* echo_ = nullptr;
  uint8_t attribute_ = 0x07;
  int pendingScan_ = -1;  // second byte of an extended key not yet read
  std::string previousLine_;
};

}  // namespace vrz
