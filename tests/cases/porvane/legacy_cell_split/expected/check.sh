# 1. Node 2 holds a negative concentration of X at the end of the first interval (the split
#    point) and at the end of the run, so its speciation is skipped there.
# 2. The same problem in two pieces, the second continuing from the restart files the first
#    left at the end of the first interval: every output as the uninterrupted run wrote it
#    (the convergence table without its CPU-time columns).
# 3. The same from the restart files of the first piece among the files of the uninterrupted
#    run cut back halfway through what it wrote after them (a run killed there).
# 3b. The same from the restart files of the first piece with both chemistry echo files (written
#     as the chemistry starts up) cut to half their length, as a machine that stopped before the
#     system wrote them leaves them: the continued run writes them anew and records every file
#     as the uninterrupted run does.
# 4. Each chemistry echo file a link to /dev/full: the run stops, naming it and that no space
#    is left on the device; the link removed, the problem run again writes every output as the
#    uninterrupted run.
set -u
case_dir=$1
fail=0
. "$PORVANE_TOOLS/split_run.sh"
. "$PORVANE_TOOLS/refused_writes.sh"
inputs="root.dat cell_gri.dat cell_chem.dat cell_chem_ini.dat"
outputs="cell_out.out cell.flavia.res cell.flavia.dat cellmsh.dat cell_chem.out cell_chem_ini.out
         cell_save.dat cell_chem_save.dat"
split_run "$case_dir" cell $inputs || fail=1
# A node record of the chemistry restart file: the node, the two unknowns, X, Y and XY.
for f in first/cell_chem_save.dat cell_chem_save.dat; do
  awk 'FNR > 1 && $1 == 2 { x = $4 } END { exit !(x < 0) }' "$f" ||
    { echo "$f: X of node 2 is not negative"; fail=1; }
done
ended_run "$case_dir" cell 50 $inputs || fail=1
continued echoes.cut "$case_dir" cell cut_half cell_chem.out cell_chem_ini.out || fail=1
same_lengths echoes.cut cell || fail=1
for f in cell_chem.out cell_chem_ini.out; do
  new_folder "full.$f" "$case_dir" $inputs cell_gen.dat
  ln -s /dev/full "full.$f/$f"
  stops_on "full.$f" "$f" 'No space left on device' || fail=1
  rm "full.$f/$f"
  goes_on "full.$f" || fail=1
done
for dir in pieces ended echoes.cut full.cell_chem.out full.cell_chem_ini.out; do
  same_as $dir $outputs || fail=1
  cmp -s <(cut -c1-36,73- fort.396) <(cut -c1-36,73- $dir/fort.396) ||
    { echo "$dir: fort.396 differs (without the CPU columns)"; fail=1; }
done
exit $fail
