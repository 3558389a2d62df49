#!/usr/bin/env bash
# The crash test: runs end-to-end cases that write (Add, Un-delete, Create
# file, Modify form, overlay, parameter, table form and autoload saves, the
# table view's cell edits and batch updates, the record form's batch
# changes, and the others listed below) and kills the program at its 1st,
# 2nd, 3rd ... write (LEDGERLY_FAULTS=kill=N: half of that write reaches the
# file, then SIGKILL), until a run gets through all its writes. After every
# kill, each file set left in drive C: must pass `ledgerly --check` (an
# index may be marked not current), and every record that was live before
# must still be there with the same bytes.
# Cases that rewrite records in place (cell edits, batch changes): every
# record must be either as it was or as a run without a kill leaves it,
# never half of each. A file a case rewrites whole must be its old or its
# new self.
# Usage: crash_test.sh <ledgerly-binary> <tests/e2e> [max-writes]
set -u

program=$(realpath -e -- "$1") || { echo "crash: no program at $1"; exit 1; }
cases_dir=$(realpath -e -- "$2") || { echo "crash: no case directory $2"; exit 1; }
max_writes=${3:-80}
cases=(add_append add_chain add_batches chain_undelete create_one_page create_overlay_page
       modify_new_name overlay_box_saved param_item1_save transfer_add_chain transfer_merge_key transfer_form_saved
       recview_delete_undelete recview_mass_delete recview_mass_delete_index_walk misc_pack
       table_cell_edit table_batch_index table_batch_update table_batch_number
       recview_batch_number recview_batch_index_walk recview_batch_index_changed
       table_form_resave misc_autoload_replace)
# Cases that change or delete live records by design: only the check applies.
changes_records=" transfer_merge_key recview_delete_undelete recview_mass_delete recview_mass_delete_index_walk "
# Cases that renumber the live records (packing drops the deleted ones):
# every live record must still be there, whatever its number.
renumbers_records=" misc_pack "
# Cases that rewrite records in place: each record old or new, nothing else.
rewrites_records=" table_cell_edit table_batch_index table_batch_update table_batch_number "
rewrites_records+=" recview_batch_number recview_batch_index_walk recview_batch_index_changed "
# Files a case rewrites whole: after every kill each must be the old file
# (the case's files/, or no file where there was none) or the new one (its
# expect/), byte for byte; never cut off, emptied or removed.
declare -A whole_files=(
  [table_form_resave]="MYTAB.tbl" [misc_autoload_replace]="file.def" [param_item1_save]="default.par"
  [overlay_box_saved]="CUST.ov1" [transfer_form_saved]="LIST.xdf" [modify_new_name]="ALT.scn"
)

tmp=$(mktemp -d) || exit 1
trap 'rm -rf -- "$tmp"' EXIT
printf 'QY' > "$tmp/quit.keys"
printf ' QY' > "$tmp/ack-quit.keys"
failures=0
fail() {
  echo "crash $*"
  failures=$((failures + 1))
}

# Prints "n: bytes-in-hex" for every live record (status word 0) that a
# record file's header counts.
live_records() {
  local size count
  size=$(od -An -tu2 -N2 -- "$1" | tr -d ' ')
  count=$(od -An -tu2 -j2 -N2 -- "$1" | tr -d ' ')
  [ -n "$size" ] && [ -n "$count" ] && [ "$size" -gt 0 ] || return 0
  od -An -v -tx1 -w"$size" -j"$size" -- "$1" | head -n "$count" | nl -w1 -s: | grep -E '^[0-9]+: 00 00( |$)'
}

# Prints "n:bytes-in-hex" for every record slot of a record file, the
# header slot 0 included.
record_images() {
  local size
  size=$(od -An -tu2 -N2 -- "$1" | tr -d ' ')
  [ -n "$size" ] && [ "$size" -gt 0 ] || return 0
  od -An -v -tx1 -w"$size" -- "$1" | nl -v0 -w1 -s:
}

# Runs a case without faults in directory $2 (its drive C: is $2/c).
run_whole() {
  local case_dir=$1 drive=$2
  mkdir -p "$drive/c"
  [ -d "$case_dir/files" ] && cp -R -- "$case_dir/files/." "$drive/c/"
  (cd "$drive/c" && exec 2>/dev/null && exec env -u LEDGERLY_SCREEN -u LEDGERLY_FAULTS LEDGERLY_DATE=1995-06-15 "${extra_env[@]}" \
     LEDGERLY_KEYS="$case_dir/keys" timeout --kill-after=5 30 "$program" "${args[@]}") < /dev/null > /dev/null 2>&1
}

