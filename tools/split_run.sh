# Shell functions of the end-to-end cases that run a problem again in two pieces, the second
# continuing from the restart files the first left at the end of its first interval.  Sourced by
# a case's check.sh, in the work folder of the uninterrupted run; the program under test is
# $PORVANE_PROGRAM.
#
# split_run <case dir> <root> <input file>...: copies the input files into ./pieces, runs the
#   problem with <case dir>/split/<root>_gen_1.dat (the first piece), keeps that folder as
#   ./first, then runs it again there with <case dir>/<root>_gen.dat (the continuation).
#   Fails, saying which piece, when a piece ends with a status other than 0.
# same_as_pieces <file>...: each file of the uninterrupted run byte for byte as the pieces
#   left it; fails, showing the first differences, when one is not.
split_run() {
  local case_dir=$1 root=$2 gen status=0
  shift 2
  rm -rf pieces first && mkdir pieces
  for f in "$@"; do cp "$case_dir/$f" pieces/; done
  for gen in "$case_dir/split/${root}_gen_1.dat" "$case_dir/${root}_gen.dat"; do
    cp "$gen" "pieces/${root}_gen.dat"
    (cd pieces && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) ||
      { echo "piece $(basename "$gen"): status $?"; cat pieces/stderr.actual; status=1; }
    [ -d first ] || cp -r pieces first
  done
  return $status
}

same_as_pieces() {
  local n status=0
  for n in "$@"; do
    cmp -s "$n" "pieces/$n" || { echo "split run: $n differs"; diff "$n" "pieces/$n" | head -6; status=1; }
  done
  return $status
}
