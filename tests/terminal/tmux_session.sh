# Shared by the terminal tests that drive the program in a tmux pane.
# Source it after setting:
#   label    the test's name in its messages ("terminal smoke")
#   target   the tmux session the pane belongs to
#   tmp      a fresh temporary directory, removed at exit
#   verbose  1 to show the pane each time a step is checked
# It starts nothing itself: the script makes its session with `tm`.

socket="$tmp/tmux.socket"
tm() { tmux -S "$socket" -f /dev/null "$@"; }
cleanup() {
  tm kill-server > /dev/null 2>&1
  rm -rf -- "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# tmux and the program need a UTF-8 character type to show the line
# drawing characters; use the system's own if it already is one.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  *UTF-8* | *utf8* | *UTF8* | *utf-8*) ;;
  *)
    for candidate in C.UTF-8 C.utf8 en_US.UTF-8; do
      if locale -a 2> /dev/null | grep -qix -- "$candidate"; then
        export LC_ALL=$candidate
        break
      fi
    done
    ;;
esac

failures=0
fail() {
  echo "$label: FAIL: $*"
  failures=$((failures + 1))
}

pane() { tm capture-pane -p -t "$target" 2> /dev/null; }

show_pane() {
  echo "---- pane ----"
  pane
  echo "--------------"
}

# Seconds since the epoch with a fraction, for the timeouts.
now() { date +%s.%N; }
elapsed_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
past() { awk -v a="$1" -v b="$(now)" -v t="$2" 'BEGIN { exit !(b - a >= t) }'; }

# wait_for <seconds> <description> <grep -E pattern>: polls the pane until a
# line matches. Returns 1 (after reporting) when it does not in time.
wait_for() {
  local limit=$1 what=$2 pattern=$3 start
  start=$(now)
  while :; do
    if pane | grep -Eq -- "$pattern"; then
      [ "$verbose" -eq 1 ] && { echo "seen: $what ($(elapsed_since "$start") s)"; show_pane; }
      return 0
    fi
    if past "$start" "$limit"; then
      fail "$what did not appear within $limit s"
      show_pane
      return 1
    fi
    sleep 0.05
  done
}

# wait_for_file <seconds> <path>: polls until the file is there and not empty.
wait_for_file() {
  local limit=$1 path=$2 start
  start=$(now)
  while [ ! -s "$path" ]; do
    past "$start" "$limit" && return 1
    sleep 0.05
  done
  return 0
}
