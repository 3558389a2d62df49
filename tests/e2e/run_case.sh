#!/usr/bin/env bash
# Runs one end-to-end case against the real program and compares what it did
# with what the case expects. Usage: run_case.sh <ledgerly-binary> <case-dir>
# The case format is described in docs/e2e-tests.md.
# With LEDGERLY_UPDATE_E2E=1 the actual snapshots, status and stdout are
# written into the case instead (read them before you keep them).
set -u

if [ $# -ne 2 ]; then
  echo "usage: run_case.sh <ledgerly-binary> <case-dir>" >&2
  exit 2
fi

program=$(realpath -e -- "$1" 2>/dev/null) || { echo "e2e: FAIL: no program at $1"; exit 1; }
case_dir=$(realpath -e -- "$2" 2>/dev/null) || { echo "e2e: FAIL: no case directory $2"; exit 1; }
name=$(basename -- "$case_dir")
update=0
[ "${LEDGERLY_UPDATE_E2E:-}" = 1 ] && update=1

fail_count=0
fail() {
  echo "e2e $name: FAIL: $*"
  fail_count=$((fail_count + 1))
}
give_up() {
  echo "e2e $name: FAIL: $*"
  exit 1
}

[ -f "$case_dir/keys" ] || give_up "the case has no keys file"
if [ $update -eq 0 ] && [ ! -f "$case_dir/expected.snap" ]; then
  give_up "the case has no expected.snap (author it with LEDGERLY_UPDATE_E2E=1, then check it)"
fi

tmp=$(mktemp -d) || give_up "cannot make a temporary directory"
trap 'rm -rf -- "$tmp"' EXIT
# Drive C: is a directory of its own, so the runner's files (snapshots,
# captured output) never show up in the program's directory listings.
drive_c="$tmp/c"
mkdir -- "$drive_c" || give_up "cannot make the drive C: directory"
if [ -d "$case_dir/files" ]; then
  cp -R -- "$case_dir/files/." "$drive_c/" || give_up "cannot copy files/ into drive C:"
fi

# Arguments: one per line; no file means the single argument /P. Trailing
# blank lines are authoring slips, not empty arguments.
args=()
if [ -f "$case_dir/args" ]; then
  mapfile -t args < "$case_dir/args"
  for i in "${!args[@]}"; do args[i]=${args[i]%$'\r'}; done
  while [ ${#args[@]} -gt 0 ] && [ -z "${args[${#args[@]}-1]}" ]; do unset "args[${#args[@]}-1]"; done
else
  args=(/P)
fi

# Environment: nothing of the caller's LEDGERLY_* settings leaks in, so a case
# behaves the same on every machine. The date is fixed unless the case sets
# it; the key script and the screen file are always the runner's.
cmd=(env)
while IFS= read -r var; do cmd+=(-u "$var"); done < <(compgen -e | grep '^LEDGERLY_')
cmd+=(LEDGERLY_DATE=1995-06-15)
if [ -f "$case_dir/env" ]; then
  line_no=0
  while IFS= read -r line || [ -n "$line" ]; do
    line_no=$((line_no + 1))
    line=${line%$'\r'}
    [ -z "$line" ] && continue
    [[ $line == \#* ]] && continue
    [[ $line =~ ^[A-Za-z_][A-Za-z0-9_]*= ]] || give_up "env line $line_no is not NAME=VALUE: $line"
    cmd+=("$line")
  done < "$case_dir/env"
fi
cmd+=(LEDGERLY_KEYS="$case_dir/keys" LEDGERLY_SCREEN="$tmp/actual.snap")

(cd -- "$drive_c" && exec timeout --kill-after=5 30 "${cmd[@]}" "$program" "${args[@]}") \
  < /dev/null > "$tmp/stdout" 2> "$tmp/stderr"
status=$?

show_stderr() {
  if [ -s "$tmp/stderr" ]; then
    echo "--- standard error of the program:"
    head -n 40 -- "$tmp/stderr"
  fi
}

if [ $status -eq 124 ] || [ $status -eq 137 ]; then
  show_stderr
  give_up "the program did not finish within 30 s (a hang, or a wait the key script never ends)"
fi


if [ $update -eq 1 ]; then
  if [ -f "$tmp/actual.snap" ]; then
    cp -- "$tmp/actual.snap" "$case_dir/expected.snap"
  else
    : > "$case_dir/expected.snap"
  fi
  if [ $status -ne 0 ]; then
    echo "$status" > "$case_dir/expected.status"
  else
    rm -f -- "$case_dir/expected.status"
  fi
  if [ -f "$case_dir/expected.stdout" ] || [ -s "$tmp/stdout" ]; then
    cp -- "$tmp/stdout" "$case_dir/expected.stdout"
  fi
  echo "e2e $name: updated expected.snap, status $status$( [ -f "$case_dir/expected.stdout" ] && echo ', expected.stdout'): check them by hand"
else
  # Snapshots. An empty expected.snap also stands for "no snapshot at all".
  if [ -f "$tmp/actual.snap" ]; then
    if ! cmp -s -- "$case_dir/expected.snap" "$tmp/actual.snap"; then
      fail "the snapshots differ"
      diff -u --label expected.snap --label actual.snap -- "$case_dir/expected.snap" "$tmp/actual.snap"
    fi
  elif [ -s "$case_dir/expected.snap" ]; then
    fail "the program wrote no snapshot"
  fi

  want_status=0
  if [ -f "$case_dir/expected.status" ]; then
    want_status=$(tr -d ' \t\r\n' < "$case_dir/expected.status")
  fi
  if [ "$status" != "$want_status" ]; then
    fail "exit status $status, expected $want_status"
  fi

  if [ -f "$case_dir/expected.stdout" ] && ! cmp -s -- "$case_dir/expected.stdout" "$tmp/stdout"; then
    fail "standard output differs"
    diff -u --label expected.stdout --label actual.stdout -- "$case_dir/expected.stdout" "$tmp/stdout"
  fi
fi

# Printable ASCII, tabs and line ends only: a unified diff of the lines
# reads well. Anything else (record files, forms, indexes) is compared as
# a hex dump, 16 bytes a line with their offset and the ASCII beside them.
is_text() {
  [ "$(LC_ALL=C tr -d '\t\n\r\040-\176' < "$1" | head -c 1 | wc -c)" -eq 0 ]
}
hex_diff() {
  echo "--- sizes: $3 $(wc -c < "$1") bytes, $4 $(wc -c < "$2") bytes"
  diff -u --label "$3" --label "$4" <(od -A x -t x1z -v -- "$1") <(od -A x -t x1z -v -- "$2") | head -n 60
}

# Files the program must have left in drive C:. DOS names ignore case, so a
# file the program spelt differently still counts as the same file.
if [ -d "$case_dir/expect" ]; then
  while IFS= read -r -d '' want; do
    rel=${want#"$case_dir/expect/"}
    got="$drive_c/$rel"
    if [ ! -f "$got" ]; then
      got=$(cd -- "$drive_c" && find . -type f -ipath "./$rel" -print -quit 2>/dev/null)
      [ -n "$got" ] && got="$drive_c/${got#./}"
    fi
    if [ -z "$got" ] || [ ! -f "$got" ]; then
      fail "file $rel was not written"
    elif ! cmp -s -- "$want" "$got"; then
      fail "file $rel differs: $(cmp -- "$want" "$got" 2>&1 | head -n 1)"
      if is_text "$want" && is_text "$got"; then
        diff -u --label "expect/$rel" --label "actual/$rel" -- "$want" "$got" | head -n 60
      else
        hex_diff "$want" "$got" "expect/$rel" "actual/$rel"
      fi
    fi
  done < <(find "$case_dir/expect" -type f -print0 | sort -z)
fi

if [ $fail_count -gt 0 ]; then
  show_stderr
  exit 1
fi
[ $update -eq 1 ] || echo "e2e $name: ok"
exit 0
