#!/usr/bin/env bash
# Smoke test of the real terminal back end: runs the program in a detached
# tmux pane (80 x 24, TERM=xterm-256color, a fresh temporary directory),
# types keys into it and reads the pane back, from the title screen through
# the main menu to the quit question and the farewell line, and checks that
# the program leaves the terminal as it found it.
#
# Usage: smoke.sh [-v] <ledgerly-binary>
#   -v   show the pane each time a step is checked (for running it by hand)
# Exits 0 when every check passed (or tmux is not installed: SKIP), 1 otherwise.
set -u

verbose=0
while [ $# -gt 0 ]; do
  case $1 in
    -v | --verbose) verbose=1; shift ;;
    -h | --help)
      sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    --) shift; break ;;
    -*) echo "smoke.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -ne 1 ]; then
  echo "usage: smoke.sh [-v] <ledgerly-binary>" >&2
  exit 2
fi

if ! command -v tmux > /dev/null 2>&1; then
  echo "terminal smoke: SKIP: tmux is not installed"
  exit 0
fi
program=$(realpath -e -- "$1" 2> /dev/null) || { echo "terminal smoke: FAIL: no program at $1"; exit 1; }
[ -x "$program" ] || { echo "terminal smoke: FAIL: $program is not executable"; exit 1; }

tmp=$(mktemp -d) || { echo "terminal smoke: FAIL: cannot make a temporary directory"; exit 1; }
label="terminal smoke"
target=smoke
# shellcheck source=tmux_session.sh
. "$(dirname -- "$0")/tmux_session.sh"

# wait_for_change <seconds> <pane before>: polls until the pane differs.
wait_for_change() {
  local limit=$1 before=$2 start
  start=$(now)
  while [ "$(pane)" = "$before" ]; do
    past "$start" "$limit" && return 1
    sleep 0.05
  done
  return 0
}

# A literal pattern for grep -E.
literal() { printf '%s' "$1" | sed 's/[][\.*^$+?(){}|/]/\\&/g'; }

finish() {
  if [ $failures -eq 0 ]; then
    echo "terminal smoke: PASS"
    exit 0
  fi
  if [ -s "$tmp/stderr" ]; then
    echo "---- program stderr ----"
    cat -- "$tmp/stderr"
  fi
  echo "terminal smoke: $failures check(s) failed"
  exit 1
}

# The pane runs this wrapper: it records the terminal modes before and after
# the program and the program's exit status, then keeps the pane open so that
# what the program left on the terminal can still be read.
drive_c="$tmp/c"
mkdir -- "$drive_c" || { echo "terminal smoke: FAIL: cannot make $drive_c"; exit 1; }
cat > "$tmp/run.sh" << 'EOF'
tmp=$1
program=$2
cd -- "$tmp/c" || exit 1
stty -g > "$tmp/stty.before"
unset $(compgen -e | grep '^LEDGERLY_')
TERM=xterm-256color LEDGERLY_DATE=1995-06-15 "$program" /P 2> "$tmp/stderr"
status=$?
stty -g > "$tmp/stty.after"
echo "$status" > "$tmp/status"
exec sleep 600
EOF

tm new-session -d -s smoke -x 80 -y 24 "bash $(printf '%q' "$tmp/run.sh") $(printf '%q' "$tmp") $(printf '%q' "$program")" ||
  { echo "terminal smoke: FAIL: tmux could not start a session"; exit 1; }

# Title screen, and a key that ends its pause (well before its 8 seconds).
wait_for 10 "the title \" * *  Ledgerly  * *\"" "$(literal ' * *  Ledgerly  * *')" || finish
if ! pane | grep -q '╔'; then
  fail "the title box is not drawn with line characters (code page 437 glyphs)"
fi
tm send-keys -t smoke Space
wait_for 5 "the main menu row with Create and Select" 'Create.*Select' || finish

# The header's screen title is in the reverse attribute: black on light grey.
if ! tm capture-pane -p -e -t smoke | grep -Eq $'47m[^\e]*LDGY MENU'; then
  fail "the menu title is not shown in reverse (black on light grey)"
  tm capture-pane -p -e -t smoke | head -2 | cat -v
fi

# Too small a terminal shows the notice instead of the screen; made large
# enough again, the screen comes back whole.
tm resize-window -t smoke -x 30 -y 10
wait_for 5 "the notice for a small terminal" 'Terminal too small:' || finish
tm resize-window -t smoke -x 80 -y 24
wait_for 5 "the menu again after the terminal grew" 'Create.*Select' || finish
if pane | grep -q 'Terminal too small'; then
  fail "the small-terminal notice stayed after the terminal grew"
fi

# Esc twice leads to the quit question. Each key waits for the screen, so
# that an Esc is never taken together with the next key as Alt.
before=$(pane)
tm send-keys -t smoke Escape
wait_for_change 2 "$before"
tm send-keys -t smoke Escape
wait_for 5 "\"Quit Ledgerly (Y/N)? <N>\"" "$(literal 'Quit Ledgerly (Y/N)? <N>')" || finish
tm send-keys -t smoke y

# The program ends; the farewell line is on the restored terminal.
if ! wait_for_file 10 "$tmp/status"; then
  fail "the program did not exit after \"y\""
  show_pane
  finish
fi
wait_for 5 "the farewell line" "$(literal 'Thank you for using Ledgerly.')"
status=$(cat -- "$tmp/status")
[ "$status" = 0 ] || fail "exit status $status, expected 0"
if ! cmp -s -- "$tmp/stty.before" "$tmp/stty.after"; then
  fail "the terminal modes were not restored: $(cat -- "$tmp/stty.before") became $(cat -- "$tmp/stty.after")"
fi
state=$(tm display-message -p -t smoke '#{alternate_on} #{cursor_flag} #{keypad_flag}')
read -r alternate cursor keypad <<< "$state"
[ "$alternate" = 0 ] || fail "the terminal was left on the alternate screen"
[ "$cursor" = 1 ] || fail "the cursor was left hidden"
[ "$keypad" = 0 ] || fail "the keypad was left in application mode"
if [ $failures -eq 0 ] && pane | grep -Eq 'LDGY MENU|Quit Ledgerly'; then
  fail "the program's screen is still on the terminal after exit"
  show_pane
fi
finish
