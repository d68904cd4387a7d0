// The last words on Windows: said when the console is closed, the user logs
// off, or the process crashes before the program could say its end notes.
#include <windows.h>

#include <array>
#include <atomic>
#include <csignal>

#include "front_ends/windows/standard_streams.h"
#include "main/last_words.h"

namespace vrz {
namespace {

// Two texts: the handlers read the one last published, the program writes
// the other, so that an end never sees half a line.
std::array<StreamText, 2> gWords;
std::atomic<int> gCurrent{-1};  // -1: nothing to say

void SayLastWords() {
  const int current = gCurrent.exchange(-1);
  if (current >= 0) WriteStreamText(STD_ERROR_HANDLE, gWords[static_cast<size_t>(current)]);
}

BOOL WINAPI OnConsoleEnd(DWORD /*event*/) {
  SayLastWords();
  return FALSE;  // the next handler, or the default end, as before
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* /*exception*/) {
  SayLastWords();
  return EXCEPTION_CONTINUE_SEARCH;
}

void OnEndingSignal(int signal) {
  SayLastWords();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void InstallLastWords() {
  // Installed first, so that the console front end's own handler (the break
  // key) runs before this one.
  ::SetConsoleCtrlHandler(OnConsoleEnd, TRUE);
  ::SetUnhandledExceptionFilter(OnCrash);
  for (int signal : {SIGTERM, SIGABRT, SIGSEGV, SIGFPE, SIGILL}) std::signal(signal, OnEndingSignal);
}

void SetLastWords(const std::vector<std::string>& cp437Lines) {
  if (cp437Lines.empty()) {
    gCurrent.store(-1);
    return;
  }
  std::string text;
  for (const std::string& line : cp437Lines) text += line + "\n";
  const int next = gCurrent.load() == 0 ? 1 : 0;
  gWords[static_cast<size_t>(next)] = StreamTextFromCp437(text);
  gCurrent.store(next);
}

}  // namespace vrz
