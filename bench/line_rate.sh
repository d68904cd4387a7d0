#!/usr/bin/env bash
# CPU at line rate: vrz with its graph window showing every reading, beside
# the least a program can do on the same line (bench/line_rate_client.c),
# each against its own tools/vrz-meter on a pty paced at 9600 baud.
#
# For each: CPU % of one core (utime + stime of /proc/PID/stat, all threads,
# over the measured interval), readings per second as the meter hears the
# commands, that rate against the line's limit (command + reply bytes x 10
# bits at 9600 baud, plus the meter's response time), and the wake-ups per
# second (context switches of all threads). Then the ratio vrz / C client,
# and vrz's CPU while it waits at two prompts: the port prompt (text screen)
# and the volume entry (graph screen).
#
# vrz is driven through its link set-up (port 1, 9600, the calibration key)
# and one volume into its reading loop, and reads until stopped. Front ends:
#   window    VRZ_DISPLAY=window, keys sent to its window with xdotool;
#   terminal  VRZ_DISPLAY=terminal inside tmux, keys sent with tmux, the
#             graph in its desktop window.
# Its steps are followed through what the meter hears, the terminal's text
# and the window's pixels (xwd).
#
# Needs: xdotool, xwd, python3, tmux for the terminal, and Xvfb when DISPLAY
# is unset (an X server of the script's own is then started; with DISPLAY
# set the window opens there, unless -x: it must not be covered).
#
# Goal, on the medians over the runs: vrz's CPU at most 1.5 x the C
# client's, readings at 99 % or more of the line's limit, and no measurable
# CPU while waiting (at most one clock tick over each idle interval).
#
# Figures (release build, -r 5 -s 20 -p -x, medians; a shared, noisy
# machine: the same build moves by 0.3 % between sets of runs):
#   before     vrz 2.10 %  C 0.90 %  ratio 2.33  readings 99.1 %  idle 0.00
#              (-r 3 -s 10: vrz 1.90, C 0.70, ratio 2.71, 702 wakes/s)
#   after      vrz 1.50 %  C 0.75 %  ratio 2.00  readings 99.2 %  idle 0.00
#              (another set: vrz 1.25, C 0.60, ratio 2.08), 652 wakes/s
# Per reading, the window's thread went from 2 wakes and 16 system calls to
# 1 wake and 5 (its pixels to X without SDL's wait for an answer; no look
# for events on a wake for a frame); the program's thread from 2 posts to
# the window to 1, and no read of the window's descriptor at each byte.
# What is left is mostly the program's own wake at each byte of the reply
# (as the C client's) and the window's one wake a reading.
# Second round (the graph's changed parts through MIT-SHM on a local X
# server; the UART's wait asks the link's state once a turn):
#   before     vrz 1.55 %  C 0.80 %  ratio 1.94  readings 99.2 %  idle 0.00
#   after      vrz 1.90 %  C 0.90 %  ratio 2.11  readings 99.1 %  idle 0.00
#              (a busier machine: the C client itself rose by 0.10)
# Threads' run time over the same 15 s (schedstat), before/after taken in
# turn, per C client: program thread 1.39, 1.45 / 1.42, 1.37; window thread
# 0.59, 0.67 / 0.55, 0.56. The window's put costs its system call and the
# X server's wake whatever the size of the pixels (bench_window_front_end
# GraphReadingPerFrame: 193-199 us / 187-189 us of CPU a reading).
# Third look (taskset -c 8-14, -r 5 -s 20 -p -x): vrz 1.70 %  C 0.85 %
# ratio 2.00  readings 99.1 %  idle 0.00. Tried and not kept: the UART asking
# its link how the line is once a byte instead of six times (7 % fewer
# instructions in the program thread, no CPU beyond the noise), and -flto
# (ratio 1.82, paired runs within the noise of those without). The program
# thread wakes as the C client does, once per reply byte, on cold caches.
set -euo pipefail

