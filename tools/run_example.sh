#!/usr/bin/env bash
# Runs one example of the user documentation in a fresh copy of its input files:
#   run_example.sh <program> <example-dir> <work-dir>
# The run must end normally (exit status 0); when the example has a check.sh, that script
# (run in the work folder) must pass too: it compares the results with the example's
# independent answer.
set -u
program=$1 example=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
# Only the inputs: what an earlier run left in the example folder is not copied.
for f in "$example"/*; do
  case $(basename "$f") in
    root.dat|root.inp|*_gen.dat|*_gen.inp|*_gri.dat|*_gri.inp|*_atm.dat|*_atm.inp|*_bcf.dat|het.dat|*_ChemSys.xml|*_LocalChem.xml|check.sh)
      cp "$f" "$work"/ ;;
  esac
done
cd "$work" || exit 1
"$program" </dev/null >stdout.actual 2>stderr.actual
status=$?
if [ "$status" != 0 ]; then
  echo "exit status $status"; head -20 stderr.actual; tail -20 ./*_gen.out 2>/dev/null
  exit 1
fi
if [ -f check.sh ]; then
  sh check.sh || exit 1
fi
exit 0
