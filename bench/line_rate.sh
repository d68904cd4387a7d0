#!/usr/bin/env bash
# CPU at line rate: vrz with its graph window showing every reading, beside
# the least a program can do on the same line (bench/line_rate_client.c),
# each against its own tools/vrz-meter on a pty paced at 9600 baud.
#
# For each: CPU % of one core (utime + stime of /proc/PID/stat, all threads,
# over the measured interval), readings per second as the meter hears the
# commands, and that rate against the line's limit (command + reply bytes x
# 10 bits at 9600 baud, plus the meter's response time). Then the ratio
# vrz / C client, and vrz's CPU while it waits at two prompts: the port
# prompt (text screen) and the volume entry (graph screen), both in the
# window.
#
# vrz runs with the window front end (VRZ_DISPLAY=window) and is driven with
# xdotool key events to its window: port 1, 9600, the calibration key, a
# volume, then it reads until stopped. Its steps are followed through what
# the meter hears and through the window's pixels (xwd).
#
# Needs: xdotool, xwd, python3, and Xvfb when DISPLAY is unset (an X server
# of the script's own is then started; with DISPLAY set the window opens
# there).
#
# Goal: vrz's CPU at most 1.5 x the C client's, readings at 99 % or more of
# the line's limit, and no measurable CPU while waiting (at most one clock
# tick over the idle interval).
#
# Exit status: 0 the goal is met; 1 measured, goal missed; 2 bad usage or
# missing tool or binary; 3 vrz or the C client did not reach its reading
# loop (or stopped reading).
set -euo pipefail

usage() {
  cat >&2 <<'EOF'
usage: bench/line_rate.sh [options] [build dir]
  build dir            holds vrz, vrz-meter and bench_line_rate_client
                       (default build/release, configured and built when its
                       binaries are missing: cmake --preset release)
  -s SECONDS           measured interval at line rate, each program (20)
  -i SECONDS           measured interval at each waiting prompt (5)
  -r RUNS              measure this many times, one table row each (1)
  -d MS                the meter's response time, --reply-delay (0)
  -k                   keep the work directory (logs, screenshots)
  -h                   this text
exit status: 0 goal met, 1 goal missed, 2 usage or set-up, 3 no reading loop
EOF
}

seconds=20
idle_seconds=5
runs=1
reply_delay_ms=0
keep=0
while getopts ':s:i:r:d:kh' option; do
  case $option in
    s) seconds=$OPTARG ;;
    i) idle_seconds=$OPTARG ;;
    r) runs=$OPTARG ;;
    d) reply_delay_ms=$OPTARG ;;
    k) keep=1 ;;
    h) usage; exit 0 ;;
    *) usage; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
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
      cmake --preset release >/dev/null
      cmake --build --preset release -j 8 --target "${targets[@]}" >/dev/null
      break
    fi
  done
fi
for target in "${targets[@]}"; do
  [[ -x $build/$target ]] || { echo "line_rate: missing $build/$target" >&2; exit 2; }
