#!/usr/bin/env bash
# tools/run_case.sh compares the same whatever paths it is given: a copy of an end-to-end case
# with one expected file changed must fail, and the case as it is must pass, with every path
# absolute, with the case folder relative to the folder run_case.sh is started from (which is
# not the case folder's), and with every path relative.
#   run_case_paths.sh <program> <case-dir> <scratch-dir>
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
case_src=$2 scratch=$3
tools=$(cd "$(dirname "$0")/../../tools" && pwd)
rm -rf "$scratch" && mkdir -p "$scratch/from/here" || exit 1
cp -r "$case_src" "$scratch/good"
cp -r "$case_src" "$scratch/changed"
stdout=$scratch/changed/expected/stdout
[ -f "$stdout" ] || { echo "the case has no expected/stdout to change"; exit 1; }
printf 'a line the program does not write\n' >>"$stdout"
fail=0
cd "$scratch/from/here" || exit 1
relative_program=$(realpath --relative-to=. "$program")
# run <program> <case> <work>: the exit status of run_case.sh.
run() { bash "$tools/run_case.sh" "$@" >/dev/null 2>&1; }
for c in good changed; do
  want=0
  [ $c = changed ] && want=1
  run "$program" "$scratch/$c" "$scratch/work.$c"
  status=$?
  [ $status = $want ] || { echo "absolute paths, the case $c: status $status, expected $want"; fail=1; }
  run "$program" "../../$c" "$scratch/work.$c"
  status=$?
  [ $status = $want ] || { echo "relative case, the case $c: status $status, expected $want"; fail=1; }
  run "$relative_program" "../../$c" "../work.$c"
  status=$?
  [ $status = $want ] || { echo "relative paths, the case $c: status $status, expected $want"; fail=1; }
done
exit $fail
