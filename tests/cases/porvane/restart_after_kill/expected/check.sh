# The run of the case (in this folder) is the uninterrupted run.  The same problem is run in two
# pieces split at the end of the first interval, continued from the restart files of that split
# point after a run that went on beyond them and was ended, and run again after a write the
# disk refused had stopped it: every file must come out byte for byte as the uninterrupted run
# wrote it (the convergence table without its CPU-time columns).  Beside the lengths file of
# another run, a continued run must stop before it changes any file.
set -u
case_dir=$1
fail=0
. "$PORVANE_TOOLS/split_run.sh"
. "$PORVANE_TOOLS/refused_writes.sh"
inputs="root.dat kill_gri.dat"
outputs="kill_out.out kill.flavia.res kill.flavia.dat killmsh.dat kill_save.dat fort.50 fort.51 fort.83
         fort.301 fort.302 fort.303 fort.304 fort.3001"

# The convergence table of folder $1 as the uninterrupted run's (of folder $2, by default this
# one), without the CPU-time columns.
same_table() {
  cmp -s <(cut -c1-36,73- "${2:-.}/fort.396") <(cut -c1-36,73- "$1/fort.396") ||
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

# 2b. The flavia mesh file, written before the first step, cut short (250 of its 501 bytes,
#     inside a node record: the machine stopped before the system wrote it all) or gone after the
#     first piece: the continued run writes it anew, says nothing of it, and records it as the
#     uninterrupted run does.
for change in "cut_half kill.flavia.dat" "rm kill.flavia.dat"; do
  dir=mesh.${change%% *}
  continued "$dir" "$case_dir" kill $change || fail=1
  same_as "$dir" $outputs || fail=1
  same_table "$dir"
  same_lengths "$dir" kill || fail=1
  ! grep -q kill.flavia.dat "$dir/stderr.actual" ||
    { echo "$dir: a warning of kill.flavia.dat:"; cat "$dir/stderr.actual"; fail=1; }
done

# 3. A write the disk refuses stops the run at once, naming the file and the reason; run again
#    once the file can be written, the problem goes on from its last restart file (or starts
#    anew without one) to the uninterrupted run's files.
# a. The flavia mesh file (written and closed early in the run), the results listing and the
#    echo listing itself, each a link to /dev/full.
for f in kill.flavia.dat kill_out.out kill_gen.out; do
  new_folder "full.$f" "$case_dir" $inputs kill_gen.dat
  ln -s /dev/full "full.$f/$f"
  stops_on "full.$f" "$f" 'No space left on device' || fail=1
  rm "full.$f/$f"
  goes_on "full.$f" || fail=1
  same_as "full.$f" $outputs || fail=1
  same_table "full.$f"
done

# b. Without restart files (isaveopt = 0) the history tables are written at the end of the run
#    only: fort.50 a link to /dev/full stops the run there.  Run again, it starts anew and writes
#    every file as the uninterrupted run (whose restart files change no other file), and no
#    restart file.
new_folder nosave "$case_dir" $inputs
sed '/^CONVERGENCE:/{n;s/^0 1 20 3 100 0 1 0 0$/0 1 20 3 100 0 0 0 0/}' "$case_dir/kill_gen.dat" \
  >nosave/kill_gen.dat
grep -q '^0 1 20 3 100 0 0 0 0$' nosave/kill_gen.dat || { echo "nosave: isaveopt not set to 0"; fail=1; }
ln -s /dev/full nosave/fort.50
stops_on nosave fort.50 'No space left on device' || fail=1
rm nosave/fort.50
goes_on nosave || fail=1
same_as nosave ${outputs/kill_save.dat/} || fail=1
same_table nosave
[ ! -e nosave/kill_save.dat ] || { echo "nosave: a restart file written with isaveopt = 0"; fail=1; }

# c. A disk filling up: the whole run under file-size limits (KB) up to just below the length of
#    the results listing (280 KB), each run again without the limit.  The echo listing reaches
#    4 KB first, the results listing every larger limit; that is 85.8 KB long when the restart
#    file of 0.5 s (step 26) is written, so up to 85 KB the run stops before that restart file
#    and, run again, starts anew; from 86 KB on it stops after it and, run again, continues
#    from it.
limits="4 anew
85 anew
86 continued
279 continued"
while read -r kb start; do
  new_folder "limit.$kb" "$case_dir" $inputs kill_gen.dat
  under_limit "limit.$kb" "$kb" || fail=1
  same_as "limit.$kb" $outputs || fail=1
  same_table "limit.$kb"
  began=anew
  grep -q '^ Continued from the restart file kill_save.dat (step 26,' "limit.$kb/kill_gen.out" &&
    began=continued
  [ "$began" = "$start" ] ||
    { echo "limit.$kb: run again, the problem $began, not $start"; fail=1; }
done <<<"$limits"

# d. The lengths file of another run whose restart file is the same: the first interval run once
#    more with results every second step (inter = 2) reaches 0.5 s by the same steps, so its
#    restart file is ./first's byte for byte, but its output files are shorter.  Beside the
#    files of a run ended after ./first's restart files (with all the uninterrupted run wrote
#    after them), that lengths file (with the step file it records, which holds what that run
#    read of the general data) stops the run, status 1, naming the results listing, and no file
#    changes.
new_folder every2 "$case_dir" $inputs
sed 's/^\(0.0 0.02 0.0 0.02 0.5 1.0 0.0\) 1 1.0$/\1 2 1.0/' "$case_dir/split/kill_gen_1.dat" \
  >every2/kill_gen.dat
goes_on every2 || fail=1
cmp -s every2/kill_save.dat first/kill_save.dat ||
  { echo "every2: the restart file is not that of ./first"; fail=1; }
ended_files other "$case_dir" kill 100 $inputs
cp every2/kill_outputs_save.dat every2/kill_step_save.dat other/
before=$(cd other && md5sum *)
run_in other
status=$?
[ "$status" = 1 ] || { echo "other: status $status, expected 1"; fail=1; }
grep -q 'do not belong together' other/stderr.actual &&
  grep -q '^porvane: kill_out.out: its first [0-9]* bytes have the CRC-32' other/stderr.actual ||
  { echo "other: no message that the files and kill_out.out do not belong together:"
    cat other/stderr.actual; fail=1; }
rm -f other/stdout.actual other/stderr.actual
[ "$(cd other && md5sum *)" = "$before" ] || { echo "other: the refused run changed files"; fail=1; }

# 4. A second card that starts after the first ends (the time jumps from 0.5 s to 1.5 s, over
#    the output time of 1 s), with results at set times (every second, inter = -1) and the
#    restart files named by their times (isaveopt = 2): the uninterrupted run in ./gap, then a
#    run ended after the restart files of the jump, with all it wrote later (those files under
#    the names the run continues from).  The continued run writes the results of the first step
#    after the jump, as the uninterrupted run does.
new_folder gap "$case_dir" $inputs
sed -e 's/^0.5 1e-7 0.5 0.02 1.0 1.0 0.0 1 1.0$/1.5 1e-7 1.5 0.02 2.0 1.0 0.0 -1 1.0/' \
    -e '/^CONVERGENCE:/{n;s/^0 1 20 3 100 0 1 0 0$/0 1 20 3 100 0 2 0 0/}' \
  "$case_dir/kill_gen.dat" >gap/kill_gen.dat
[ "$(grep -c -e '^1.5 1e-7 ' -e '^0 1 20 3 100 0 2 0 0$' gap/kill_gen.dat)" = 2 ] ||
  { echo "gap: the second card or isaveopt not set"; fail=1; }
goes_on gap || fail=1
rm -rf gap.ended && cp -r gap gap.ended
for k in save step_save outputs_save; do
  cp "gap/kill_   0.150000E+01_$k.dat" "gap.ended/kill_$k.dat" || fail=1
done
goes_on gap.ended || fail=1
grep -q '^ Continued from the restart file kill_save.dat (step 26, time   0.150000E+01)' \
  gap.ended/kill_gen.out || { echo "gap.ended: the run did not continue at the jump"; fail=1; }
(cd gap && same_as ../gap.ended ${outputs/kill_save.dat/}) || fail=1
same_table gap.ended gap

exit $fail
