#!/usr/bin/env bash
# The program on a real terminal (tmux): the usage lines after the shell's
# prompt, the title screen's texts and colours, the short message of a too
# small terminal and the redraw after it, the last screen after the end with
# the prompt below it, and the terminal's modes as the shell had them.
set -euo pipefail
command -v tmux >/dev/null || exit 77
vrz="${VRZ_BINARY_DIR:?}/vrz"
work=$(mktemp -d)
tmux=(tmux -L "vrz-terminal-$$" -f /dev/null)
cleanup() {
  "${tmux[@]}" kill-server 2>/dev/null || true
  # The shell may still be writing into its home as the server goes.
  for _ in $(seq 100); do rm -rf "$work" 2>/dev/null && break; sleep 0.05; done
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  "${tmux[@]}" capture-pane -p -t t >&2 || true
  exit 1
}

# Waits until the pane's capture (with the capture options given) passes a
# check, Python that reads the capture from the file named by argv[1]:
# `check_until NAME CAPTURE-OPTIONS... -- PYTHON`. The colours of a screen
# may come after its text: the check is the state waited for.
check_until() {
  local name=$1 options=() passed=
  shift
  while [[ $1 != -- ]]; do options+=("$1"); shift; done
  local check=$2
  for _ in $(seq 100); do
    "${tmux[@]}" capture-pane -p "${options[@]}" -t t > "$work/$name"
    python3 - "$work/$name" <<<"$check" 2>"$work/$name.why" && { passed=1; break; }
    sleep 0.05
  done
  [[ -n $passed ]] || { cat "$work/$name.why" >&2; fail "$name"; }
}

# Waits until the pane shows the text (a fixed string).
wait_for() {
  for _ in $(seq 100); do
    "${tmux[@]}" capture-pane -p -t t | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "never showed: $1"
}

"${tmux[@]}" new-session -d -x 100 -y 30 -s t \
  "env -i PATH=/usr/bin:/bin HOME=$work HISTFILE=/dev/null TERM=screen LANG=C.UTF-8 bash --norc --noprofile"
"${tmux[@]}" send-keys -t t "PS1='PROMPT\$ '; stty -g > $work/modes; clear" Enter
wait_for 'PROMPT$'

# The usage lines come after the prompt, nothing cleared.
"${tmux[@]}" send-keys -t t "VRZ_DISPLAY=terminal $vrz /X; echo status=\$?" Enter
wait_for 'status=0'
"${tmux[@]}" capture-pane -p -t t > "$work/usage"
python3 - "$work/usage" <<'EOF' || fail "usage lines"
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
assert lines[0].startswith("PROMPT$ VRZ_DISPLAY=terminal"), lines[0]
assert lines[1:5] == ["Option incorrecte :", "VRZ /R", "status=0", "PROMPT$"], lines[1:5]
EOF

# The title screen: texts at their rows and columns, in their colours.
"${tmux[@]}" send-keys -t t "clear; VRZ_DISPLAY=terminal $vrz; echo status=\$?" Enter
wait_for 'Version 05/00'
cat > "$work/cells.py" <<'EOF'
import re, sys

# tmux's capture with -e: text with SGR sequences, into (character, colour,
# background) cells; colours as PC numbers (bright ones 8-15), None: default.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]

def cells(path):
    rows = []
    fg, bg = None, None  # tmux carries colours from one line to the next
    for line in open(path, encoding="utf-8").read().split("\n"):
        row = []
        for token in re.findall(r"\x1b\[[0-9;]*m|.", line):
            if not token.startswith("\x1b["):
                row.append((token, fg, bg))
                continue
            codes = [int(c) if c else 0 for c in token[2:-1].split(";")]
            i = 0
            while i < len(codes):
                c = codes[i]
                if c == 0: fg, bg = None, None
                elif 30 <= c <= 37: fg = ANSI_TO_PC[c - 30]
                elif 90 <= c <= 97: fg = ANSI_TO_PC[c - 90] + 8
                elif 40 <= c <= 47: bg = ANSI_TO_PC[c - 40]
                elif c == 39: fg = None
                elif c == 49: bg = None
                elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                    n = codes[i + 2]
                    value = ANSI_TO_PC[n] if n < 8 else ANSI_TO_PC[n - 8] + 8
                    if c == 38: fg = value
                    else: bg = value
                    i += 2
                i += 1
        rows.append(row)
    return rows

def expect_text(rows, row, column, text, colour, background=0):
    cells_ = rows[row - 1][column - 1:column - 1 + len(text)]
    shown = "".join(c for c, _, _ in cells_)
    assert shown == text, f"row {row} col {column}: {shown!r} != {text!r}"
    for c, fg, bg in cells_:
        if c != " ":
            assert fg == colour, f"row {row} col {column}: colour {fg} != {colour} at {c!r}"
        assert bg == background, f"row {row} col {column}: background {bg} != {background}"
EOF
check_until title -e -N -- "$(cat <<'EOF'
import sys
sys.path.insert(0, sys.argv[1].rsplit("/", 1)[0])
from cells import cells, expect_text
rows = cells(sys.argv[1])
assert "".join(c for c, _, _ in rows[0]).strip() == "", rows[0]
expect_text(rows, 2, 1, "     RECUPERATION DES DONNEES sur sortie série PH-METRE TACUSSEL", 14)
expect_text(rows, 3, 1, " " * 31 + "PHM 210 ", 14)
expect_text(rows, 5, 10, "      pour traitement avec REGRESSI ou Tableur", 13)
expect_text(rows, 6, 29, "Version 05/00", 15)
expect_text(rows, 7, 17, "         Auteur : ZOLBERANT", 15)
EOF
)"

# Too small a terminal: one short message; large enough again: all redrawn.
"${tmux[@]}" resize-window -t t -x 60 -y 20
wait_for 'Agrandissez le terminal à 80 × 25'
"${tmux[@]}" capture-pane -p -t t | grep -qF 'RECUPERATION' && fail "old screen left behind"
"${tmux[@]}" resize-window -t t -x 100 -y 30
check_until redrawn -e -N -- "$(cat <<'EOF'
import sys
sys.path.insert(0, sys.argv[1].rsplit("/", 1)[0])
from cells import cells, expect_text
rows = cells(sys.argv[1])
expect_text(rows, 2, 1, "     RECUPERATION DES DONNEES sur sortie série PH-METRE TACUSSEL", 14)
expect_text(rows, 7, 17, "         Auteur : ZOLBERANT", 15)
assert not any("Agrandissez" in "".join(c for c, _, _ in row) for row in rows)
EOF
)"

# The break: the last screen stays, the prompt comes below it, the modes
# are the shell's again.
"${tmux[@]}" send-keys -t t C-c
wait_for 'status=255'
"${tmux[@]}" send-keys -t t "stty -g | cmp -s - $work/modes && printf 'modes:%s\\n' same" Enter
wait_for 'modes:same'
"${tmux[@]}" capture-pane -p -t t > "$work/after"
python3 - "$work/after" <<'EOF' || fail "last screen after the end"
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
assert lines[1] == "     RECUPERATION DES DONNEES sur sortie série PH-METRE TACUSSEL", lines[1]
assert lines[5].strip() == "Version 05/00", lines[5]
end = next(i for i, line in enumerate(lines) if line.rstrip().endswith("^C"))
assert lines[end + 1] == "status=255", lines[end + 1]
assert lines[end + 2].startswith("PROMPT$ stty -g"), lines[end + 2]
assert lines[end + 3] == "modes:same", lines[end + 3]
EOF
echo "terminal on tmux: all checks passed"
