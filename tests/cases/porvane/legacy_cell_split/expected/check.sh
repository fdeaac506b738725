# 1. Node 2 holds a negative concentration of X at the end of the first interval (the split
#    point) and at the end of the run, so its speciation is skipped there.
# 2. The same problem in two pieces, the second continuing from the restart files the first
#    left at the end of the first interval: every output as the uninterrupted run wrote it
#    (the convergence table without its CPU-time columns).
# 3. The same from the restart files of the first piece among the files of the uninterrupted
#    run cut back halfway through what it wrote after them (a run killed there).
set -u
case_dir=$1
fail=0
. "$PORVANE_TOOLS/split_run.sh"
split_run "$case_dir" cell root.dat cell_gri.dat cell_chem.dat cell_chem_ini.dat || fail=1
# A node record of the chemistry restart file: the node, the two unknowns, X, Y and XY.
for f in first/cell_chem_save.dat cell_chem_save.dat; do
  awk 'FNR > 1 && $1 == 2 { x = $4 } END { exit !(x < 0) }' "$f" ||
    { echo "$f: X of node 2 is not negative"; fail=1; }
done
ended_run "$case_dir" cell 50 root.dat cell_gri.dat cell_chem.dat cell_chem_ini.dat || fail=1
for dir in pieces ended; do
  same_as $dir cell_out.out cell.flavia.res cell_chem.out cell_chem_ini.out cell_save.dat \
    cell_chem_save.dat || fail=1
  cmp -s <(cut -c1-36,73- fort.396) <(cut -c1-36,73- $dir/fort.396) ||
    { echo "$dir: fort.396 differs (without the CPU columns)"; fail=1; }
done
exit $fail
