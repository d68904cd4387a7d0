// Reads the program's message box from outside, as a user reads it, and
// presses its OK: run under the same Wine prefix as vrz.exe by the Windows
// script tests. Waits for a dialogue titled "VRZ" (looking every 100 ms, at
// most the milliseconds given, 30000 by default), writes its text in UTF-8
// on standard output, then clicks its OK button. Status 0 once done, 1 when
// no box came, 2 when it has no text.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// The box's message: the text of its static controls (Windows gives it the
// id 0xFFFF; Wine another), the icon's empty one aside.
BOOL CALLBACK CollectText(HWND child, LPARAM found) {
  wchar_t className[16] = {};
  ::GetClassNameW(child, className, 16);
  if (::lstrcmpiW(className, L"Static") != 0) return TRUE;
  const int length = ::GetWindowTextLengthW(child);
  if (length <= 0) return TRUE;
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(child, text.data(), length + 1)));
  *reinterpret_cast<std::wstring*>(found) += text;
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int timeoutMs = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 30000;
  HWND box = nullptr;
  for (int waited = 0; box == nullptr && waited <= timeoutMs; waited += 100) {
    box = ::FindWindowW(L"#32770", L"VRZ");
    if (box == nullptr) ::Sleep(100);
  }
  if (box == nullptr) return 1;
  std::wstring text;
  ::EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
  if (text.empty()) return 2;
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
  utf8 += '\n';
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()),
              &written, nullptr);
  const HWND ok = ::GetDlgItem(box, IDOK);
  if (ok != nullptr) {
    ::SendMessageW(ok, BM_CLICK, 0, 0);
  } else {
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  return 0;
}
