#!/usr/bin/env bash
# Readings per second on a pseudo-terminal against tools/vrz-meter: ours
# (bench_serial_exchanges: driver, dialogue and serial device) side by side
# with a Python loop using python3-serial doing the same dialogue on the
# same simulated meter; then the 9600-baud line with its per-byte delay.
# Usage: bench/serial_exchanges.sh [build dir]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
if [[ ! -x $build/bench_serial_exchanges || ! -x $build/vrz-meter ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target bench_serial_exchanges vrz-meter
  build=build/release
fi
python=/usr/bin/python3  # Debian's, where python3-serial is installed

python_loop() {  # device seconds -> readings per second
  "$python" - "$1" "$2" <<'PY'
import sys, time, serial
port = serial.Serial(sys.argv[1], 9600, bytesize=8, stopbits=1, parity="N",
                     timeout=2, rtscts=False, xonxoff=False)
port.reset_input_buffer()
seconds = float(sys.argv[2])
count, start = 0, time.perf_counter()
while time.perf_counter() - start < seconds:
    port.write(b"?RD pH\r")
    if not port.read_until(b"\r").endswith(b"\r"):
        sys.exit("no reply")
    count += 1
print(f"{count / (time.perf_counter() - start):.1f}")
PY
}

with_meter() {  # options... -- command...: runs the command with $device set
  local options=() pid
  while [[ $1 != -- ]]; do options+=("$1"); shift; done
  shift
  exec {out}< <("$build/vrz-meter" "${options[@]}" & echo "pid $!"; wait)
  read -r _ pid <&$out
  read -r device <&$out
  "$@"
  kill "$pid"
  exec {out}<&-
}

rate() {  # benchmark -> items per second
  "$build/bench_serial_exchanges" --benchmark_filter="$1" --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR == 2 { printf "%.1f", $7 }'
}
ours_free=$(rate BM_ReadingsNoDelay)
ours_9600=$(rate BM_Readings9600Baud)

py_run() { py_result=$(python_loop "$device" "$1"); }
with_meter -- py_run 3
py_free=$py_result
with_meter --baud 9600 -- py_run 4
py_9600=$py_result

limit=$(awk 'BEGIN { printf "%.2f", 9600 / 190 }')
printf '%-34s %12s %12s\n' "readings per second" "vrz" "python3-serial"
printf '%-34s %12s %12s\n' "vrz-meter, no delay" "$ours_free" "$py_free"
printf '%-34s %12s %12s\n' "vrz-meter --baud 9600 (limit $limit)" "$ours_9600" "$py_9600"
awk -v o="$ours_free" -v p="$py_free" -v n="$ours_9600" -v l="$limit" 'BEGIN {
  printf "9600 baud: %.1f %% of the line limit\n", 100 * n / l
  if (o <= p) { print "FAIL: slower than the Python loop"; exit 1 }
  if (n < 0.98 * l) { print "FAIL: below 98 % of the line limit"; exit 1 }
}'
"$build/bench_serial_exchanges" --benchmark_filter=BM_WaitForSilentMeter 2>/dev/null | tail -1
