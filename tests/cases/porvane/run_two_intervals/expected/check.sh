# The restart file is written at the end of the run.
[ -f run_save.dat ] || { echo "missing output file: run_save.dat"; exit 1; }
head -c 13 run_save.dat | cmp -s - <(printf ' **Time step#') || { echo "restart file header"; exit 1; }
# The records of the time loop and the restart file against their references: the layout and
# the words exactly, the numbers within 1e-14 relative (their last digits come from the
# exponential and power functions, whose last bit differs from one CPU family to another).
fail=0
for f in loop_records.txt run_save.dat; do
  awk -v TOL=1e-14 -f "$PORVANE_TOOLS/text_near.awk" "$f" "$1/expected/$f.ref" || fail=1
done
exit $fail
