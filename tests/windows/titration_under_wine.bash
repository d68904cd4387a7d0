#!/usr/bin/env bash
# vrz.exe under Wine in its window on an Xvfb of its own: COM1 is the
# pseudo-terminal of vrz-meter (Wine's Ports key makes the prefix's
# dosdevices/com1 link to it), drive A: a folder of the test (dosdevices/a:),
# the keys typed with xdotool. A whole titration saves its two files byte for
# byte and says where they went, in a message box read by a Windows program
# of the tests (read_message_box.exe, which presses its OK); the break key
# after a point ends the run with status 255 and says where the point is
# kept, in the box too; closing the window is the break key too. With no
# VRZ_COM1, a USB-serial adapter that Windows numbered COM9 is found by
# itself. A titration through its jump, run from a folder with a space in
# its name, gives the curve command in its end notes; that command, run by
# cmd, has vrz-courbe.exe analyse the saved file and write its French table
# and the same pictures as the Linux vrz-courbe; a vrz-courbe.exe alone on
# its console waits for Enter before it goes.
# Started in its own folder, as the Start-menu entries start it, the
# program saves C: (and A: without a USB stick) in the user's
# Documents\VRZ; with a stick (a drive Wine calls removable), A: is the
# stick, and a protected file there is the disk problem, retried with
# nothing lost; a Documents on a share that does not answer is said in
# French (on standard error, or in a message box when there is none) and
# C:\users\<user>\VRZ used instead.
#
#   titration_under_wine.bash WINDOWS_BUILD_DIR VRZ_METER WINEPREFIX [VRZ_COURBE]
#
# The prefix is one `wineboot --init` made fresh for this run of the tests.
set -euo pipefail
build=${1:?windows build folder} meter_tool=${2:?vrz-meter} prefix=${3:?wine prefix}
linux_courbe=${4:-$(dirname "$meter_tool")/vrz-courbe}
export WINEPREFIX=$prefix WINEDEBUG=-all
work=$(mktemp -d /tmp/vrz-wine-XXXXXX)
meter_pid= xvfb_pid= vrz_pid=
listed_adapter= listed_port=
meter_options=(--readings 7.02) program=$build/vrz.exe
cleanup() {
  [[ -n "$vrz_pid" ]] && kill "$vrz_pid" 2>/dev/null
  wineserver -k 2>/dev/null || true
  [[ -n "$meter_pid" ]] && kill "$meter_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work" "$prefix/dosdevices/a:" "$prefix/dosdevices/e:"
  true
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- meter heard:" >&2; cat "$work/meter.log" >&2 || true
  echo "--- vrz said:" >&2; grep -v '^ALSA' "$work/vrz.out" >&2 || true
  exit 1
}

number=$((400 + $$ % 100))
while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do [[ -e /tmp/.X11-unix/X$number ]] && break; sleep 0.025; done
export DISPLAY=":$number"

# COM1 and A: of the prefix, read by Wine when its server starts.
mkdir "$work/drive"
ln -sfn "$work/drive" "$prefix/dosdevices/a:"
printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n"COM1"="%s"\r\n' \
  "$work/meter" >"$work/ports.reg"
wineserver -k 2>/dev/null || true
wine regedit "$work/ports.reg" >/dev/null 2>&1
wineserver -w

# What the window shows, from its pixels (640 x 480 at scale 1 on this
# screen): the acquisition's yellow entry box, the save dialogue's yellow
# drive prompt on row 5.
cat >"$work/look.py" <<'PY'
import struct, sys
data = sys.stdin.buffer.read()
if len(data) < 100: sys.exit(1)
h = struct.unpack('>25I', data[:100])
width, height, line = h[4], h[5], h[12]
pixels = data[h[0] + h[19] * 12:]
def yellow(y0, y1, x0, x1):
    count = 0
    for y in range(y0, min(y1, height)):
        row = pixels[y * line:(y + 1) * line]
        for x in range(x0, min(x1, width)):
            b, g, r = row[x * 4], row[x * 4 + 1], row[x * 4 + 2]
            if r == 0xFF and g == 0xFF and b == 0x55: count += 1
    return count
