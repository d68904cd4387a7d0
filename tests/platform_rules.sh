#!/usr/bin/env bash
# Where platform code and the environment may be, over the sources: the PC
# model includes the standard library and itself only; no source chooses
# its platform by #if and no file both builds take includes a platform's
# header (each platform's code is in its own files, which
# cmake/sources.cmake names); only the composition root (src/main) reads
# the environment. Each line that breaks a rule is shown.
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
# A file both builds take (none of cmake/sources.cmake's lists names it)
# includes, itself or through a header of src/ it includes, no header of
# one platform.
only_lists() {
  awk '/^set\(VRZ_(POSIX|WINDOWS)_ONLY/ { on = 1; next }
       on { sub(/#.*/, ""); for (i = 1; i <= NF; ++i) { w = $i; sub(/\)$/, "", w);
            if (w != "") print w } if ($0 ~ /\)\s*$/) on = 0 }' \
    "${VRZ_SOURCE_DIR}/cmake/sources.cmake"
}
platform_header='^\s*#\s*include\s*<(unistd|fcntl|termios|poll|pwd|dirent|signal|windows|shellapi|SDL[A-Za-z_]*)\.h>|^\s*#\s*include\s*<sys/'
shared_with_platform_headers() {
  local entries file entry inc found=1
  mapfile -t entries < <(only_lists)
  while IFS= read -r file; do
    for entry in "${entries[@]}"; do
      if [[ $entry == */ && $file == "$entry"* ]] || [[ $file == "$entry" ]]; then continue 2; fi
    done
    if grep -HnE "$platform_header" "${VRZ_SOURCE_DIR}/$file"; then found=0; fi
    while IFS= read -r inc; do
      [[ -f "$src/$inc" ]] || continue
      if grep -HnE "$platform_header" "$src/$inc" | sed "s|^|$file includes |"; then found=0; fi
    done < <(sed -nE 's/^\s*#\s*include\s*"([^"]+)".*/\1/p' "${VRZ_SOURCE_DIR}/$file")
  done < <(cd "$VRZ_SOURCE_DIR" && find src -name '*.cpp' | sort)
  return "$found"
}
breaks "a file both builds take includes a header of one platform" shared_with_platform_headers
exit "$broken"
