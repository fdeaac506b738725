# 1. The chemical unknowns of every node in every results block of the listing (the liquid
#    total of each component, mol per m3 of water) are those of calcite at equilibrium in the
#    closed cell: 1000 * 10^-4.24 = 5.7543994e-2, from the start to the end of the run.
set -u
case_dir=$1
run=$PORVANE_PROGRAM
fail=0
awk -v want=5.7543993733715695e-2 '
/RESULTS AT TIME:/ { blocks++; inblock = 1; next }
inblock && $1 == "node" { next }
inblock && NF == 5 && $1 ~ /^[0-9]+$/ {
  rows++
  for (k = 3; k <= 4; k++) {
    d = $k - want; if (d < 0) d = -d
    if (d > 5e-10) { printf "block %d node %s component %d: %s\n", blocks, $1, k - 2, $k; bad = 1 }
  }
  next
}
inblock { inblock = 0 }
END {
  if (blocks < 9 || rows != 6 * blocks) { printf "%d results blocks, %d node rows\n", blocks, rows; exit 1 }
  exit bad
}' cell_out.out || { echo "chemical unknowns of the results listing"; fail=1; }

# 2. The node chemistries of the chemistry restart file: Ca+2 = CO3-2 = 10^-4.24 mol/kg_water,
#    the calcite left 0.01 - 0.3 * 3.69e-5 * (5.7543994e-2 - 1e-7) and its saturation index 0.
#    A node record holds, per phase, concentrations, activities, volume fraction and pressure,
#    then the rates and the saturation indices (values 3, 4, 11 and 14 here, after the two
#    chemical unknowns at the start of the step).
[ -f cell_chem_save.dat ] || { echo "missing output file: cell_chem_save.dat"; exit 1; }
awk 'NR == 1 { next }
$1 ~ /^[0-9]+$/ && NF > 14 {
  nodes++
  ca = $4; co3 = $5; volf = $12; si = $15
  if ((ca - 5.754399373e-5)^2 > (5e-12)^2 || (co3 - 5.754399373e-5)^2 > (5e-12)^2 ||
      (volf - 9.99936299e-3)^2 > (5e-12)^2 || si^2 > (1e-9)^2) {
    printf "node %s: Ca+2 %s CO3-2 %s VolF %s SI %s\n", $1, ca, co3, volf, si; bad = 1
  }
}
END { if (nodes != 6) { print nodes " node records"; exit 1 } exit bad }' cell_chem_save.dat ||
  { echo "node chemistries of the chemistry restart file"; fail=1; }

# 3. The same problem in two pieces, the second continuing from the restart files the first
#    left at the end of the first interval: every output as the uninterrupted run wrote it.
rm -rf pieces first && mkdir pieces
for f in root.dat cell_gri.dat cell_ChemSys.xml cell_LocalChem.xml; do cp "$case_dir/$f" pieces/; done
for gen in "$case_dir/split/cell_gen_1.dat" "$case_dir/cell_gen.dat"; do
  cp "$gen" pieces/cell_gen.dat
  (cd pieces && "$run" </dev/null >stdout.actual 2>stderr.actual) ||
    { echo "piece $(basename "$gen"): status $?"; cat pieces/stderr.actual; fail=1; }
  # The folder after the first piece, for the refusals below.
  [ -d first ] || cp -r pieces first
done
for n in cell_out.out cell.flavia.res cell_save.dat cell_chem_save.dat; do
  cmp -s "$n" "pieces/$n" || { echo "split run: $n differs"; diff "$n" "pieces/$n" | head -6; fail=1; }
done
cmp -s <(cut -c1-36,73- fort.396) <(cut -c1-36,73- pieces/fort.396) ||
  { echo "split run: fort.396 differs (without the CPU columns)"; fail=1; }

# 4. A continued run needs the chemistry restart file of the same step and time: without it,
#    or with the one of another step, it stops before its first step.
for bad in missing other; do
  rm -rf refused && cp -r first refused
  cp "$case_dir/cell_gen.dat" refused/cell_gen.dat
  if [ $bad = missing ]; then
    rm refused/cell_chem_save.dat
    want="Error: the chemistry restart file cell_chem_save.dat cannot be opened, stop"
  else
    cp cell_chem_save.dat refused/cell_chem_save.dat
    want="Error: the chemistry restart file and the restart file cell_save.dat are out of step:"
  fi
  if (cd refused && "$run" </dev/null >/dev/null 2>stderr.actual); then
    echo "chemistry restart file $bad: the run went on"; fail=1
  fi
  grep -qF "$want" refused/cell_gen.out || { echo "chemistry restart file $bad: no message \"$want\""; fail=1; }
  grep -q 'Time step#' refused/cell_gen.out && grep 'Time step#' refused/cell_gen.out | tail -1 | grep -q '#              5 ' ||
    { echo "chemistry restart file $bad: the run made steps"; fail=1; }
done
exit $fail
