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

# 4. A continued run needs the chemistry restart file written with its restart file.  With the
#    lengths file beside the restart file, which records it, a chemistry restart file removed or
#    replaced by the one of the end of the run stops the run before it opens any file, naming
#    both files, and every file stays as it was.  Without the lengths file, the run stops before
#    its first step, saying so in the echo listing.
for lengths in kept deleted; do
  for bad in missing other; do
    rm -rf refused && cp -r first refused
    cp "$case_dir/cell_gen.dat" refused/cell_gen.dat
    [ $lengths = kept ] || rm refused/cell_outputs_save.dat
    if [ $bad = missing ]; then
      rm refused/cell_chem_save.dat
    else
      cp cell_chem_save.dat refused/cell_chem_save.dat
    fi
    before=$(cd refused && md5sum *)
    if (cd refused && "$run" </dev/null >/dev/null 2>../stderr.refused); then
      echo "chemistry restart file $bad, lengths file $lengths: the run went on"; fail=1
    fi
    if [ $lengths = kept ]; then
      want="Error: the chemistry restart file and the lengths file cell_outputs_save.dat do not belong together:"
      grep -qF "$want" stderr.refused && grep -qF "cell_chem_save.dat: " stderr.refused ||
        { echo "chemistry restart file $bad: no message \"$want\""; cat stderr.refused; fail=1; }
      [ "$(cd refused && md5sum *)" = "$before" ] ||
        { echo "chemistry restart file $bad: the refused run changed files"; fail=1; }
      continue
    fi
    if [ $bad = missing ]; then
      want="Error: the chemistry restart file cell_chem_save.dat cannot be opened, stop"
    else
      want="Error: the chemistry restart file and the restart file cell_save.dat are out of step:"
    fi
    grep -qF "$want" refused/cell_gen.out || { echo "chemistry restart file $bad: no message \"$want\""; fail=1; }
    grep -q 'Time step#' refused/cell_gen.out && grep 'Time step#' refused/cell_gen.out | tail -1 | grep -q '#              5 ' ||
      { echo "chemistry restart file $bad: the run made steps"; fail=1; }
  done
done

# 5. A continued run refused before it reads its restart files (the chemical system's
#    TimeWeight outside 0 to 1) does not say in the echo listing that it continues from them.
rm -rf refused && cp -r first refused
cp "$case_dir/cell_gen.dat" refused/cell_gen.dat
sed -i 's|<Numerics Tol="1e-10"/>|<Numerics Tol="1e-10" TimeWeight="2"/>|' refused/cell_ChemSys.xml
grep -q 'TimeWeight="2"' refused/cell_ChemSys.xml || { echo "no TimeWeight put in"; fail=1; }
if (cd refused && "$run" </dev/null >/dev/null 2>../stderr.refused); then
  echo "TimeWeight 2: the run went on"; fail=1
fi
grep -q 'TimeWeight=2 lies outside 0 to 1' refused/cell_gen.out ||
  { echo "TimeWeight 2: no message"; fail=1; }
! grep -q 'Continued from' refused/cell_gen.out ||
  { echo "TimeWeight 2: the refused run says it continued from the restart file"; fail=1; }
exit $fail
