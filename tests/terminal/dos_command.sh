#!/usr/bin/env bash
# Misc. "DOS Commands" on the real terminal back end, driven through tmux: the
# command gets the terminal in its ordinary line mode (the program has left
# curses mode), its output stays readable until Enter, and then the 16 x 40
# window comes back exactly as it was, the next question on it.
#
# Usage: dos_command.sh [-v] <ledgerly-binary> <fixture directory>
#   -v   show the pane each time a step is checked
# Exits 0 when every check passed (or tmux is not installed: SKIP), 1 otherwise.
set -u

verbose=0
if [ "${1:-}" = -v ]; then verbose=1; shift; fi
if [ $# -ne 2 ]; then
  echo "usage: dos_command.sh [-v] <ledgerly-binary> <fixture directory>" >&2
  exit 2
fi
if ! command -v tmux > /dev/null 2>&1; then
  echo "terminal dos command: SKIP: tmux is not installed"
  exit 0
fi
program=$(realpath -e -- "$1") || { echo "terminal dos command: FAIL: no program at $1"; exit 1; }
fixture=$(realpath -e -- "$2") || { echo "terminal dos command: FAIL: no fixture at $2"; exit 1; }

tmp=$(mktemp -d) || exit 1
label="terminal dos command"
target=dos
# shellcheck source=tmux_session.sh
. "$(dirname -- "$0")/tmux_session.sh"

# The program's 16 x 40 window: the first 16 rows, 40 columns each.
window() { pane | head -16 | cut -c1-40; }
finish() {
  if [ $failures -eq 0 ]; then
    echo "terminal dos command: PASS"
    exit 0
  fi
  [ -s "$tmp/stderr" ] && { echo "---- program stderr ----"; cat -- "$tmp/stderr"; }
  echo "terminal dos command: $failures check(s) failed"
  exit 1
}

mkdir -- "$tmp/c" && cp -- "$fixture"/* "$tmp/c/" || { echo "terminal dos command: FAIL: no drive C:"; exit 1; }
cat > "$tmp/run.sh" << 'EOF'
tmp=$1
program=$2
cd -- "$tmp/c" || exit 1
unset $(compgen -e | grep '^LEDGERLY_')
TERM=xterm-256color LEDGERLY_DATE=1995-06-15 "$program" /P -fCUST 2> "$tmp/stderr"
echo "$?" > "$tmp/status"
exec sleep 600
EOF
tm new-session -d -s dos -x 80 -y 24 "bash $(printf '%q' "$tmp/run.sh") $(printf '%q' "$tmp") $(printf '%q' "$program")" ||
  { echo "terminal dos command: FAIL: tmux could not start a session"; exit 1; }

wait_for 10 "the main menu of CUST" 'LDGY MENU' || finish
# Misc., its third item.
tm send-keys -t dos / m
wait_for 5 "the Misc. items" 'DOS Commands' || finish
tm send-keys -t dos Down Down Enter
wait_for 5 "\"Enter command: \"" '^Enter command:' || finish
tm send-keys -t dos -l 'stty -a >modes.txt; echo OUT-OF-THE-SHELL'
tm send-keys -t dos Enter
wait_for 5 "the command's output" '^OUT-OF-THE-SHELL' || finish
wait_for 5 "the prompt to return" 'Press Enter to return to Ledgerly' || finish
# The command had the terminal in its line mode, with echo.
if ! grep -Eq '(^| )icanon( |$)' "$tmp/c/modes.txt" || ! grep -Eq '(^| )echo( |$)' "$tmp/c/modes.txt"; then
  fail "the command did not get the terminal in line mode with echo: $(tr '\n' ' ' < "$tmp/c/modes.txt")"
fi
state=$(tm display-message -p -t dos '#{alternate_on}')
[ "$state" = 0 ] || fail "the command ran on the program's alternate screen"

tm send-keys -t dos Enter
wait_for 5 "the window again" '^Enter command:' || finish
# The window as the program left it: the screen it cleared for the command,
# the next question on the message line, nothing of the command's output.
expected=$(for _ in $(seq 15); do echo; done; echo 'Enter command:')
if [ "$(window | sed 's/ *$//')" != "$expected" ]; then
  fail "the window did not come back as it was"
  show_pane
fi
pane | grep -q 'OUT-OF-THE-SHELL' && fail "the command's output is still on the program's screen"
[ "$(tm display-message -p -t dos '#{alternate_on}')" = 1 ] || fail "the program did not take its screen back"

# An empty answer: back to the menu, which draws itself whole.
tm send-keys -t dos Enter
wait_for 5 "the menu after the commands" 'Transfer +Reports +Misc\.' || finish
tm send-keys -t dos Q
wait_for 5 "the quit question" 'Quit Ledgerly' || finish
tm send-keys -t dos y
wait_for_file 10 "$tmp/status" || { fail "the program did not exit"; finish; }
[ "$(cat -- "$tmp/status")" = 0 ] || fail "exit status $(cat -- "$tmp/status"), expected 0"
finish
