#!/usr/bin/env bash
# The resources of the Windows programs, read back from the .exe files with
# windres: the icon with its sizes from 16 to 256 pixels, the version
# information (product, version of CMakeLists.txt, description, copyright)
# and the manifest (the user's own rights, per-monitor DPI awareness,
# Windows 10 and 11).
#
#   resources.bash WINDOWS_BUILD_DIR
set -euo pipefail
build=${1:?windows build folder}
root="$(cd "$(dirname "$0")/../.." && pwd)"
version=$(sed -n 's/^project(vrz VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$root/CMakeLists.txt")
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

check() {
  local exe=$1 description=$2 rc
  rc=$(x86_64-w64-mingw32-windres -i "$exe" -O rc 2>&1) || { fail "$exe: windres cannot read it"; return; }
  # The icon group: one element per size, "width height colors pad" in octal.
  local sizes
  sizes=$(sed -n 's/^ *"\\\([0-7]*\)\\\([0-7]*\)\\000\\000", 1, 32,.*/\1/p' <<<"$rc" |
    while read -r octal; do echo $((8#$octal == 0 ? 256 : 8#$octal)); done | sort -n | tr '\n' ' ')
  for size in 16 24 32 48 256; do
    [[ " $sizes" == *" $size "* ]] || fail "$exe: no ${size} x ${size} icon (sizes: $sizes)"
  done
  grep -q '^1 14 /\* RT_GROUP_ICON \*/' <<<"$rc" || fail "$exe: no icon group 1 (the window's icon)"
  local want
  for want in '"ProductName", "VRZ"' "\"ProductVersion\", \"$version\"" \
    "\"OriginalFilename\", \"$(basename "$exe")\"" '"CompanyName", "Mainteneurs de vrz"' \
    '"LegalCopyright", L"\251 2026 Mainteneurs de vrz"' "\"FileDescription\", L\"$description\"" \
    'requestedExecutionLevel level=""asInvoker""' 'PerMonitorV2' \
    'supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""'; do
    grep -qF -- "$want" <<<"$rc" || fail "$exe: no $want"
  done
  grep -qE "FILEVERSION ${version//./, }(, 0)*\$" <<<"$rc" || fail "$exe: FILEVERSION is not $version"
}

check "$build/vrz.exe" 'VRZ - titrage au pH-m\350tre PHM 210'
if [[ -e "$build/vrz-courbe.exe" ]]; then
  check "$build/vrz-courbe.exe" "VRZ - courbe et \\351quivalence d'un titrage"
fi
((failed == 0)) || exit 1
echo "resources of the Windows programs: passed"
