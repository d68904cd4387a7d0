#!/usr/bin/env bash
# The installer under Wine, in a prefix of its own. Silent and not elevated
# (/S /CURRENTUSER: Wine's user is an administrator), it installs for the
# user alone: the programs in %LOCALAPPDATA%\Programs\VRZ, the user's
# Start-menu entries, whose working folder is the program's, and curve
# shortcut on the desktop, an uninstall entry under HKCU with publisher,
# version, icon and size, nothing under HKLM; with a display, its
# demonstration entry starts the program, which makes the user's
# Documents\VRZ. The silent uninstaller then leaves no file, folder or key
# behind. Run as administrator (no /CURRENTUSER) it installs for all users:
# Program Files, the common Start menu and desktop, HKLM; its uninstaller
# takes all that away.
#
#   installer_under_wine.bash SETUP.exe VERSION WINEPREFIX
set -euo pipefail
setup=${1:?installer} version=${2:?version} prefix=${3:?wine prefix}
here="$(cd "$(dirname "$0")" && pwd)"
# No menu entries or desktop files of Wine's own (in the prefix or the home
# folder) for the shortcuts the installer makes.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
fail() { echo "FAIL: $*" >&2; exit 1; }
cleanup() { wineserver -k 2>/dev/null || true; }
trap cleanup EXIT

# The installer's own version information and the program's icon.
rc=$(x86_64-w64-mingw32-windres -i "$setup" -O rc 2>&1) || fail "windres cannot read $setup"
for want in '"ProductName", "VRZ"' "\"ProductVersion\", \"$version\"" \
  '"CompanyName", "Mainteneurs de vrz"' "\"FileDescription\", \"Installation de VRZ $version\"" \
  '"LegalCopyright", L"\251 2026 Mainteneurs de vrz"' '"\000\000\000\000", 1, 32,'; do
  grep -qF -- "$want" <<<"$rc" || fail "the installer has no $want"
done

rm -rf "$prefix"
wineboot --init >/dev/null 2>&1
wineserver -w
user=$(ls "$prefix/drive_c/users" | grep -vx Public | head -n 1)
home="$prefix/drive_c/users/$user"
# The user's Documents and Desktop folders of the prefix (Wine links them
# to the home folder).
for folder in Documents Desktop; do
  [[ -L "$home/$folder" ]] && rm "$home/$folder"
  mkdir -p "$home/$folder"
done
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\VRZ'
query() { wine reg query "$1\\$key" /v "$2" 2>/dev/null | tr -d '\r' | awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^  /, ""); print }'; }
has_key() { wine reg query "$1\\$key" >/dev/null 2>&1; }
# Everything on drive C: but Windows's own folder and the temporary files
# (the uninstaller runs from a copy there, which Windows removes at the next
# start), to compare before and after.
listing() {
  (cd "$prefix/drive_c" && find . \( -path ./windows -o -path "./users/$user/Temp" \) -prune -o -print | sort)
}
run() { wine "$@"; wineserver -w; }