for name in "${cases[@]}"; do
  case_dir="$cases_dir/$name"
  [ -d "$case_dir" ] || { fail "$name: no such case"; continue; }
  args=(/P)
  [ -f "$case_dir/args" ] && mapfile -t args < "$case_dir/args"
  extra_env=()
  if [ -f "$case_dir/env" ]; then
    while IFS= read -r line; do
      [ -n "$line" ] && [[ $line != LEDGERLY_FAULTS=* ]] && extra_env+=("$line")
    done < "$case_dir/env"
  fi
  # The new image of every record, from a run that is not killed.
  [[ $rewrites_records == *" $name "* ]] && run_whole "$case_dir" "$tmp/$name-whole"
  finished=0
  for ((n = 1; n <= max_writes && !finished; n++)); do
    drive="$tmp/$name-$n"
    mkdir -p "$drive/before"
    [ -d "$case_dir/files" ] && cp -R -- "$case_dir/files/." "$drive/before/"
    cp -R -- "$drive/before" "$drive/c"
    (cd "$drive/c" && exec 2>/dev/null && exec env -u LEDGERLY_SCREEN -u LEDGERLY_FAULTS LEDGERLY_DATE=1995-06-15 "${extra_env[@]}" \
       LEDGERLY_KEYS="$case_dir/keys" LEDGERLY_FAULTS="kill=$n" timeout --kill-after=5 30 "$program" "${args[@]}") \
      < /dev/null > /dev/null 2>&1 &
    wait $! 2>/dev/null
    status=$?
    if [ $status -ne 137 ]; then
      finished=1  # every write of the case went through
      [ $status -eq 124 ] && fail "$name kill=$n: the program hung"
    fi
    for whole in ${whole_files[$name]:-}; do
      now=$(ls -- "$drive/c" | grep -ixF -- "$whole")
      old=$(ls -- "$drive/before" | grep -ixF -- "$whole")
      if [ -z "$now" ]; then
        [ -z "$old" ] || fail "$name kill=$n: $whole is gone"
      elif ! { [ -n "$old" ] && cmp -s -- "$drive/c/$now" "$drive/before/$old"; } &&
           ! cmp -s -- "$drive/c/$now" "$case_dir/expect/$whole"; then
        fail "$name kill=$n: $whole is neither the old file nor the new one"
      fi
    done
    for fil in "$drive"/c/*.[fF][iI][lL]; do
      [ -e "$fil" ] || continue
      base=$(basename -- "$fil"); base=${base%.*}
      report=$( (cd "$drive/c" && env -u LEDGERLY_FAULTS "$program" --check "$base") 2>&1)
      check=$?
      # A kill between an appended record and its header leaves bytes past
      # the last counted record: never counted, and cut off when the set is
      # next loaded. Only that may be found, and a start must then heal it.
      if [ $check -eq 1 ] && ! grep -v -e "^$base: " -e "bytes past record" <<< "$report" | grep -q .; then
        # A chain set aside by the kill is announced at load and waits for a key.
        quit="$tmp/quit.keys"
        [ "$(od -An -tx1 -j4 -N2 -- "$fil" | tr -d ' ')" = ffff ] && quit="$tmp/ack-quit.keys"
        (cd "$drive/c" && exec env -u LEDGERLY_FAULTS -u LEDGERLY_SCREEN LEDGERLY_KEYS="$quit" \
           timeout --kill-after=5 30 "$program" /P "-f$base") < /dev/null > /dev/null 2>&1
        report=$( (cd "$drive/c" && env -u LEDGERLY_FAULTS "$program" --check "$base") 2>&1)
        check=$?
      fi
      if [ $check -ne 0 ] && [ -e "$drive/before/$(basename -- "$fil")" ]; then
        # A fixture that is not sound to begin with may keep its own
        # problems; a kill must add none.
        before_report=$( (cd "$drive/before" && env -u LEDGERLY_FAULTS "$program" --check "$base") 2>&1)
        new_problems=$(grep -v -e "^$base: " <<< "$report" | grep -v -x -F -f <(grep -v -e "^$base: " <<< "$before_report"))
        [ -z "$new_problems" ] && check=0
      fi
      [ $check -eq 0 ] || fail "$name kill=$n: --check $base gives $check: $report"
      before_fil=$(ls -- "$drive/before" | grep -ix "$base.fil")
      if [ -n "$before_fil" ] && [[ $rewrites_records == *" $name "* ]]; then
        whole="$tmp/$name-whole/c/$(basename -- "$fil")"
        neither=$(awk -F: 'FILENAME == ARGV[1] { old[$1] = $0; next }
                           FILENAME == ARGV[2] { new[$1] = $0; next }
                           $0 != old[$1] && $0 != new[$1] { print $1; exit }' \
                    <(record_images "$drive/before/$before_fil") <(record_images "$whole") <(record_images "$fil"))
        [ -z "$neither" ] || fail "$name kill=$n: record $neither of $base is neither its old nor its new image"
      elif [ -n "$before_fil" ] && [[ $changes_records != *" $name "* ]]; then
        if [[ $renumbers_records == *" $name "* ]]; then
          lost=$(comm -23 <(live_records "$drive/before/$before_fil" | cut -d: -f2- | sort) \
                          <(live_records "$fil" | cut -d: -f2- | sort))
        else
          lost=$(comm -23 <(live_records "$drive/before/$before_fil" | sort) <(live_records "$fil" | sort))
        fi
        [ -z "$lost" ] || fail "$name kill=$n: live records of $base changed or lost: ${lost%%:*}"
      fi
    done
    rm -rf -- "$drive"
  done
  rm -rf -- "$tmp/$name-whole"
  [ $finished -eq 1 ] || fail "$name: still killed at write $max_writes; raise the bound"
done

if [ $failures -ne 0 ]; then
  echo "crash: $failures failure(s)"
  exit 1
fi
echo "crash: every case passes the check after a kill at each of its writes"
