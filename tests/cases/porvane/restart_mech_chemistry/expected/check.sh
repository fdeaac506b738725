# The run of the case (in this folder) is the uninterrupted run.  The problem is run again in
# two pieces, and continued once more from the restart files of its first interval after a run
# that went on beyond them and was ended while it wrote its tables; every file must come out
# byte for byte as the uninterrupted run wrote it.  The chemistry itself: the calcium and carbon
# totals of every node are equal, at the equilibrium of calcite.
set -u
case_dir=$1
run=$PORVANE_PROGRAM
fail=0
inputs="root.dat cc_gri.dat cc_ChemSys.xml cc_LocalChem.xml"

# Every output of folder $1 as in folder $2, and no other file in either (the echo listing is
# the log of each run, and the lengths file beside the restart file records its length; the
# convergence table is compared without its two CPU-time columns).
same_outputs() {
  diff -rq -x cc_gen.out -x cc_outputs_save.dat -x cc_gen.dat -x fort.396 -x pieces -x ended -x saved -x split \
    -x 'std*.actual' "$1" "$2" || { echo "$3: the files above differ"; fail=1; }
  cmp -s <(cut -c1-36,73- "$1/fort.396") <(cut -c1-36,73- "$2/fort.396") ||
    { echo "$3: fort.396 differs (without the CPU columns)"; fail=1; }
}

run_in() {
  cp "$2" "$1/cc_gen.dat"
  (cd "$1" && "$run" </dev/null >stdout.actual 2>stderr.actual) ||
    { echo "$1, $(basename "$2"): status $?"; head -5 "$1/stderr.actual"; fail=1; }
  rm -f "$1/stdout.actual" "$1/stderr.actual"
}

# 1. The first interval alone, then the whole card list continuing from its restart files.
rm -rf pieces saved && mkdir pieces saved
(cd "$case_dir" && cp $inputs "$OLDPWD/pieces/")
run_in pieces "$case_dir/split/cc_gen_1.dat"
cp pieces/* saved/
run_in pieces "$case_dir/cc_gen.dat"
same_outputs . pieces "split in two"
[ "$(grep -c 'PROBLEM:' pieces/cc_gen.out)" = 2 ] ||
  { echo "the echo listing does not hold the log of both runs"; fail=1; }

# 2. A run that went on beyond the restart files of the first interval and was ended while it
#    wrote the first records after them: each of its tables ends in the first 5 characters of
#    its first record after the restart time (where the first piece's table ends), which read
#    as a time before it or as nothing.  The continued run drops the cut records.
rm -rf ended && mkdir ended
find . -maxdepth 1 -type f ! -name 'std*.actual' -exec cp -t ended {} +
cp saved/cc_save.dat saved/cc_chem_save.dat saved/cc_step_save.dat ended/
# Without a lengths file (the one there is the later run's): by the times of the records.
rm ended/cc_outputs_save.dat
(cd saved && stat -c '%s %n' cc_out.out cc.flavia.res fort.52 fort.53 fort.80 fort.81 fort.83 fort.396 cc_gen.out) |
  while read -r size n; do truncate -s $((size + 5)) "ended/$n"; done
run_in ended "$case_dir/cc_gen.dat"
same_outputs . ended "continued after a run ended while writing"

# 3. Calcite gives as much calcium as carbonate, and the water that enters at the top holds as
#    much of one as of the other: the two component totals of every node row (mol per m3 of
#    water) are equal as printed, and within 1 % of the closed-cell equilibrium 1000 * 10^-4.24
#    (the water is squeezed out of the compressed pores and drained through the top).
awk -v ceq=5.7543993733715695e-2 '
/RESULTS AT TIME:/ { blocks++; inblock = 1; next }
inblock && $1 == "node" { next }
inblock && NF == 7 && $1 ~ /^[0-9]+$/ {
  rows++
  d = ($5 - ceq) / ceq; if (d < 0) d = -d
  if ($5 != $6 || d > 1e-2) { printf "block %d node %s: %s %s\n", blocks, $1, $5, $6; bad = 1 }
  next
}
inblock { inblock = 0 }
END {
  if (blocks < 20 || rows != 10 * blocks) { printf "%d results blocks, %d node rows\n", blocks, rows; exit 1 }
  exit bad
}' cc_out.out || { echo "component totals of the results listing"; fail=1; }

exit $fail
