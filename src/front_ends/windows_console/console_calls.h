#pragma once

#include <windows.h>

#include <vector>

namespace vrz {

// What the console front end asks of the Windows console, behind a seam so
// that tests can read the cells written and feed the key events (Wine's
// console shows neither as Windows does).
class ConsoleCalls {
 public:
  virtual ~ConsoleCalls() = default;

  // Takes the console: a screen buffer of the program's own, 80 x 25, its
  // input raw (Ctrl+C as a key, no line editing, no echo), Ctrl+Break
  // caught. False when there is no console.
  virtual bool Take() = 0;
  // Gives the console back as it was: the user's screen, modes and title.
  virtual void GiveBack() = 0;
  // `count` cells of one row from `column` (both from 0).
  virtual void WriteCells(const CHAR_INFO* cells, int column, int row, int count) = 0;
  virtual void SetCursor(int column, int row, bool visible) = 0;
  // Signalled while input events wait to be read.
  virtual HANDLE InputHandle() = 0;
  // Signalled when Ctrl+Break (or Ctrl+C from another console) came; the
  // front end resets it.
  virtual HANDLE BreakHandle() = 0;
  // The input events there are now, without waiting.
  virtual std::vector<INPUT_RECORD> ReadInput() = 0;
  // The keyboard's lock states now.
  virtual void LockStates(bool& capsLock, bool& numLock, bool& scrollLock) = 0;
  virtual void SetTitle(const wchar_t* title) = 0;
};

// The real console of the process.
class Win32ConsoleCalls final : public ConsoleCalls {
 public:
  Win32ConsoleCalls();
  ~Win32ConsoleCalls() override;
  bool Take() override;
  void GiveBack() override;
  void WriteCells(const CHAR_INFO* cells, int column, int row, int count) override;
  void SetCursor(int column, int row, bool visible) override;
  HANDLE InputHandle() override { return input_; }
  HANDLE BreakHandle() override;
  std::vector<INPUT_RECORD> ReadInput() override;
  void LockStates(bool& capsLock, bool& numLock, bool& scrollLock) override;
  void SetTitle(const wchar_t* title) override;

 private:
  HANDLE input_ = nullptr;
  HANDLE userScreen_ = nullptr;
  HANDLE screen_ = nullptr;
  DWORD userInputMode_ = 0;
  std::vector<wchar_t> userTitle_;
  bool taken_ = false;
};

}  // namespace vrz
