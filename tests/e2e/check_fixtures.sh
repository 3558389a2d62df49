#!/usr/bin/env bash
# Every file set an end-to-end case starts from (each record file under
# tests/e2e/<case>/files/) must pass `ledgerly --check`, so that a case
# never shows the program working on damage nobody meant. A case whose set
# is damaged on purpose says so in its README with the words "deliberately
# damaged"; its sets must then fail the check (status 1), so the damage is
# really there.
#
#   check_fixtures.sh <ledgerly> <tests/e2e>
set -uo pipefail
program=$(realpath "$1")
cases=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The check must see the fixture alone, not settings of the caller's.
unset_vars=()
while IFS='=' read -r name _; do
  case $name in LEDGERLY_*) unset_vars+=(-u "$name") ;; esac
done < <(env)

failures=0
sets=0
for case_dir in "$cases"/*/; do
  case_dir=${case_dir%/}
  [ -d "$case_dir/files" ] || continue
  case_name=$(basename "$case_dir")
  damaged=0
  if cat "$case_dir"/README* 2>/dev/null | tr '\n' ' ' | grep -qi 'deliberately  *damaged'; then damaged=1; fi
  # A copy, so that even a check that wrote would leave the committed files
  # alone.
  copy="$work/$case_name"
  cp -R "$case_dir/files" "$copy"
  case_sets=0
  while IFS= read -r -d '' fil; do
    dir=$(dirname "$fil")
    base=$(basename "$fil")
    base=${base%.*}
    sets=$((sets + 1))
    case_sets=$((case_sets + 1))
    output=$(cd "$dir" && env "${unset_vars[@]}" "$program" --check "$base" 2>&1)
    status=$?
    where="${fil#"$copy"/}"
    if [ $damaged = 0 ] && [ $status != 0 ]; then
      echo "check_fixtures $case_name: FAIL: $where does not pass --check (status $status):"
      printf '%s\n' "$output" | sed 's/^/    /'
      failures=$((failures + 1))
    elif [ $damaged = 1 ] && [ $status != 1 ]; then
      echo "check_fixtures $case_name: FAIL: README says deliberately damaged, but --check on $where gives status $status:"
      printf '%s\n' "$output" | sed 's/^/    /'
      failures=$((failures + 1))
    fi
  done < <(find "$copy" -type f -iname '*.fil' -print0 | sort -z)
  if [ $damaged = 1 ] && [ $case_sets = 0 ]; then
    echo "check_fixtures $case_name: FAIL: README says deliberately damaged, but files/ holds no record file"
    failures=$((failures + 1))
  fi
done

if [ $sets = 0 ]; then
  echo "check_fixtures: FAIL: no file set found under $cases"
  exit 1
fi
if [ $failures != 0 ]; then
  echo "check_fixtures: $failures of $sets sets FAILED"
  exit 1
fi
echo "check_fixtures: all $sets sets as their cases say"