usage() {
  cat >&2 <<'EOF'
usage: bench/line_rate.sh [options] [build dir]
  build dir    holds vrz, vrz-meter and bench_line_rate_client (default
               build/release, configured and built when its binaries are
               missing: cmake --preset release; figures want a release build)
  -f FRONT     window, terminal or both (window)
  -s SECONDS   measured interval at line rate, each program (20; CPU is
               counted in clock ticks of 10 ms: longer is more precise)
  -i SECONDS   measured interval at each waiting prompt (5)
  -r RUNS      measure this many times, one row each; the goal is judged
               on the medians (3)
  -d MS        the meter's response time, vrz-meter --reply-delay (0)
  -p           the C client reads beside vrz, on a meter of its own, over
               the same interval (instead of by itself before it): the
               machine's load then weighs on both alike
  -x           an X server of the script's own even when DISPLAY is set
  -k           keep the work directory (logs, last screenshot)
  -h           this text
exit status: 0 goal met in every run; 1 measured, goal missed; 2 bad usage,
missing tool or binary; 3 vrz or the C client did not reach its reading loop
or stopped reading (the logs follow the message)
EOF
}

front_ends=(window)
seconds=20
idle_seconds=5
runs=3
reply_delay_ms=0
keep=0
own_display=0
parallel=0
while getopts ':f:s:i:r:d:pxkh' option; do
  case $option in
    f) case $OPTARG in
         window | terminal) front_ends=("$OPTARG") ;;
         both) front_ends=(window terminal) ;;
         *) usage; exit 2 ;;
       esac ;;
    s) seconds=$OPTARG ;;
    i) idle_seconds=$OPTARG ;;
    r) runs=$OPTARG ;;
    d) reply_delay_ms=$OPTARG ;;
    p) parallel=1 ;;
    x) own_display=1 ;;
    k) keep=1 ;;
    h) usage 2>&1; exit 0 ;;
    *) usage; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