want = sys.argv[1]
if want == 'graph': sys.exit(0 if yellow(336, 346, 0, 640) > 300 else 1)
# "disque non pr\x88t ou prot\x82g\x82" in light magenta on row 16.
if want == 'retry':
    count = 0
    for y in range(280, 296):
        row = pixels[y * line:(y + 1) * line]
        for x in range(0, 640):
            if row[x * 4] == 0xFF and row[x * 4 + 1] == 0x55 and row[x * 4 + 2] == 0xFF: count += 1
    sys.exit(0 if count > 100 else 1)
if want == 'save': sys.exit(0 if yellow(104, 120, 0, 640) > 100 and yellow(336, 346, 0, 640) < 300 else 1)
def coloured(rgb, y0, y1, x0, x1):
    r0, g0, b0 = rgb
    count = 0
    for y in range(y0, min(y1, height)):
        row = pixels[y * line:(y + 1) * line]
        for x in range(x0, min(x1, width)):
            if (row[x * 4 + 2], row[x * 4 + 1], row[x * 4]) == (r0, g0, b0): count += 1
    return count
# "1 ou 2 " in light blue: the port prompt, the only light blue of the
# screens before it.
if want == 'port': sys.exit(0 if coloured((0x55, 0x55, 0xFF), 0, 480, 0, 640) > 50 else 1)
# "Valider la mesure quand pH stable" under the input box (yellow, then
# light cyan): drawn at each reading, blacked out once the Enter that
# confirms the point is taken, after the keyboard flush that goes with it.
def prompt():
    return yellow(400, 408, 300, 620) + coloured((0x55, 0xFF, 0xFF), 400, 408, 300, 620)
if want == 'readings': sys.exit(0 if prompt() > 100 else 1)
if want == 'entry': sys.exit(0 if prompt() == 0 else 1)
PY
window=
shows() { xwd -silent -id "$window" 2>/dev/null | python3 "$work/look.py" "$1"; }
heard() { grep -c "$1" "$work/meter.log" 2>/dev/null || true; }
# Polls `condition` for up to `tenths` tenths of a second.
within() {
  local tenths=$1; shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  return 1
}
# True once the program's window is up; `window` names it.
program_window() {
  window=$(xdotool search --name '^VRZ$' 2>/dev/null | head -n 1)
  [[ -n "$window" ]]
}
heard_more() { (($(heard "$1") > $2)); }
ended() { ! kill -0 "$vrz_pid" 2>/dev/null; }
# Keys into the window, typed once: each goes when the window shows a
# state past the program's last keyboard flush.
type_keys() { xdotool type --window "$window" --delay 30 -- "$1"; }
enter() { xdotool key --window "$window" Return; }