check_mode() {
  local mode=$1 installed=$2 menu=$3 root=$4 other=$5 windows_folder=$6 desktop=$7
  for file in vrz.exe vrz-courbe.exe vrz-demo.cmd LISEZMOI.txt desinstaller.exe; do
    [[ -e "$installed/$file" ]] || fail "$mode: $installed/$file is not installed"
  done
  [[ -e "$desktop/Courbe VRZ (glisser un fichier ici).lnk" ]] || fail "$mode: no curve shortcut in $desktop"
  for link in "VRZ.lnk" "VRZ (démonstration).lnk" "Lisez-moi.lnk"; do
    [[ -e "$menu/$link" ]] || fail "$mode: no $menu/$link"
  done
  # The entries start in the program's folder; started there, the program
  # works in the user's Documents\VRZ.
  local lnk
  lnk=$(python3 "$here/read_lnk.py" "$menu/VRZ.lnk")
  grep -qixF "workdir: $windows_folder" <<<"$lnk" || fail "$mode: VRZ.lnk starts elsewhere: $lnk"
  grep -qixF "target: $windows_folder\\vrz.exe" <<<"$lnk" || fail "$mode: VRZ.lnk is not vrz.exe: $lnk"
  lnk=$(python3 "$here/read_lnk.py" "$menu/VRZ (démonstration).lnk")
  grep -qixF "workdir: $windows_folder" <<<"$lnk" || fail "$mode: the demonstration starts elsewhere: $lnk"
  # The uninstall entry.
  has_key "$root" || fail "$mode: no uninstall entry under $root"
  has_key "$other" && fail "$mode: an uninstall entry under $other too"
  [[ $(query "$root" DisplayName) == VRZ ]] || fail "$mode: DisplayName $(query "$root" DisplayName)"
  [[ $(query "$root" DisplayVersion) == "$version" ]] || fail "$mode: DisplayVersion $(query "$root" DisplayVersion)"
  [[ $(query "$root" Publisher) == "Mainteneurs de vrz" ]] || fail "$mode: Publisher $(query "$root" Publisher)"
  [[ $(query "$root" DisplayIcon) == "$windows_folder\\vrz.exe,0" ]] \
    || fail "$mode: DisplayIcon $(query "$root" DisplayIcon)"
  [[ $(query "$root" UninstallString) == "\"$windows_folder\\desinstaller.exe\"" ]] \
    || fail "$mode: UninstallString $(query "$root" UninstallString)"
  local size
  size=$(query "$root" EstimatedSize)
  local kb=$(( $(du -sk --apparent-size "$installed" | cut -f1) ))
  ((size > 0 && size >= kb - 8 && size <= kb + 8)) 2>/dev/null \
    || fail "$mode: EstimatedSize $size, the folder holds $kb KB"
}

# ---- For the user alone, without administrator rights.
before=$(listing)
run "$setup" /S /CURRENTUSER
installed="$home/AppData/Local/Programs/VRZ"
menu="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/VRZ"
check_mode "for the user" "$installed" "$menu" HKCU HKLM "C:\\users\\$user\\AppData\\Local\\Programs\\VRZ" \
  "$home/Desktop"
# Started from its Start-menu entry (with a display to show its window), the
# demonstration makes Documents\VRZ and works there; it is then stopped
# with the Wine server, and the folder, the user's, is taken away by hand.
if [[ -n "${DISPLAY:-}" ]]; then
  wine start /unix "$menu/VRZ (démonstration).lnk" >/dev/null 2>&1
  for _ in $(seq 300); do [[ -d "$home/Documents/VRZ" ]] && break; sleep 0.1; done
  [[ -d "$home/Documents/VRZ" ]] || fail "the Start-menu entry never made Documents\VRZ"
  wineserver -k 2>/dev/null || true
  wineserver -w
  rmdir "$home/Documents/VRZ"
fi
run "$installed/desinstaller.exe" /S
# The uninstaller removes itself from a copy Windows runs once it is done.
for _ in $(seq 50); do [[ -e "$installed" ]] || break; sleep 0.1; done
has_key HKCU && fail "for the user: the uninstall entry stays"
[[ "$(listing)" == "$before" ]] || fail "for the user: the uninstaller leaves $(diff <(echo "$before") <(listing) | grep '^>' || true)"

# ---- For all users, run as administrator (Wine's user is one).
before=$(listing)
run "$setup" /S
installed="$prefix/drive_c/Program Files/VRZ"
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/VRZ"
check_mode "for all users" "$installed" "$menu" HKLM HKCU 'C:\Program Files\VRZ' \
  "$prefix/drive_c/users/Public/Desktop"
run "$installed/desinstaller.exe" /S
for _ in $(seq 50); do [[ -e "$installed" ]] || break; sleep 0.1; done
has_key HKLM && fail "for all users: the uninstall entry stays"
[[ "$(listing)" == "$before" ]] || fail "for all users: the uninstaller leaves $(diff <(echo "$before") <(listing) | grep '^>' || true)"

echo "installer under Wine: passed"
