# 1. Node 2 holds a negative concentration of X at the end of the first interval (the split
#    point) and at the end of the run, so its speciation is skipped there.
# 2. The same problem in two pieces, the second continuing from the restart files the first
#    left at the end of the first interval: every output as the uninterrupted run wrote it
#    (the convergence table without its CPU-time columns).
set -u
case_dir=$1
run=$PORVANE_PROGRAM
fail=0
rm -rf pieces first && mkdir pieces
for f in root.dat cell_gri.dat cell_chem.dat cell_chem_ini.dat; do cp "$case_dir/$f" pieces/; done
for gen in "$case_dir/split/cell_gen_1.dat" "$case_dir/cell_gen.dat"; do
  cp "$gen" pieces/cell_gen.dat
  (cd pieces && "$run" </dev/null >stdout.actual 2>stderr.actual) ||
    { echo "piece $(basename "$gen"): status $?"; cat pieces/stderr.actual; fail=1; }
  [ -d first ] || cp -r pieces first
done
# A node record of the chemistry restart file: the node, the two unknowns, X, Y and XY.
for f in first/cell_chem_save.dat cell_chem_save.dat; do
  awk 'FNR > 1 && $1 == 2 { x = $4 } END { exit !(x < 0) }' "$f" ||
    { echo "$f: X of node 2 is not negative"; fail=1; }
done
for n in cell_out.out cell.flavia.res cell_save.dat cell_chem_save.dat; do
  cmp -s "$n" "pieces/$n" || { echo "split run: $n differs"; diff "$n" "pieces/$n" | head -6; fail=1; }
done
cmp -s <(cut -c1-36,73- fort.396) <(cut -c1-36,73- pieces/fort.396) ||
  { echo "split run: fort.396 differs (without the CPU columns)"; fail=1; }
exit $fail