start() {
  rm -f "$work/drive"/* "$work/meter.log"
  "$meter_tool" --verbose "${meter_options[@]}" --link "$work/meter" >"$work/meter.log" 2>&1 &
  meter_pid=$!
  within 50 test -e "$work/meter" || fail "vrz-meter made no port"
  # The device map lives as long as the Wine server: written just before the
  # program, which then finds the same server.
  if [[ -n "$listed_adapter" ]]; then
    wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "$listed_adapter" /t REG_SZ \
      /d "$listed_port" /f >/dev/null 2>&1 || fail "no SERIALCOMM entry for $listed_adapter"
  fi
  (cd "${start_in:-$work}" && VRZ_DISPLAY=window exec wine "$program" >"$work/vrz.out" 2>&1) &
  vrz_pid=$!
  within 300 program_window || fail "no window"
  # Port 1 at 9600 baud: the meter is asked who it is. The port key goes
  # once the prompt shows: the program empties its keyboard as it shows it;
  # the rate field that follows empties nothing, nor does the calibration
  # prompt after the meter's identification.
  within 300 shows port || fail "no port prompt"
  type_keys 1
  enter
  within 100 heard_more '3F 54 59 0D' 0 || fail "the meter was never asked who it is"
  type_keys ' '
  within 100 shows graph || fail "no acquisition screen"
}
# One point, typed at the volume entry: the volume up to its readings
# (their prompt shows), then Enter, up to the blacked-out prompt: the
# program empties its keyboard as it takes the Enter, and the next keys go
# after that.
point() {
  local before
  before=$(heard '3F 52 44 20 70 48 0D')
  type_keys "$1"$'\r'
  within 100 heard_more '3F 52 44 20 70 48 0D' "$before" || fail "no reading for $1"
  within 100 shows readings || fail "no readings shown for $1"
  enter
  within 100 shows entry || fail "the Enter for $1 was never taken"
}
finish() {
  kill "$meter_pid" 2>/dev/null || true
  wait "$meter_pid" 2>/dev/null || true
  meter_pid=
}

regressi=$'EVARISTE REGRESSI 2.0\r\nPh-m\x8Atre Tacussel PHM 210\r\nV pH\r\nvolume de r\x82actif ajout\x82\r\npH mesur\x82\r\nessai\r\n 1.2500000000E+01  7.0200000000E+00\r\n'
sheet=$'essai\r\nV\tpH\r\n 1.2500000000E+01\t 7.0200000000E+00\r\n'

# ---- A whole titration, saved on A:.
start
point 12.5
type_keys 1000$'\r'
within 100 shows save || fail "no save dialogue"
xdotool type --window "$window" --delay 30 -- $'\ressai\ressai\r'
# The message box says where the files went; its OK ends the program.
box=$(wine "$build/read_message_box.exe" 2>/dev/null | tr -d '\r') || fail "no message box after the save"
grep -qxF 'Fichiers enregistrés : A:\essai.RRR, A:\essai.XLS' <<<"$box" || fail "the box says: $box"
printf '%s' "$regressi" >"$work/expected.RRR"
printf '%s' "$sheet" >"$work/expected.XLS"
cmp "$work/expected.RRR" "$work/drive/essai.RRR" || fail "essai.RRR: $(od -c "$work/drive/essai.RRR")"
cmp "$work/expected.XLS" "$work/drive/essai.XLS" || fail "essai.XLS: $(od -c "$work/drive/essai.XLS")"
within 100 ended || fail "the window never went after the box's OK"
wait "$vrz_pid" || fail "status $? after the save"
vrz_pid=
grep -qF 'Fichiers enregistrés : A:\essai.RRR, A:\essai.XLS' "$work/vrz.out" \
  || fail "standard output does not say where the files went"
finish

# ---- A titration through its jump at 10 mL (the meter's curve at the
# volume of each point), vrz.exe and vrz-courbe.exe in a folder whose name
# has a space: the end notes give the curve command in Windows words, and
# that command, run by cmd, analyses the saved file.
mkdir "$work/Programmes VRZ"
cp "$build/vrz.exe" "$build/vrz-courbe.exe" "$work/Programmes VRZ/"
program="$work/Programmes VRZ/vrz.exe"
meter_options=(--volume-file "$work/volume" --settle 0 --noise 0)
start
for volume in 0 2 4 6 8 9 9.5 10 10.5 11 12 14 16; do
  echo "$volume" >"$work/volume"
  point "$volume"
done
type_keys 1000$'\r'
within 100 shows save || fail "no save dialogue"
xdotool type --window "$window" --delay 30 -- $'\rcourbe\rtitrage au saut\r'
box=$(wine "$build/read_message_box.exe" 2>/dev/null | tr -d '\r') || fail "no message box after the save"
grep -qxF 'Fichiers enregistrés : A:\courbe.RRR, A:\courbe.XLS' <<<"$box" || fail "the box says: $box"
grep -q '^Courbe : ' <<<"$box" || fail "the box has no curve command: $box"
within 100 ended || fail "the window never went after the box's OK"
wait "$vrz_pid" || fail "status $? after the save"
vrz_pid=
finish
program=$build/vrz.exe meter_options=(--readings 7.02)
command=$(sed -n 's/^Courbe : //p' "$work/vrz.out" | tr -d '\r')
expected='"Z:'$(printf '%s' "$work" | tr / '\\')'\Programmes VRZ\vrz-courbe.exe" A:\courbe.RRR'
[[ "$command" == "$expected" ]] || fail "curve command: [$command], not [$expected]"
printf '@echo off\r\n%s\r\n' "$command" >"$work/courbe.cmd"
status=0
# A French user's Windows: the CSV takes decimal commas and semicolons.
(cd "$work" && LC_ALL=fr_FR.UTF-8 wine cmd /c courbe.cmd </dev/null >"$work/courbe.out" 2>&1) \
  || status=$?
((status == 0)) || fail "vrz-courbe.exe status $status: $(cat "$work/courbe.out")"
grep -q '^Équivalence 1 : V = 10,[0-9][0-9] mL' "$work/courbe.out" \
  || fail "no equivalence line: $(cat "$work/courbe.out")"
grep -qF 'Écrits : A:\courbe.csv, A:\courbe.png, A:\courbe.svg' "$work/courbe.out" \
  || fail "the outputs were not said: $(cat "$work/courbe.out")"
echo "--- vrz-courbe.exe said:"; tr -d '\r' <"$work/courbe.out"
grep -q '^16;[0-9]*,[0-9]*;' "$work/drive/courbe.csv" \
  || fail "the CSV is not in French: $(cat "$work/drive/courbe.csv")"
# The same file analysed on Linux: the same pictures, byte for byte.
mkdir "$work/linux"
cp "$work/drive/courbe.RRR" "$work/linux/"
"$linux_courbe" -q "$work/linux/courbe.RRR" || fail "the Linux vrz-courbe failed"
for output in courbe.png courbe.svg; do
  cmp "$work/linux/$output" "$work/drive/$output" || fail "$output differs from the Linux one"
done
echo "vrz-courbe.exe: $(stat -c %s "$work/drive/courbe.png") bytes of PNG, the same as on Linux"

# The file dropped on vrz-courbe.exe: Windows opens a console for it alone.
# The results stay there with the prompt below them until Enter.
rm -f "$work/drive"/courbe.{csv,png,svg}
courbe_exe='Z:'$(printf '%s' "$work" | tr / '\\')'\Programmes VRZ\vrz-courbe.exe'
(cd "$work" && exec wine start /wait "$courbe_exe" 'A:\courbe.RRR' </dev/null >/dev/null 2>&1) &
vrz_pid=$!
for output in csv png svg; do
  within 100 test -e "$work/drive/courbe.$output" || fail "courbe.$output never written"
done
window=
within 100 eval 'window=$(xdotool search --name "vrz-courbe.exe" 2>/dev/null | head -n 1); [[ -n $window ]]' \
  || fail "no console for the dropped file"
# Its fifth line (16 pixels a line), the prompt, shows in the console's
# light grey on black.
prompt_shown() {
  xwd -silent -id "$window" 2>/dev/null | python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
h = struct.unpack(">25I", data[:100])
width, line = h[4], h[12]
pixels = data[h[0] + h[19] * 12:]
lit = sum(1 for y in range(64, 80) for x in range(width) if pixels[y * line + x * 4 + 1] > 0x80)
sys.exit(0 if lit > 100 else 1)'
}
within 100 prompt_shown || fail "the console shows no prompt"
kill -0 "$vrz_pid" 2>/dev/null || fail "vrz-courbe.exe went without waiting for Enter"
# (xdotool may complain of the console's window once the key is sent.)
xdotool key --window "$window" Return 2>/dev/null || true
within 100 ended || fail "vrz-courbe.exe never went after Enter"
wait "$vrz_pid" || fail "vrz-courbe.exe status $? in its own console"
vrz_pid=
rm -f "$work/drive"/courbe.*


start
point 7
within 30 heard_more '3F 52 44 20 70 48 0D' 1 || true
xdotool key --window "$window" ctrl+c
box=$(wine "$build/read_message_box.exe" 2>/dev/null | tr -d '\r') || fail "no message box after the break"
grep -q '^1 point de mesure est conservé dans [A-Z]:\\[^/]*\\vrz\\vrz-[^/\\]*\.RRR$' <<<"$box" \
  || fail "the box says: $box"
within 100 ended || fail "the window never went after the box's OK"
status=0
wait "$vrz_pid" || status=$?
vrz_pid=
((status == 255)) || fail "status $status after the break"
grep -q '1 point de mesure est conservé dans [A-Z]:\\[^/]*\\vrz\\vrz-[^/\\]*\.RRR' "$work/vrz.out" \
  || fail "standard output does not say where the point is kept"
[[ ! -e "$work/drive/essai.RRR" ]] || fail "a file saved after the break"
finish

# ---- Closing the window (Alt+F4) is the break too: status 255, at once.
start
xdotool key --window "$window" alt+F4
within 100 ended || fail "the program goes on once its window is closed"
status=0
wait "$vrz_pid" || status=$?
vrz_pid=
((status == 255)) || fail "status $status after the window was closed"
finish

# ---- No VRZ_COM1: the meter is on a USB-serial adapter that Windows
# numbered COM9 (listed in SERIALCOMM as an FTDI port, \Device\VCP0), and
# COM1 leads nowhere; the program finds the adapter by itself.
printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n"COM1"=-\r\n"COM9"="%s"\r\n' \
  "$work/meter" >"$work/ports.reg"
wineserver -k 2>/dev/null || true
wine regedit "$work/ports.reg" >/dev/null 2>&1
wineserver -w
listed_adapter='\Device\VCP0' listed_port=COM9
start
grep -qF 'COM9' "$work/vrz.out" && fail "COM9 named as a problem: $(cat "$work/vrz.out")"
xdotool key --window "$window" alt+F4
within 100 ended || fail "the program goes on once its window is closed"
wait "$vrz_pid" || true
vrz_pid=
finish

# ---- Where the files go on a school PC: started in its own folder (as the
# Start-menu entries start it), the program works in the user's
# Documents\VRZ, which it makes. The prefix has no A: now; its Documents
# is a folder of its own (Wine links it to the home folder).
user=$(ls "$prefix/drive_c/users" | grep -vx Public | head -n 1)
documents="$prefix/drive_c/users/$user/Documents"
[[ -L "$documents" ]] && rm "$documents"
mkdir -p "$documents"
rm -f "$prefix/dosdevices/a:"
mkdir "$work/programme" "$work/stick"
cp "$build/vrz.exe" "$work/programme/"
wineserver -k 2>/dev/null || true
wineserver -w
saved_in() {  # titration of one point, saved on drive $1 as essai
  point 12.5
  type_keys 1000$'\r'
  within 100 shows save || fail "no save dialogue"
  xdotool type --window "$window" --delay 30 -- "$1"$'\ressai\ressai\r'
}
said() { grep -qF -- "$1" "$work/vrz.out" || fail "standard output does not say: $1"; }
# The box of the end notes read and its OK pressed (read_message_box.exe),
# then the end of the run.
end_run() {
  box=$(wine "$build/read_message_box.exe" 2>/dev/null | tr -d '\r') || fail "no message box after the save"
  grep -qF -- "$1" <<<"$box" || fail "the box says: $box"
  within 100 ended || fail "the window never went after the box's OK"
  wait "$vrz_pid" || fail "status $? after the save"
  vrz_pid=
  finish
}

# No USB stick: A: is that same Documents\VRZ.
start_in="$work/programme" program="$work/programme/vrz.exe" start
saved_in a
end_run "Fichiers enregistrés : C:\users\\$user\Documents\VRZ\essai.RRR"
cmp "$work/expected.RRR" "$documents/VRZ/essai.RRR" || fail "A: without a stick is not Documents\VRZ"
cmp "$work/expected.XLS" "$documents/VRZ/essai.XLS" || fail "essai.XLS is not in Documents\VRZ"
said "Fichiers enregistrés : C:\users\\$user\Documents\VRZ\essai.RRR, C:\users\\$user\Documents\VRZ\essai.XLS"
[[ -z "$(ls -A "$work/programme" | grep -vx vrz.exe)" ]] || fail "files in the program's folder: $(ls "$work/programme")"
rm "$documents/VRZ"/essai.*

# A USB stick as E: (a drive Wine calls removable): A: is the stick, C: is
# still Documents\VRZ.
ln -sfn "$work/stick" "$prefix/dosdevices/e:"
printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\r\n"e:"="floppy"\r\n' >"$work/drives.reg"
wineserver -k 2>/dev/null || true
wine regedit "$work/drives.reg" >/dev/null 2>&1
wineserver -w
start_in="$work/programme" program="$work/programme/vrz.exe" start
saved_in c
end_run "Fichiers enregistrés : C:\users\\$user\Documents\VRZ\essai.RRR"
cmp "$work/expected.RRR" "$documents/VRZ/essai.RRR" || fail "C: is not Documents\VRZ"
[[ ! -e "$work/stick/essai.RRR" ]] || fail "C: went to the stick"
said "Fichiers enregistrés : C:\users\\$user\Documents\VRZ\essai.RRR"

# A: on the stick, whose essai.RRR is read-only (as a write-protected stick
# refuses it): the disk problem is shown and retried once the user has seen
# to it; nothing is lost.
printf 'ancien\r\n' >"$work/stick/essai.RRR"
chmod 444 "$work/stick/essai.RRR"
start
saved_in a
within 100 shows retry || fail "the protected stick was never shown as a disk problem"
chmod 644 "$work/stick/essai.RRR"
xdotool key --window "$window" space
end_run "Fichiers enregistrés : E:\essai.RRR, E:\essai.XLS"
cmp "$work/expected.RRR" "$work/stick/essai.RRR" || fail "essai.RRR is not on the stick"
cmp "$work/expected.XLS" "$work/stick/essai.XLS" || fail "essai.XLS is not on the stick"
said "Fichiers enregistrés : E:\essai.RRR, E:\essai.XLS"

# Documents redirected to a network share that does not answer: tried
# once, then C:\users\<user>\VRZ, said in French before the first screen.
printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders]\r\n"Personal"="\\\\\\\\vrz-absent\\\\eleves\\\\Documents"\r\n' >"$work/shell.reg"
wineserver -k 2>/dev/null || true
wine regedit "$work/shell.reg" >/dev/null 2>&1
wineserver -w
start_in="$work/programme" program="$work/programme/vrz.exe" start
xdotool key --window "$window" alt+F4
within 100 ended || fail "the program goes on once its window is closed"
wait "$vrz_pid" || true
vrz_pid=
finish
grep -qF "le dossier Documents (\\\\vrz-absent\\eleves\\Documents) n'est pas accessible" "$work/vrz.out" \
  || fail "the offline Documents is not said: $(cat "$work/vrz.out")"
grep -qF "Les fichiers du lecteur C: seront enregistrés dans C:\users\\$user\VRZ." "$work/vrz.out" \
  || fail "the folder used instead is not said: $(cat "$work/vrz.out")"
[[ -d "$prefix/drive_c/users/$user/VRZ" ]] || fail "no VRZ folder in the user's folder"

# The same started as from the desktop (`start`: a console of its own,
# which the program lets go, so no standard error): the notice is a message
# box, read and closed by read_message_box.exe, and the program goes on.
(cd "$work/programme" && VRZ_COM1=sim exec wine start /wait /unix "$work/programme/vrz.exe" \
  >"$work/vrz.out" 2>&1) &
vrz_pid=$!
box=$(wine "$build/read_message_box.exe" 2>/dev/null | tr -d '\r') \
  || fail "no message box for the offline Documents"
grep -qF "le dossier Documents (\\\\vrz-absent\\eleves\\Documents) n'est pas accessible" <<<"$box" \
  || fail "the box says: $box"
grep -qF "Les fichiers du lecteur C: seront enregistrés dans C:\users\\$user\VRZ." <<<"$box" \
  || fail "the box says: $box"
within 100 program_window || fail "no window after the notice"
ended && fail "the program ended with its notice"
xdotool key --window "$window" alt+F4
within 100 ended || fail "the program goes on once its window is closed"
wait "$vrz_pid" || true
vrz_pid=

echo "titration under Wine: passed"
