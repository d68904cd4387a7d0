#!/usr/bin/env bash
# The terminal front end with the graph in a desktop window (tmux and an
# Xvfb of its own): the graph opens in a window of its own, volumes typed
# in the terminal and in the window both reach the program and their points
# show in the window, and the window closes with the graph.
set -euo pipefail
command -v tmux >/dev/null || exit 77
command -v xdotool >/dev/null || exit 77
command -v xwd >/dev/null || exit 77
command -v Xvfb >/dev/null || exit 77
vrz="${VRZ_BINARY_DIR:?}/vrz"
work=$(mktemp -d)
tmux=(tmux -L "vrz-window-$$" -f /dev/null)
xvfb_pid=
cleanup() {
  "${tmux[@]}" kill-server 2>/dev/null || true
  if [[ -s "$work/pid" ]]; then
    pid=$(cat "$work/pid")
    for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT

# An X server of this test's own: no other test's window can cover ours.
number=$((300 + $$ % 100))
while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do [[ -e /tmp/.X11-unix/X$number ]] && break; sleep 0.025; done
export DISPLAY=":$number"

fail() {
  echo "FAIL: $*" >&2
  "${tmux[@]}" capture-pane -p -t t >&2 || true
  exit 1
}

wait_for() {
  for _ in $(seq 200); do
    "${tmux[@]}" capture-pane -p -t t | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "never showed: $1"
}

# The program's window (it carries the program's process id).
window_of() {
  local pid
  pid=$(cat "$work/pid" 2>/dev/null) || return 1
  xdotool search --all --pid "$pid" --name '^VRZ$' 2>/dev/null | head -n 1
}

# Whether the window shows a pixel of colour RRGGBB in the picture's box
# x0 <= x < x1, y0 <= y < y1 (scale taken from the window's width).
colour_in_box() {
  xwd -silent -id "$1" > "$work/shot.xwd"
  python3 - "$work/shot.xwd" "${@:2}" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
size, width, height, order, bpp, line = h[0], h[4], h[5], h[7], h[11], h[12]
rmask, gmask, bmask, colours = h[14], h[15], h[16], h[19]
assert bpp == 32, bpp
start = size + colours * 12
scale = width // 640
x0, y0, x1, y1 = (int(a) * scale for a in sys.argv[2:6])
wanted = bytes.fromhex(sys.argv[6])
def channel(v, m):
    s = (m & -m).bit_length() - 1
    return (v >> s) & 0xFF
for y in range(y0, y1):
    for x in range(x0, x1):
        at = start + y * line + x * 4
        v = int.from_bytes(data[at:at + 4], "little" if order == 0 else "big")
        if bytes((channel(v, rmask), channel(v, gmask), channel(v, bmask))) == wanted:
            sys.exit(0)
sys.exit(1)
PY
}

# A yellow pixel in picture column x, between the graph's top and its axis:
# the point's cross.
yellow_at_column() {
  colour_in_box "$1" "$2" 0 $(($2 + 1)) 280 FFFF55
}

# The Enter that confirms a reading goes once the live pH shows (light cyan
# under "pH MESURE"): the readings have begun, past the flush after the
# volume, which would take it.
wait_for_reading() {
  for _ in $(seq 100); do
    colour_in_box "$1" 390 356 470 372 55FFFF && return 0
    sleep 0.05
  done
  fail "no live pH after the volume"
}

cd "$work"
"${tmux[@]}" new-session -d -x 100 -y 30 -s t \
  "env -i PATH=/usr/bin:/bin HOME=$work TERM=screen LANG=C.UTF-8 DISPLAY=$DISPLAY \
   SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS=disabled: ASAN_OPTIONS=detect_leaks=0 \
   VRZ_COM1=sim VRZ_COM2=sim VRZ_DISPLAY=terminal bash --norc --noprofile"
"${tmux[@]}" send-keys -t t "PS1='PROMPT\$ '; clear" Enter
wait_for 'PROMPT$'
"${tmux[@]}" send-keys -t t "$vrz & echo \$! > $work/pid; fg; echo status=\$?" Enter
wait_for '1 ou 2'
"${tmux[@]}" send-keys -t t 1
wait_for 'vitesse de transfert'
"${tmux[@]}" send-keys -t t Enter
wait_for 'appuyer sur une touche'
[[ -z "$(window_of)" ]] || fail "a window before the graph"
"${tmux[@]}" send-keys -t t Enter

# The graph opens in its window.
for _ in $(seq 100); do
  win=$(window_of) && [[ -n "$win" ]] && break
  sleep 0.05
done
[[ -n "${win:-}" ]] || fail "no graph window"
wait_for 'fen'  # the terminal says where the graph is

# A volume typed in the terminal, confirmed there: its cross at x = 20 + 20 * 12.5.
"${tmux[@]}" send-keys -t t "12.5" Enter
wait_for_reading "$win"
"${tmux[@]}" send-keys -t t Enter
ok=0
for _ in $(seq 50); do
  if yellow_at_column "$win" 270; then ok=1; break; fi
  sleep 0.1
done
((ok)) || fail "no point for the volume typed in the terminal"

# A volume typed in the window: its cross at x = 20 + 20 * 20.
xdotool key --window "$win" 2 0 Return
wait_for_reading "$win"
xdotool key --window "$win" Return
ok=0
for _ in $(seq 50); do
  if yellow_at_column "$win" 420; then ok=1; break; fi
  sleep 0.1
done
((ok)) || fail "no point for the volume typed in the window"

# 1000 ends the acquisition: the window closes with the graph.
"${tmux[@]}" send-keys -t t "1000" Enter
for _ in $(seq 100); do
  [[ -z "$(window_of)" ]] && break
  sleep 0.05
done
[[ -z "$(window_of)" ]] || fail "the window stayed after the graph closed"
echo "window front end with terminal: ok"
