#!/usr/bin/env bash
# Runs one end-to-end case: the program in a fresh copy of the case folder, then compares.
#   run_case.sh <program> <case-dir> <work-dir>
# <case-dir>/expected/ holds what the run must leave:
#   stdout        standard output, byte for byte (absent: not compared)
#   status        the exit status (absent: 0)
#   prepare.sh    run in the work folder after the program (with the case folder as $1):
#                 extracts the parts of the outputs that are compared, into files of its own
#   check.sh      optional extra check, run in the work folder with the case folder as $1
#   <name>.ref    reference values that check.sh reads (not compared)
#   no_new_files  the program must write no file of its own
#   <name>        the file <name> of the work folder, byte for byte
#   <name>.head   the first lines of the file <name>, as many as it has
# In every compared file, the date of the run at the end of a line (eight digits and two
# blanks, as the banners and table headers write it) reads @DATE@.
# prepare.sh and check.sh find the shared helpers of the cases (results_listing.awk) in
# $PORVANE_TOOLS, and the program under test (to run it again) in $PORVANE_PROGRAM.
set -u
PORVANE_TOOLS=$(cd "$(dirname "$0")" && pwd)
export PORVANE_TOOLS
program=$1 case_dir=$2 work=$3
# Every path made absolute before the run changes folder, so that the case compares the same
# whatever paths it is given (a program without a folder is found on the PATH).
case $program in */*) program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program") ;; esac
case_dir=$(cd "$case_dir" && pwd) || { echo "no case folder $2"; exit 1; }
PORVANE_PROGRAM=$program
export PORVANE_PROGRAM
expected=$case_dir/expected
[ -d "$expected" ] || { echo "no folder $expected: nothing to compare"; exit 1; }
rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd) || exit 1
(cd "$case_dir" && find . -mindepth 1 -maxdepth 1 ! -name expected ! -name README.md -exec cp -r {} "$work"/ \;)
cd "$work" || exit 1
inputs=$(find . -mindepth 1 | sort)
"$program" </dev/null >stdout.actual 2>stderr.actual
status=$?
fail=0
want_status=0
[ -f "$expected/status" ] && want_status=$(tr -d '[:space:]' <"$expected/status")
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"; fail=1
  echo "--- stderr:"; head -20 stderr.actual
fi
if [ -f "$expected/no_new_files" ]; then
  have=$(find . -mindepth 1 ! -name stdout.actual ! -name stderr.actual | sort)
  if [ "$have" != "$inputs" ]; then
    echo "the program wrote files:"; diff <(echo "$inputs") <(echo "$have"); fail=1
  fi
fi
[ -f "$expected/prepare.sh" ] && { bash "$expected/prepare.sh" "$case_dir" || fail=1; }
mask_date() { sed -E 's/[0-9]{8}  $/@DATE@/' "$@"; }
for f in "$expected"/*; do
  [ -e "$f" ] || continue
  name=$(basename "$f")
  case $name in
    status|check.sh|prepare.sh|no_new_files|*.ref) continue ;;
    stdout) actual=stdout.actual ;;
    *.head) actual=${name%.head} ;;
    *) actual=$name ;;
  esac
  if [ ! -f "$actual" ]; then
    echo "missing output file: $actual"; fail=1; continue
  fi
  if [[ $name == *.head ]]; then
    produced=$(head -n "$(wc -l <"$f")" "$actual" | mask_date; echo x)
  else
    produced=$(mask_date "$actual"; echo x)
  fi
  if [ "$(cat "$f"; echo x)" != "$produced" ]; then
    echo "differs: $actual"; diff "$f" <(printf '%s' "${produced%x}") | head -40; fail=1
  fi
done
if [ -f "$expected/check.sh" ]; then
  bash "$expected/check.sh" "$case_dir" || fail=1
fi
exit $fail
