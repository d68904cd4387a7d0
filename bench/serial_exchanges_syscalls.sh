#!/usr/bin/env bash
# System calls a second made by the serial path (driver, dialogue, serial
# device) while it reads the meter at 9600 baud against tools/vrz-meter:
# 500 readings under strace -c, the meter itself left out (strace lets go of
# the child at its exec).
# Usage: bench/serial_exchanges_syscalls.sh [build dir]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
if [[ ! -x $build/bench_serial_exchanges || ! -x $build/vrz-meter ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j 8 --target bench_serial_exchanges vrz-meter
  build=build/release
fi
command -v strace >/dev/null || { echo "strace is missing (apt-get install strace)"; exit 77; }
counts=$(mktemp)
trap 'rm -f "$counts"' EXIT
start=$(date +%s.%N)
strace -f -b execve -c -o "$counts" \
  "$build/bench_serial_exchanges" --benchmark_filter=BM_CountedReadings9600Baud >/dev/null 2>&1
seconds=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
# 500 readings (and one to start) of 19 bytes of 10 bits at 9600 baud.
readings=501
awk -v r="$readings" '
  $NF ~ /^(poll|ppoll|read|write)$/ {
    calls = $4; errors = ($5 ~ /^[0-9]+$/) ? $5 : 0
    printf "%-6s %7d calls, %6.1f a reading, %5.0f a second at 50.5 readings/s, %3.0f %% errors\n",
           $NF, calls, calls / r, 50.5 * calls / r, 100 * errors / calls
  }' "$counts"
printf "(strace run took %.1f s)\n" "$seconds"
