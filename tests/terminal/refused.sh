#!/usr/bin/env bash
# Terminals the program cannot drive are refused before anything is drawn:
# for each TERM below the program runs in a detached tmux pane and must end
# with status 1, say why on standard error, leave the pane blank and leave
# the terminal modes as they were.
#
# Usage: refused.sh <ledgerly-binary>
# Exits 0 when every check passed (or tmux is not installed: SKIP), 1 otherwise.
set -u

if [ $# -ne 1 ]; then
  echo "usage: refused.sh <ledgerly-binary>" >&2
  exit 2
fi
if ! command -v tmux > /dev/null 2>&1; then
  echo "terminal refused: SKIP: tmux is not installed"
  exit 0
fi
program=$(realpath -e -- "$1" 2> /dev/null) || { echo "terminal refused: FAIL: no program at $1"; exit 1; }

tmp=$(mktemp -d) || { echo "terminal refused: FAIL: cannot make a temporary directory"; exit 1; }
socket="$tmp/tmux.socket"
tm() { tmux -S "$socket" -f /dev/null "$@"; }
trap 'tm kill-server > /dev/null 2>&1; rm -rf -- "$tmp"' EXIT

failures=0
fail() {
  echo "terminal refused: FAIL: $*"
  failures=$((failures + 1))
}

# TERM value, and the words the message must hold.
cases=(
  "dumb|cannot place the cursor"
  "unknown-terminal-type|cannot use the terminal"
)

for entry in "${cases[@]}"; do
  term=${entry%%|*}
  want=${entry#*|}
  dir="$tmp/$term"
  mkdir -p -- "$dir/c"
  # The wrapper records the modes before and after and the exit status.
  cat > "$dir/run.sh" << WRAP
#!/usr/bin/env bash
cd -- "$dir/c"
stty -g > "$dir/modes.before"
env -u LEDGERLY_KEYS TERM=$term "$program" /P 2> "$dir/stderr"
echo \$? > "$dir/status.tmp"
stty -g > "$dir/modes.after"
mv "$dir/status.tmp" "$dir/status"
exec sleep 60
WRAP
  chmod +x "$dir/run.sh"
  tm new-session -d -s "t$RANDOM" -x 80 -y 24 "bash $dir/run.sh" || { fail "$term: tmux did not start"; continue; }
  for _ in $(seq 1 200); do
    [ -f "$dir/status" ] && break
    sleep 0.05
  done
  if [ ! -f "$dir/status" ]; then
    fail "$term: the program did not end within 10 s"
    continue
  fi
  status=$(cat -- "$dir/status")
  [ "$status" = 1 ] || fail "$term: exit status $status, expected 1"
  grep -q -- "$want" "$dir/stderr" || fail "$term: standard error lacks \"$want\": $(cat -- "$dir/stderr")"
  grep -q -- "TERM=$term" "$dir/stderr" || fail "$term: standard error does not name TERM=$term"
  cmp -s -- "$dir/modes.before" "$dir/modes.after" || fail "$term: the terminal modes were changed"
  pane=$(tm capture-pane -p -t "$(tm list-sessions -F '#{session_name}' | tail -n 1)" | tr -d ' \n')
  [ -z "$pane" ] || fail "$term: the program wrote on the terminal: $pane"
  tm kill-server > /dev/null 2>&1
done

if [ $failures -eq 0 ]; then
  echo "terminal refused: PASS"
  exit 0
fi
exit 1
