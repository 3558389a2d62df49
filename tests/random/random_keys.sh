#!/usr/bin/env bash
# Random key scripts against the real program: whatever is typed, the
# program must neither crash, nor trip a sanitizer, nor hang. Each run starts
# in a fresh copy of one of the end-to-end fixture sets (or an empty drive)
# and ends either by quitting (status 0) or when its keys run out (status 4).
#
#   random_keys.sh <ledgerly> <e2e-dir> [runs] [seed]
#
# The seed makes every run repeatable; a failing run's key script is kept
# and its path printed.
set -u
prog=$(realpath "$1")
e2e=$(realpath "$2")
runs=${3:-40}
seed=${4:-1995}

keys=('<Enter>' '<Esc>' '<Tab>' '<BS>' '<Space>' '<Up>' '<Down>' '<Left>' '<Right>'
      '<Home>' '<End>' '<PgUp>' '<PgDn>' '<Ins>' '<Del>' '<F1>' '<F2>' '<F3>' '<F4>'
      '<F5>' '<F6>' '<F7>' '<F8>' '<F9>' '<F10>' '<S-Tab>' '<C-d>' '<C-f>' '<C-v>'
      '<A-c>' '<A-v>' '<A-1>' '<A-2>' '<C-Left>' '<C-Right>'
      y n Y N 0 1 2 3 4 5 6 9 a b c x / '?' - + = '*' . : ';' '\' P M C S A V T R E D Q)
sets=("" "$e2e/add_chain/files" "$e2e/select_screen_index/files" "$e2e/chain_cycle/files"
      "$e2e/search_index_counts/files" "$e2e/search_record_number/files")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Random keys can reach Misc. > DOS command and hand their text to /bin/sh:
# with an empty PATH nothing but the shell's own builtins can run.
mkdir -p "$work/no-commands"
RANDOM=$seed
failures=0
for ((i = 1; i <= runs; i++)); do
  dir="$work/run$i"
  mkdir -p "$dir/c"
  set_dir=${sets[RANDOM % ${#sets[@]}]}
  [ -n "$set_dir" ] && [ -d "$set_dir" ] && cp "$set_dir"/* "$dir/c/"
  count=$((20 + RANDOM % 280))
  script=""
  for ((k = 0; k < count; k++)); do script+=${keys[RANDOM % ${#keys[@]}]}; done
  printf '%s' "$script" >"$dir/keys"
  args=(/P)
  ((RANDOM % 10 < 6)) && args+=(-fCUST)
  (cd "$dir/c" && timeout 20 env -u LEDGERLY_SCREEN PATH="$work/no-commands" LEDGERLY_KEYS="$dir/keys" \
     LEDGERLY_DATE=1995-06-15 ASAN_OPTIONS=detect_leaks=0 "$prog" "${args[@]}" >/dev/null 2>"$dir/stderr" </dev/null)
  status=$?
  if { [ $status -ne 0 ] && [ $status -ne 4 ]; } || grep -qE 'runtime error|AddressSanitizer' "$dir/stderr"; then
    failures=$((failures + 1))
    kept=$(mktemp /tmp/ledgerly-random-keys.XXXXXX)
    cp "$dir/keys" "$kept"
    echo "run $i (fixture ${set_dir:-empty}, args ${args[*]}): status $status; keys kept in $kept"
    tail -n 20 "$dir/stderr"
  fi
  rm -rf "$dir"
done
echo "$((runs - failures)) passed, $failures failed"
[ $failures -eq 0 ]
