#!/usr/bin/env bash
# Runs one end-to-end case: the program in a fresh copy of the case folder, then compares.
#   run_case.sh <program> <case-dir> <work-dir>
# <case-dir>/expected/ holds what the run must leave:
#   stdout   standard output, byte for byte (absent: not compared)
#   status   the exit status (absent: 0)
#   check.sh optional extra check, run in the work folder with the case folder as $1
#   any other file: the file of that name in the work folder, byte for byte
set -u
program=$1 case_dir=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
(cd "$case_dir" && find . -mindepth 1 -maxdepth 1 ! -name expected ! -name README.md -exec cp -r {} "$work"/ \;)
cd "$work" || exit 1
"$program" </dev/null >stdout.actual 2>stderr.actual
status=$?
fail=0
want_status=0
[ -f "$case_dir/expected/status" ] && want_status=$(tr -d '[:space:]' <"$case_dir/expected/status")
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"; fail=1
  echo "--- stderr:"; head -20 stderr.actual
fi
for f in "$case_dir"/expected/*; do
  [ -e "$f" ] || continue
  name=$(basename "$f")
  case $name in
    status|check.sh) continue ;;
    stdout) actual=stdout.actual ;;
    *) actual=$name ;;
  esac
  if [ ! -f "$actual" ]; then
    echo "missing output file: $name"; fail=1
  elif ! cmp -s "$f" "$actual"; then
    echo "differs: $name"; diff "$f" "$actual" | head -40; fail=1
  fi
done
if [ -f "$case_dir/expected/check.sh" ]; then
  bash "$case_dir/expected/check.sh" "$case_dir" || fail=1
fi
exit $fail
