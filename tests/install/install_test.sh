#!/usr/bin/env bash
# Installs a build into a fresh prefix with `cmake --install` and checks what
# a user gets: the program, the help file and the manual page in their
# places, a manual page that formats without a warning and names every
# option of --help, and an installed program that runs from a directory that
# has nothing to do with the build and finds the help file installed with it.
#
# Usage: install_test.sh <build dir> <source dir>
set -u
build=$(realpath -e -- "$1") || { echo "install: FAIL: no build directory $1"; exit 1; }
source=$(realpath -e -- "$2") || { echo "install: FAIL: no source directory $2"; exit 1; }
tmp=$(mktemp -d) || exit 1
trap 'rm -rf -- "$tmp"' EXIT
prefix="$tmp/prefix with blank"
fail=0
failed() { echo "install: FAIL: $*"; fail=1; }

cmake --install "$build" --prefix "$prefix" > "$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; failed "cmake --install"; exit 1; }

program="$prefix/bin/ledgerly"
manual="$prefix/share/man/man1/ledgerly.1"
help="$prefix/share/ledgerly/ldgy95.hlp"
[ -x "$program" ] || failed "no program at bin/ledgerly"
cmp -s -- "$help" "$source/data/ldgy95.hlp" || failed "no help file (data/ldgy95.hlp) at share/ledgerly/ldgy95.hlp"
[ -f "$manual" ] || failed "no manual page at share/man/man1/ledgerly.1"
[ $fail -eq 0 ] || exit 1

# The manual page: formats cleanly, carries the version, has its sections,
# and names every option the program's own usage text lists.
if command -v groff > /dev/null 2>&1; then
  groff -man -Tutf8 -ww -z "$manual" > "$tmp/groff.err" 2>&1
  [ -s "$tmp/groff.err" ] && { cat "$tmp/groff.err"; failed "groff warns about the manual page"; }
fi
grep -q '@[A-Z_]*@' "$manual" && failed "the manual page holds an unfilled @...@"
version=$("$program" --version)
grep -q "Ledgerly ${version#ledgerly }" "$manual" || failed "the manual page does not carry the version ($version)"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES SECURITY "EXIT STATUS" EXAMPLE; do
  grep -q "^\.SH \"\{0,1\}$section" "$manual" || failed "the manual page has no $section section"
done
for option in $("$program" --help | grep -o '^  [-/][-a-zA-Z]*' | sed 's/^  //'); do
  case $option in
    --*) pattern="\\\\-\\\\-${option#--}" ;;
    /*) pattern="$option" ;;
    *) pattern="\\\\${option:0:2}" ;;
  esac
  grep -q -- "$pattern" "$manual" || failed "the manual page does not name $option"
done

# The installed program, run from elsewhere with a key script: it starts in
# that directory (drive C:), shows the main menu, the help topic of the
# highlighted entry ("?") and quits. The installed help file is replaced by
# one of a single topic first, so that the viewer shows which copy it found:
# the one installed with the program, not the source tree's nor one under
# the prefix the build was configured with.
printf '#21\r\nTHE INSTALLED COPY|' > "$help"
work="$tmp/elsewhere"
mkdir -p "$work"
printf ' <snap>?<snap> QY' > "$tmp/keys"
(
  cd "$work" && env -u LEDGERLY_DRIVE_C LEDGERLY_KEYS="$tmp/keys" LEDGERLY_SCREEN="$tmp/screen.snap" \
    "$program" /P < /dev/null > "$tmp/stdout" 2> "$tmp/stderr"
)
status=$?
[ $status -eq 0 ] || { cat "$tmp/stderr"; failed "the installed program ended with status $status"; }
grep -q "Thank you for using Ledgerly." "$tmp/stdout" || failed "no farewell line from the installed program"
grep -q "LDGY MENU" "$tmp/screen.snap" || failed "the installed program showed no main menu"
grep -q "THE INSTALLED COPY" "$tmp/screen.snap" || { cat "$tmp/screen.snap"; failed "the help viewer did not show the installed help file"; }

[ $fail -eq 0 ] && echo "install: ok"
exit $fail
