// The composition root on Windows: the Windows console or a Win32 window,
// the COM ports and the files through the Windows API.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "devices/windows/command_word.h"
#include "devices/windows/windows_file_system.h"
#include "devices/windows/windows_recovery_calls.h"
#include "devices/windows/windows_serial_ports.h"
#include "devices/windows/windows_text.h"
#include "devices/windows/work_folder.h"
#include "front_ends/win32_window/win32_window_front_end.h"
#include "front_ends/windows/standard_streams.h"
#include "front_ends/windows_console/windows_console_front_end.h"
#include "main/composition.h"
#include "pc/cp437.h"

namespace vrz {
namespace {

// Whether the program runs in a console the user opened (cmd, PowerShell,
// Windows Terminal). Started from the desktop, Windows gives the program a
// console of its own, which it is alone in: that one is let go, and the
// window shows the program instead.
bool InUsersConsole() {
  DWORD mode = 0;
  if (!::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode)) return false;
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) <= 1) {
    ::FreeConsole();
    return false;
  }
  return true;
}

// Said before the program's first screen: on standard error when there is
// one (a console, a file), else in a message box (started from the
// desktop, the console let go: its handle is left but leads nowhere).
void SayBeforeTheScreens(std::string_view cp437, UINT icon) {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  const StreamText text = StreamTextFromCp437(cp437);
  if (error == nullptr || error == INVALID_HANDLE_VALUE ||
      ::GetFileType(error) == FILE_TYPE_UNKNOWN) {
    ::MessageBoxW(nullptr, text.console.c_str(), L"VRZ", MB_OK | icon);
  } else {
    WriteStreamText(STD_ERROR_HANDLE, text);
  }
}

// Nothing shown yet: say why, and stop.
void SayAndStop(std::string_view cp437) {
  SayBeforeTheScreens(cp437, MB_ICONERROR);
  std::exit(1);
}

}  // namespace

Machine::FrontEndFactory SelectFrontEnd(const Settings& settings) {
  const std::string& display = settings.display;
  if (!display.empty() && display != "terminal" && display != "window") {
    SayAndStop("VRZ : VRZ_DISPLAY=" + Cp437FromUtf8(display) +
               " n'est pas reconnu ; valeurs possibles : terminal, window.\n");
  }
  // Asked whatever VRZ_DISPLAY says, so that the window never leaves a
  // console of its own open on the desktop.
  const bool inUsersConsole = display == "terminal" || InUsersConsole();
  if (display == "window" || !inUsersConsole) {
    return [](Video& video, KeyboardData& keyboard) -> std::unique_ptr<FrontEnd> {
      std::unique_ptr<FrontEnd> window = MakeWin32WindowFrontEnd(video, keyboard);
      if (!window) SayAndStop("VRZ : impossible d'ouvrir la fen\x88tre.\n");
      return window;
    };
  }
  return [](Video& video, KeyboardData& keyboard) -> std::unique_ptr<FrontEnd> {
    std::unique_ptr<FrontEnd> console = MakeWindowsConsoleFrontEnd(video, keyboard);
    if (!console) {
      SayAndStop("VRZ : la console ne peut pas \x88tre utilis\x82" "e.\n"
                 "Dans une fen\x88tre : VRZ_DISPLAY=window\n");
    }
    return console;
  };
}

namespace {

// vrz-courbe.exe beside vrz.exe, as the release puts it; none there, no
// curve command in the end notes.
std::string CurveProgramBesideThisOne() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() > 32768) return {};
    path.resize(path.size() * 2);
  }
  path.erase(path.find_last_of(L"\\/") + 1);
  path += L"vrz-courbe.exe";
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return Utf8FromWide(path);
}

}  // namespace

void AttachBackEnds(Machine& machine, const Settings& settings) {
  // Started from the Start menu (in its own folder): the files of C: go
  // to Documents\VRZ.
  const WorkFolderChoice work = EnterWorkFolder(SystemWorkFolderCalls());
  if (!work.notice.empty()) SayBeforeTheScreens(work.notice, MB_ICONWARNING);
  machine.files = std::make_unique<WindowsFileSystem>();
  machine.curveCommand = WindowsCurveCommand(CurveProgramBesideThisOne());
  AttachWindowsSerialPorts(machine, settings.com1, settings.com2);
}

RecoveryCalls& SystemRecoveryCalls() {
  static WindowsRecoveryCalls calls;
  return calls;
}

}  // namespace vrz