((own_display)) && unset DISPLAY
(($# <= 1)) || { usage; exit 2; }
for number in "$seconds" "$idle_seconds" "$runs" "$reply_delay_ms"; do
  [[ $number =~ ^[0-9]+$ ]] || { usage; exit 2; }
done
((seconds > 0 && idle_seconds > 0 && runs > 0)) || { usage; exit 2; }

cd "$(dirname "$0")/.."
targets=(vrz vrz-meter bench_line_rate_client)
if (($# == 1)); then
  build=$1
else
  build=build/release
  for target in "${targets[@]}"; do
    if [[ ! -x $build/$target ]]; then
      echo "line_rate: building ${targets[*]} in $build" >&2
      { cmake --preset release >/dev/null &&
        cmake --build --preset release -j 8 --target "${targets[@]}" >/dev/null; } ||
        { echo "line_rate: the release build failed" >&2; exit 2; }
      break
    fi
  done
fi
for target in "${targets[@]}"; do
  [[ -x $build/$target ]] || { echo "line_rate: missing $build/$target" >&2; exit 2; }
done
build=$(cd "$build" && pwd)
tools=(xdotool xwd python3)
[[ " ${front_ends[*]} " == *" terminal "* ]] && tools+=(tmux)
[[ -n ${DISPLAY:-} ]] || tools+=(Xvfb)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "line_rate: $tool is needed" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vrz-line-rate.XXXXXX")
tmux=(tmux -S "$work/tmux.socket" -f /dev/null)
live=()  # the processes started here and not yet ended, in starting order
started() { live+=("$1"); }
forget() {  # pid: it has ended and been reaped
  local i
  for i in "${!live[@]}"; do [[ ${live[i]} == "$1" ]] && unset 'live[i]'; done
  return 0
}
# Ends one process of ours: SIGTERM, then SIGKILL after 2 s; reaps it.
stop() {
  forget "$1"
  kill "$1" 2>/dev/null || true
  for _ in $(seq 40); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  local pids=("${live[@]}") i
  "${tmux[@]}" kill-server 2>/dev/null || true
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
  if ((keep)); then echo "work directory kept: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# A wait that a signal cuts short (a plain sleep would hold the clean-up).
pause() {
  sleep "$1" &
  local pid=$!
  started "$pid"
  wait "$pid"
  forget "$pid"
}

if [[ -z ${DISPLAY:-} ]]; then
  number=$((400 + $$ % 100))
  while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]]; do number=$((number + 1)); done
  Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  started $!
  for _ in $(seq 200); do [[ -e /tmp/.X11-unix/X$number ]] && break; sleep 0.025; done
  [[ -e /tmp/.X11-unix/X$number ]] || { echo "line_rate: Xvfb :$number did not start" >&2; exit 2; }
  export DISPLAY=":$number"
fi

# The line: "?RD pH" CR out, "=RD 7.02 pH" CR back (the two fixed readings
# have the same length and alternate, so that every reading changes the
# window).
readings=7.02,7.13
command_bytes=7
reply_bytes=12
limit=$(awk -v b=$((command_bytes + reply_bytes)) -v d="$reply_delay_ms" \
  'BEGIN { printf "%.2f", 1 / (b * 10 / 9600 + d / 1000) }')
clock_tick=$(getconf CLK_TCK)
read_hex='3F 52 44 20 70 48 0D'   # "?RD pH" CR as the meter prints it
identify_hex='3F 54 59 0D'         # "?TY" CR
mode_hex='3F 53 54 0D'             # "?ST" CR

logs=  # the pattern of the logs of the program under way, for fail_loop
fail_loop() {  # what went wrong, the logs, then exit status 3
  local log
  echo "line_rate: $*" >&2
  if [[ -n ${pane:-} ]]; then
    echo "--- terminal" >&2
    "${tmux[@]}" capture-pane -p -t "$pane" 2>/dev/null | grep -v '^ *$' >&2 || true
  fi
  for log in "$work"/$logs.log; do
    [[ -s $log ]] && { echo "--- $(basename "$log")" >&2; tail -n 5 "$log" >&2; }
  done
  exit 3
}

# Starts a vrz-meter on a new pty, its log in $1; sets meter_pid and device.
start_meter() {
  "$build/vrz-meter" --baud 9600 --readings "$readings" --cycle --verbose \
    --reply-delay "$reply_delay_ms" >"$1" 2>&1 &
  meter_pid=$!
  started "$meter_pid"
  device=
  for _ in $(seq 200); do
    device=$(head -n 1 "$1")
    [[ $device == /dev/* ]] && return 0
    sleep 0.025
  done
  fail_loop "vrz-meter gave no device"
}

heard() {  # log hex -> how many times the meter heard that command
  grep -c -- ": $2\$" "$1" || true
}

# Waits until the meter's log $1 has heard $2 more than $3 times, up to $4 s.
wait_heard() {
  local deadline=$((SECONDS + $4))
  while ((SECONDS <= deadline)); do
    (($(heard "$1" "$2") > $3)) && return 0
    sleep 0.05
  done
  return 1
}

cpu_ticks() {  # pid -> utime + stime of all its threads, in clock ticks
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat=${stat##*) }
  set -- $stat
  echo $((${12} + ${13}))
}

switches() {  # pid -> context switches of all its threads so far
  cat "/proc/$1"/task/*/status 2>/dev/null |
    awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'
}

# What pid $1 has used so far, the meter's log $2 counting its readings:
# "ticks switches readings time".
sample() {
  local ticks
  ticks=$(cpu_ticks "$1") || return 1
  echo "$ticks $(switches "$1") $(heard "$2" "$read_hex") $EPOCHREALTIME"
}
# From two samples: sets ticks, cpu (% of one core), rate (readings/s) and
# wakeups (context switches per second).
figures() {
  local first last elapsed
  read -ra first <<<"$1"
  read -ra last <<<"$2"
  ticks=$((last[0] - first[0]))
  elapsed=$(awk -v a="${first[3]}" -v b="${last[3]}" 'BEGIN { print b - a }')
  cpu=$(awk -v t=$ticks -v hz="$clock_tick" -v e="$elapsed" 'BEGIN { printf "%.2f", 100 * t / hz / e }')
  rate=$(awk -v n=$((last[2] - first[2])) -v e="$elapsed" 'BEGIN { printf "%.2f", n / e }')
  wakeups=$(awk -v n=$((last[1] - first[1])) -v e="$elapsed" 'BEGIN { printf "%.1f", n / e }')
}
# Measures pid $1 over $2 seconds, the meter's log $3 counting its readings.
measure() {
  local first last
  first=$(sample "$1" "$3") || return 1
  pause "$2"
  last=$(sample "$1" "$3") || return 1
  figures "$first" "$last"
}

# How many pixels of colour $2 (RRGGBB) the window $1 shows in the rectangle
# $3..$6 (inclusive) of its 640 x 480 picture, whatever the picture's scale.
window_pixels() {
  xwd -silent -id "$1" >"$work/shot.xwd" 2>/dev/null || { echo 0; return; }
  if python3 - "$work/shot.xwd" "$2" "$3" "$4" "$5" "$6" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
size, width, height, order, bpp, line = h[0], h[4], h[5], h[7], h[11], h[12]
rmask, gmask, bmask, colours = h[14], h[15], h[16], h[19]
if bpp != 32:
    sys.exit(f"line_rate: {bpp} bits per pixel")
start = size + colours * 12
scale = max(1, min(width // 640, height // 480))
left, top = (width - 640 * scale) // 2, (height - 480 * scale) // 2
def channel(value, mask):
    return (value >> ((mask & -mask).bit_length() - 1)) & 0xFF
want = tuple(int(sys.argv[2][i:i + 2], 16) for i in (0, 2, 4))
x0, y0, x1, y1 = map(int, sys.argv[3:7])
endian = "little" if order == 0 else "big"
count = 0
for y in range(y0, y1 + 1):
    row = start + (top + y * scale) * line
    for x in range(x0, x1 + 1):
        at = row + (left + x * scale) * 4
        value = int.from_bytes(data[at:at + 4], endian)
        if (channel(value, rmask), channel(value, gmask), channel(value, bmask)) == want:
            count += 1
print(count)
PY
  then :; else echo 0; fi
}

# Waits until window_pixels $1..$6 is at least $7, up to $8 s.
wait_pixels() {
  local deadline=$((SECONDS + $8))
  while ((SECONDS <= deadline)); do
    (($(window_pixels "$1" "$2" "$3" "$4" "$5" "$6") >= $7)) && return 0
    sleep 0.1
  done
  return 1
}

window_of() {  # pid -> its window called VRZ, or nothing
  xdotool search --all --pid "$1" --name '^VRZ$' 2>/dev/null | head -n 1 || true
}

# Waits up to 10 s for the window of pid $1; sets window.
wait_window() {
  window=
  for _ in $(seq 200); do
    window=$(window_of "$1")
    [[ -n $window ]] && return 0
    kill -0 "$1" 2>/dev/null || fail_loop "vrz ended"
    sleep 0.05
  done
  return 1
}

# A step of the dialogue typed on the front end $front: port (1 and Enter:
# the rate field's default 9600), calibrate (any key), volume (12.5, Enter).
press() {
  local -A xdotool_keys=([port]="1 Return" [calibrate]="space" [volume]="1 2 period 5 Return")
  local -A tmux_keys=([port]="1 Enter" [calibrate]="Space" [volume]="12.5 Enter")
  if [[ $front == window ]]; then
    xdotool key --window "$window" ${xdotool_keys[$1]}
  else
    "${tmux[@]}" send-keys -t "$pane" ${tmux_keys[$1]}
  fi
}

# Types step $1 until the meter's log $2 has heard $3 more than $4 times
# (2 s an attempt, 5 attempts): keys that land in one of the program's
# keyboard flushes are typed again.
press_until_heard() {
  for _ in 1 2 3 4 5; do
    press "$1"
    wait_heard "$2" "$3" "$4" 2 && return 0
  done
  return 1
}

# Starts vrz on front end $front with the meter's device as COM1; sets
# vrz_pid, and pane on the terminal.
start_vrz() {
  local run=$1
  local settings=(VRZ_DISPLAY="$front" VRZ_COM1="$device" VRZ_COM2=sim
    VRZ_DRIVE_A="$work/drive" VRZ_DRIVE_C="$work/drive"
    SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS=disabled:)
  mkdir -p "$work/drive"
  if [[ $front == window ]]; then
    env "${settings[@]}" "$build/vrz" </dev/null >"$work/vrz-$run.log" 2>&1 &
    vrz_pid=$!
    started "$vrz_pid"
    return
  fi
  pane="vrz-$run"
  "${tmux[@]}" new-session -d -x 100 -y 30 -s "$pane" \
    "exec env -i PATH=/usr/bin:/bin HOME=$work TERM=screen LANG=C.UTF-8 DISPLAY=$DISPLAY \
     $(printf '%q ' "${settings[@]}" "$build/vrz") 2>$(printf %q "$work/vrz-$run.log")"
  tmux_pid=$("${tmux[@]}" display-message -p '#{pid}')
  started "$tmux_pid"
  vrz_pid=$("${tmux[@]}" display-message -p -t "$pane" '#{pane_pid}')
  started "$vrz_pid"
}

terminal_shows() {  # text -> whether the terminal shows it
  "${tmux[@]}" capture-pane -p -t "$pane" 2>/dev/null | grep -qF -- "$1"
}

# Waits until vrz on $front shows its port prompt, up to 10 s.
wait_port_prompt() {
  if [[ $front == window ]]; then
    wait_window "$vrz_pid" || fail_loop "no vrz window"
    # "1 ou 2" is in light blue, as nothing else on the title is.
    wait_pixels "$window" 5555FF 0 0 639 479 1 10
  else
    local deadline=$((SECONDS + 10))
    while ((SECONDS <= deadline)); do
      terminal_shows '1 ou 2' && return 0
      kill -0 "$vrz_pid" 2>/dev/null || fail_loop "vrz ended"
      sleep 0.05
    done
    return 1
  fi
}

# One measured run of vrz on front end $front; sets its figures in vrz_*,
# and in client_* when the C client runs beside it.
run_vrz() {
  local run=$1 log="$work/meter-vrz-$1.log" before
  pane=
  logs="*vrz-$run"
  start_meter "$log"
  local vrz_meter_pid=$meter_pid
  start_vrz "$run"
  wait_port_prompt || fail_loop "no port prompt"
  sleep 1  # the window's first pictures are start-up, not waiting
  measure "$vrz_pid" "$idle_seconds" "$log" || fail_loop "vrz ended at the port prompt"
  vrz_idle_port=$cpu vrz_idle_port_ticks=$ticks vrz_idle_port_wakeups=$wakeups

  press_until_heard port "$log" "$identify_hex" 0 || fail_loop "vrz did not identify the meter"
  press_until_heard calibrate "$log" "$mode_hex" 0 || fail_loop "vrz did not ask the meter's mode"
  if [[ $front == terminal ]]; then
    wait_window "$vrz_pid" || fail_loop "no graph window"
  fi
  # The graph: the left edge of the yellow input box, x 20, y 345 to 375.
  wait_pixels "$window" FFFF55 20 345 20 375 31 10 || fail_loop "no graph in the window"
  sleep 1
  measure "$vrz_pid" "$idle_seconds" "$log" || fail_loop "vrz ended at the volume entry"
  vrz_idle_volume=$cpu vrz_idle_volume_ticks=$ticks vrz_idle_volume_wakeups=$wakeups

  before=$(heard "$log" "$read_hex")
  press_until_heard volume "$log" "$read_hex" "$before" || fail_loop "vrz took no reading"
  if ((parallel)); then
    start_client "$run-$front"
    logs="*vrz-$run"
  fi
  sleep 1
  local first client_first last client_last
  first=$(sample "$vrz_pid" "$log") || fail_loop "vrz ended while reading"
  if ((parallel)); then
    client_first=$(sample "$client_pid" "$client_log") || fail_loop "the C client ended early"
  fi
  pause "$seconds"
  last=$(sample "$vrz_pid" "$log") || fail_loop "vrz ended while reading"
  if ((parallel)); then
    client_last=$(sample "$client_pid" "$client_log") || fail_loop "the C client ended early"
    figures "$client_first" "$client_last"
    client_cpu=$cpu client_rate=$rate client_wakeups=$wakeups
  fi
  figures "$first" "$last"
  vrz_cpu=$cpu vrz_rate=$rate vrz_wakeups=$wakeups
  # Still reading after the interval, the live pH in light cyan under
  # "pH MESURE".
  before=$(heard "$log" "$read_hex")
  wait_heard "$log" "$read_hex" "$((before + 1))" 2 || fail_loop "vrz stopped reading"
  (($(window_pixels "$window" 55FFFF 390 354 469 371) > 0)) ||
    fail_loop "the window shows no live pH"
  stop "$vrz_pid"
  if [[ $front == terminal ]]; then
    "${tmux[@]}" kill-server 2>/dev/null || true
    stop "$tmux_pid"
  fi
  stop "$vrz_meter_pid"
  if ((parallel)); then finish_client "$run-$front"; fi
}

# Starts the C client on a meter of its own, named by $1, up to its first
# reading; it reads for 3 s more than an interval.
start_client() {
  client_log="$work/meter-client-$1.log" client_out="$work/client-$1.out"
  logs="*client-$1"
  start_meter "$client_log"
  client_meter_pid=$meter_pid
  "$build/bench_line_rate_client" "$device" $((seconds + 3)) >"$client_out" \
    2>"$work/client-$1.log" &
  client_pid=$!
  started "$client_pid"
  wait_heard "$client_log" "$read_hex" 0 5 || fail_loop "the C client took no reading"
}
# Waits for the C client's end and its own count.
finish_client() {
  logs="*client-$1"
  wait "$client_pid" || fail_loop "the C client stopped reading"
  forget "$client_pid"
  client_own_rate=$(cat "$client_out")
  stop "$client_meter_pid"
}

# One measured run of the C client by itself; sets its figures in client_*.
run_client() {
  start_client "$1"
  sleep 1
  measure "$client_pid" "$seconds" "$client_log" || fail_loop "the C client ended early"
  client_cpu=$cpu client_rate=$rate client_wakeups=$wakeups
  finish_client "$1"
}

percent_of_limit() { awk -v r="$1" -v l="$limit" 'BEGIN { printf "%.1f", 100 * r / l }'; }
ratio() { awk -v v="$1" -v c="$2" 'BEGIN { if (c > 0) printf "%.2f", v / c; else print "-" }'; }

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf 'line: 9600 baud, (%d + %d bytes) x 10 bits, meter response %d ms: limit %s readings/s\n' \
  "$command_bytes" "$reply_bytes" "$reply_delay_ms" "$limit"
printf 'build %s, display %s; %d s at line rate, %d s at each prompt, %d run(s)%s\n' \
  "$build" "$DISPLAY" "$seconds" "$idle_seconds" "$runs" \
  "$( ((parallel)) && echo ', the C client beside vrz')"
line_format='%-6s %-14s %7s %11s %8s %10s %7s\n'
idle_format='%-6s %-14s %12s %10s %12s %10s\n'
line_rows=() idle_rows=()
declare -A cpus rates wakeups_list idle_ports idle_volumes
programs=("C client")
for front in "${front_ends[@]}"; do programs+=("vrz $front"); done
add_client_row() {  # run
  local program="C client"
  line_rows+=("$(printf "$line_format" "$1" "$program" "$client_cpu" "$client_rate" \
    "$(percent_of_limit "$client_rate")" "$client_wakeups" "")")
  cpus[$program]+=" $client_cpu" rates[$program]+=" $client_rate"
  wakeups_list[$program]+=" $client_wakeups"
}
for ((run = 1; run <= runs; run++)); do
  if ((!parallel)); then
    echo "run $run: C client" >&2
    run_client "$run"
    add_client_row "$run"
  fi
  for front in "${front_ends[@]}"; do
    echo "run $run: vrz $front$( ((parallel)) && echo ", the C client beside it")" >&2
    run_vrz "$run"
    ((parallel)) && add_client_row "$run"
    program="vrz $front"
    line_rows+=("$(printf "$line_format" "$run" "$program" "$vrz_cpu" "$vrz_rate" \
      "$(percent_of_limit "$vrz_rate")" "$vrz_wakeups" "$(ratio "$vrz_cpu" "$client_cpu")")")
    idle_rows+=("$(printf "$idle_format" "$run" "$program" \
      "$vrz_idle_port" "$vrz_idle_port_wakeups" "$vrz_idle_volume" "$vrz_idle_volume_wakeups")")
    cpus[$program]+=" $vrz_cpu" rates[$program]+=" $vrz_rate" wakeups_list[$program]+=" $vrz_wakeups"
    idle_ports[$program]+=" $vrz_idle_port_ticks" idle_volumes[$program]+=" $vrz_idle_volume_ticks"
  done
done

# The goal is judged on the medians over the runs.
ok=1
program="C client"
client_median=$(median ${cpus[$program]})
for program in "${programs[@]}"; do
  cpu=$(median ${cpus[$program]}) rate=$(median ${rates[$program]})
  line_rows+=("$(printf "$line_format" median "$program" "$cpu" "$rate" \
    "$(percent_of_limit "$rate")" "$(median ${wakeups_list[$program]})" \
    "$([[ $program == C* ]] || ratio "$cpu" "$client_median")")")
  [[ $program == C* ]] && continue
  awk -v v="$cpu" -v c="$client_median" -v r="$rate" -v l="$limit" \
    -v p="$(median ${idle_ports[$program]})" -v q="$(median ${idle_volumes[$program]})" \
    'BEGIN { exit !(v <= 1.5 * c && r >= 0.99 * l && p <= 1 && q <= 1) }' || ok=0
done

printf '\nat line rate\n'
printf "$line_format" run program "CPU %" readings/s "% limit" wakeups/s "/ C"
printf '%s\n' "${line_rows[@]}"
printf '\nwaiting for a key      port prompt (text)     volume entry (graph)\n'
printf "$idle_format" run program "CPU %" wakeups/s "CPU %" wakeups/s
printf '%s\n' "${idle_rows[@]}"
printf '\nCPU %% of one core from utime+stime, all threads (clock tick %d ms);\n' \
  "$((1000 / clock_tick))"
printf 'readings/s as the meter heard the commands (the C client counted %s itself\n' \
  "$client_own_rate"
printf 'in its last run); wakeups/s: context switches of all threads.\n'
printf 'goal, on the medians: vrz / C at most 1.5, vrz at 99 %% of the limit or more,\n'
printf 'at most one clock tick at each prompt.\n'
if ((ok)); then echo "PASS"; exit 0; fi
echo "FAIL"
exit 1
