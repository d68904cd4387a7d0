#!/usr/bin/env bash
# The terminal front end at rest and at work, on a pseudo-terminal:
#  - CPU used by the program while it waits for a key, over 5 s (target:
#    below 1 % of one core), with its context switches (waking up at all
#    shows as switches);
#  - bytes written to the terminal when a key makes the program rewrite one
#    80-column row (target: under 200).
# Usage: bench/terminal_idle.sh [build directory]   (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-${VRZ_BINARY_DIR:-build/release}}"
harness="$build/harness_terminal_keys"
[[ -x "$harness" ]] || { echo "missing $harness (build the harness_terminal_keys target)" >&2; exit 2; }

python3 - "$harness" <<'EOF'
import fcntl, os, pty, select, struct, sys, termios, time

harness = sys.argv[1]
pid, master = pty.fork()
if pid == 0:
    os.execv(harness, [harness, "--row"])
fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

def read_until_quiet(quiet_s=0.3, limit_s=5.0):
    data = b""
    end = time.monotonic() + limit_s
    while time.monotonic() < end:
        ready, _, _ = select.select([master], [], [], quiet_s)
        if not ready:
            break
        try:
            data += os.read(master, 65536)
        except OSError:
            break
    return data

def cpu_ticks():
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime

def switches():
    total = 0
    for line in open(f"/proc/{pid}/status"):
        if "ctxt_switches" in line:
            total += int(line.split()[1])
    return total

first = read_until_quiet()
if b"PRET" not in first:
    print("the harness did not start", file=sys.stderr)
    sys.exit(2)

hz = os.sysconf("SC_CLK_TCK")
ticks0, switches0, t0 = cpu_ticks(), switches(), time.monotonic()
read_until_quiet(quiet_s=5.0, limit_s=5.0)  # nothing typed: the program only waits
ticks1, switches1, t1 = cpu_ticks(), switches(), time.monotonic()
cpu_percent = 100.0 * (ticks1 - ticks0) / hz / (t1 - t0)

sizes = []
for key in b"abcdefghij":
    os.write(master, bytes([key]))
    sizes.append(len(read_until_quiet()))
os.write(master, b"\x03")
os.waitpid(pid, 0)

print(f"idle wait: {cpu_percent:.2f} % of one core over {t1 - t0:.1f} s, "
      f"{switches1 - switches0} context switches (target: below 1 %)")
print(f"one-row change: {min(sizes)}-{max(sizes)} bytes, mean {sum(sizes) / len(sizes):.0f} "
      f"(target: under 200)")
ok = cpu_percent < 1.0 and max(sizes) < 200
print("PASS" if ok else "FAIL")
sys.exit(0 if ok else 1)
EOF