done
build=$(cd "$build" && pwd)
tools=(xdotool xwd python3)
[[ -n ${DISPLAY:-} ]] || tools+=(Xvfb)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "line_rate: $tool is needed" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vrz-line-rate.XXXXXX")
live=()  # the processes started here and not yet ended, in starting order
started() { live+=("$1"); }
# Ends one process of ours and reaps it: SIGTERM, then SIGKILL after 2 s.
stop() {
  local i
  for i in "${!live[@]}"; do [[ ${live[i]} == "$1" ]] && unset 'live[i]'; done
  kill "$1" 2>/dev/null || true
  for _ in $(seq 40); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  local pids=("${live[@]}") i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
  if ((keep)); then echo "work directory kept: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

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
# have the same length and alternate, so every reading changes the window).
readings=7.02,7.13
command_bytes=7
reply_bytes=12
limit=$(awk -v b=$((command_bytes + reply_bytes)) -v d="$reply_delay_ms" \
  'BEGIN { printf "%.2f", 1 / (b * 10 / 9600 + d / 1000) }')
clock_tick=$(getconf CLK_TCK)
read_hex='3F 52 44 20 70 48 0D'   # "?RD pH" CR as the meter prints it
identify_hex='3F 54 59 0D'         # "?TY" CR
mode_hex='3F 53 54 0D'             # "?ST" CR

fail_loop() {  # what went wrong: the logs, then exit status 3
  echo "line_rate: $*" >&2
  for log in "$work"/*.log; do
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

# Waits until the meter has heard the command more than $3 times, up to $4 s.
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

# Measures pid $1 over $2 seconds, the meter log $3 counting its readings:
# sets ticks, elapsed, cpu (% of one core) and rate (readings per second).
measure() {
  local ticks0 count0 time0 ticks1 count1 time1
  ticks0=$(cpu_ticks "$1") || return 1
  count0=$(heard "$3" "$read_hex")
  time0=$EPOCHREALTIME
  sleep "$2"
  ticks1=$(cpu_ticks "$1") || return 1
  count1=$(heard "$3" "$read_hex")
  time1=$EPOCHREALTIME
  ticks=$((ticks1 - ticks0))
  elapsed=$(awk -v a="$time0" -v b="$time1" 'BEGIN { printf "%.3f", b - a }')
  cpu=$(awk -v t=$ticks -v hz="$clock_tick" -v e="$elapsed" 'BEGIN { printf "%.2f", 100 * t / hz / e }')
  rate=$(awk -v n=$((count1 - count0)) -v e="$elapsed" 'BEGIN { printf "%.2f", n / e }')
}

# How many pixels of colour $2 (RRGGBB) the window $1 shows in the picture's
# rectangle $3..$6 (640 x 480 picture coordinates, inclusive), whatever its
# scale.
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

# Types the xdotool keys $2.. into window $1 until the meter's log $log has
# heard $hex more than $before times (2 s per attempt, 5 attempts): keys that
# land in one of the program's keyboard flushes are typed again.
type_until_heard() {
  local window=$1 attempt
  shift
  for attempt in 1 2 3 4 5; do
    xdotool key --window "$window" "$@"
    wait_heard "$log" "$hex" "$before" 2 && return 0
  done
  return 1
}

# One measured run of vrz; sets vrz_cpu, vrz_rate, idle_port, idle_volume.
run_vrz() {
  local run=$1 vrz_pid window=
  log="$work/meter-vrz-$run.log"
  start_meter "$log"
  mkdir -p "$work/drive"
  env VRZ_DISPLAY=window VRZ_COM1="$device" VRZ_COM2=sim \
    VRZ_DRIVE_A="$work/drive" VRZ_DRIVE_C="$work/drive" \
    SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS=disabled: \
    "$build/vrz" </dev/null >"$work/vrz-$run.log" 2>&1 &
  vrz_pid=$!
  started "$vrz_pid"
  for _ in $(seq 200); do
    window=$(xdotool search --all --pid "$vrz_pid" --name '^VRZ$' 2>/dev/null | head -n 1) || true
    [[ -n $window ]] && break
    kill -0 "$vrz_pid" 2>/dev/null || fail_loop "vrz ended at start"
    sleep 0.05
  done
  [[ -n $window ]] || fail_loop "no vrz window"

  # The port prompt: "1 ou 2" in light blue (nothing else on the title is).
  wait_pixels "$window" 5555FF 0 0 639 479 1 10 || fail_loop "no port prompt in the window"
  sleep 0.5
  measure "$vrz_pid" "$idle_seconds" "$log" || fail_loop "vrz ended at the port prompt"
  idle_port=$cpu idle_port_ticks=$ticks

  hex=$identify_hex before=0
  type_until_heard "$window" 1 Return || fail_loop "vrz did not identify the meter"
  hex=$mode_hex before=0
  type_until_heard "$window" space || fail_loop "vrz did not ask the meter's mode"
  # The graph: the left edge of the yellow input box, x 20, y 345 to 375.
  wait_pixels "$window" FFFF55 20 345 20 375 31 10 || fail_loop "no graph in the window"
  sleep 0.5
  measure "$vrz_pid" "$idle_seconds" "$log" || fail_loop "vrz ended at the volume entry"
  idle_volume=$cpu idle_volume_ticks=$ticks

  hex=$read_hex before=$(heard "$log" "$read_hex")
  type_until_heard "$window" 1 2 period 5 Return || fail_loop "vrz took no reading"
  sleep 1
  measure "$vrz_pid" "$seconds" "$log" || fail_loop "vrz ended while reading"
  vrz_cpu=$cpu vrz_ticks=$ticks vrz_rate=$rate
  # Still reading, the live pH in light cyan under "pH MESURE".
  (($(window_pixels "$window" 55FFFF 390 354 469 371) > 0)) ||
    fail_loop "the window shows no live pH"
  (($(heard "$log" "$read_hex") > 0)) || fail_loop "vrz stopped reading"
  stop "$vrz_pid"
  stop "$meter_pid"
}

# One measured run of the C client; sets c_cpu, c_rate, c_own_rate.
run_client() {
  local run=$1 client_pid
  log="$work/meter-client-$run.log"
  start_meter "$log"
  "$build/bench_line_rate_client" "$device" $((seconds + 2)) >"$work/client-$run.out" \
    2>"$work/client-$run.log" &
  client_pid=$!
  started "$client_pid"
  hex=$read_hex before=0
  wait_heard "$log" "$read_hex" 0 5 || fail_loop "the C client took no reading"
  sleep 1
  measure "$client_pid" "$seconds" "$log" || fail_loop "the C client ended early"
  c_cpu=$cpu c_ticks=$ticks c_rate=$rate
  wait "$client_pid" || fail_loop "the C client stopped reading"
  c_own_rate=$(cat "$work/client-$run.out")
  stop "$meter_pid"
}

percent_of_limit() { awk -v r="$1" -v l="$limit" 'BEGIN { printf "%.1f", 100 * r / l }'; }

printf 'line: 9600 baud, %d + %d bytes x 10 bits, meter response %d ms: limit %s readings/s\n' \
  "$command_bytes" "$reply_bytes" "$reply_delay_ms" "$limit"
printf 'build: %s; display %s; %d s at line rate, %d s at each prompt\n\n' \
  "$build" "$DISPLAY" "$seconds" "$idle_seconds"
printf '%-4s %10s %10s %7s  %10s %10s %7s  %7s  %9s %9s\n' \
  run "vrz CPU%" "readings/s" "%limit" "C CPU%" "readings/s" "%limit" "vrz/C" \
  "idle port" "idle vol."
ok=1
for ((run = 1; run <= runs; run++)); do
  run_client "$run"
  run_vrz "$run"
  ratio=$(awk -v v="$vrz_cpu" -v c="$c_cpu" 'BEGIN { if (c > 0) printf "%.2f", v / c; else print "inf" }')
  printf '%-4s %10s %10s %7s  %10s %10s %7s  %7s  %9s %9s\n' "$run" \
    "$vrz_cpu" "$vrz_rate" "$(percent_of_limit "$vrz_rate")" \
    "$c_cpu" "$c_rate" "$(percent_of_limit "$c_rate")" "$ratio" "$idle_port" "$idle_volume"
  awk -v v="$vrz_cpu" -v c="$c_cpu" -v r="$vrz_rate" -v l="$limit" \
    -v p="$idle_port_ticks" -v q="$idle_volume_ticks" \
    'BEGIN { exit !(v <= 1.5 * c && r >= 0.99 * l && p <= 1 && q <= 1) }' || ok=0
done
printf '\nCPU: %% of one core from utime+stime (clock tick %s ms); readings/s as the meter\n' \
  "$((1000 / clock_tick))"
printf 'heard them; the C client measured %s readings/s itself in its last run.\n' "$c_own_rate"
printf 'goal: vrz/C at most 1.5, vrz at 99 %% of the limit or more, each idle at most\n'
printf 'one clock tick.\n'
if ((ok)); then echo "PASS"; exit 0; fi
echo "FAIL"
exit 1
