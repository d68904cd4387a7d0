#!/usr/bin/env bash
# Where platform code and the environment may be, over the sources: the PC
# model includes the standard library and itself only; no shared source
# chooses its platform by #ifdef (each platform's code is in its own files,
# which cmake/sources.cmake names); only the composition root (src/main)
# reads the environment. Each line that breaks a rule is shown.
set -euo pipefail
src="${VRZ_SOURCE_DIR:?}/src"
broken=0
breaks() {
  local rule=$1 found
  shift
  if found=$("$@"); then
    echo "FAIL: $rule" >&2
    echo "$found" >&2
    broken=1
  fi
}
# A standard header has neither "." nor "/" in its name: <unistd.h>,
# <sys/stat.h>, <windows.h> and <SDL.h> all have one.
breaks "src/pc includes a system header" \
  grep -rnE '^\s*#\s*include\s*<[^>]*[./][^>]*>' "$src/pc"
outside_pc() {
  grep -rnE '^\s*#\s*include\s*"' "$src/pc" | grep -vE '#\s*include\s*"pc/'
}
breaks "src/pc includes a header from outside the PC model" outside_pc
breaks "a source chooses its platform by #if" \
  grep -rnwE '_WIN32|_WIN64|__linux__|__unix__|__APPLE__|__MINGW32__|__MINGW64__' "$src"
breaks "the environment is read outside the composition root" \
  grep -rnE --exclude-dir=main '\b(getenv|_wgetenv|secure_getenv|GetEnvironmentVariable[AW]?|_wenviron|environ)\b' "$src"
exit "$broken"
