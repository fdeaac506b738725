# The run of the case (in this folder) is the uninterrupted run.  The same problem is run in two
# pieces split at the end of the first interval, and continued from the restart files of that
# split point after a run that went on beyond them and was ended: every file must come out byte
# for byte as the uninterrupted run wrote it (the convergence table without its CPU-time
# columns).
set -u
case_dir=$1
fail=0
. "$PORVANE_TOOLS/split_run.sh"
inputs="root.dat kill_gri.dat"
outputs="kill_out.out kill.flavia.res kill.flavia.dat killmsh.dat kill_save.dat fort.50 fort.51 fort.83
         fort.301 fort.302 fort.303 fort.304 fort.3001"

# The convergence table of folder $1 as the uninterrupted run's, without the CPU-time columns.
same_table() {
  cmp -s <(cut -c1-36,73- fort.396) <(cut -c1-36,73- "$1/fort.396") ||
    { echo "$1: fort.396 differs (without the CPU columns)"; fail=1; }
}

# 0. What the case holds: the stress-path tables have no time to cut at, and the steps just after
#    the restart time print it in the convergence table (seconds, E18.6) and in the element
#    history (E11.5): the restart time's record and at least two more.
[ "$(grep -c . fort.301)" -ge 80 ] || { echo "fort.301: no stress path"; fail=1; }
[ "$(awk '$1 == "0.500000E+00"' fort.396 | wc -l)" -ge 3 ] ||
  { echo "fort.396: no step just after the restart time prints as it"; fail=1; }
[ "$(awk '$1 == "0.50000E+00"' fort.83 | wc -l)" -ge 3 ] ||
  { echo "fort.83: no step just after the restart time prints as it"; fail=1; }

# 1. The first interval alone, then the whole card list continuing from its restart files.
split_run "$case_dir" kill $inputs || fail=1
same_as pieces $outputs || fail=1
same_table pieces

# 2. A run ended after the restart files of the first interval: halfway through the files it
#    wrote after them, and when it had written them all (ended before its last restart file).
for percent in 50 100; do
  ended_run "$case_dir" kill $percent $inputs || fail=1
  same_as ended $outputs || fail=1
  same_table ended
  grep -q '^ Continued from the restart file kill_save.dat (step 26, time   0.500000E+00): every output file is kept as long as it was then (kill_outputs_save.dat)' ended/kill_gen.out ||
    { echo "ended at $percent %: the echo listing does not say where the run continues"; fail=1; }
done

exit $fail
