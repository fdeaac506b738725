# Shell functions of the end-to-end cases that run a problem again in two pieces, the second
# continuing from the restart files the first left at the end of its first interval.  Sourced by
# a case's check.sh, in the work folder of the uninterrupted run; the program under test is
# $PORVANE_PROGRAM.
#
# split_run <case dir> <root> <input file>...: copies the input files into ./pieces, runs the
#   problem with <case dir>/split/<root>_gen_1.dat (the first piece), keeps that folder as
#   ./first, then runs it again there with <case dir>/<root>_gen.dat (the continuation).
#   Fails, saying which piece, when a piece ends with a status other than 0.
# ended_run <case dir> <root> <percent> <input file>...: after split_run, a run ended (killed)
#   after the restart files of the split point, and its continuation: in ./ended, the input
#   files, the restart files of ./first (with the chemistry and lengths files beside them) and
#   every other file of ./first followed by <percent> % of what the uninterrupted run wrote to
#   it after the split point (its bytes beyond the length of the file in ./first; all of a file
#   written only later), as a kill leaves a file (a record cut short, perhaps); then the problem
#   runs on there with <case dir>/<root>_gen.dat.  Every output file holds the bytes that the
#   lengths file of ./first records, as those of a run ended so do.  Fails when that run ends
#   with a status other than 0.
# ended_files <folder> <case dir> <root> <percent> <input file>...: that folder made as ended_run
#   makes ./ended, without running the problem there.
# same_as <folder> <file>...: each file of the uninterrupted run byte for byte as the run in
#   <folder> left it; fails, showing the first differences, when one is not.
# same_as_pieces <file>...: same_as pieces.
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

ended_files() {
  local dir=$1 case_dir=$2 root=$3 percent=$4 f whole at
  shift 4
  rm -rf "$dir" && mkdir "$dir"
  for f in "$@"; do cp "$case_dir/$f" "$dir"/; done
  cp "$case_dir/${root}_gen.dat" "$dir"/
  cp first/"${root}"_*save.dat "$dir"/
  for f in *; do
    [ -f "$f" ] && [ ! -e "$dir/$f" ] || continue
    case $f in *save.dat* | std*.actual) continue ;; esac
    whole=$(stat -c %s "$f")
    at=0
    [ -f "first/$f" ] && at=$(stat -c %s "first/$f")
    [ "$at" -le "$whole" ] || whole=$at
    { [ -f "first/$f" ] && cat "first/$f"
      tail -c +$((at + 1)) "$f" | head -c $(((whole - at) * percent / 100)); } >"$dir/$f"
  done
}

ended_run() {
  local percent=$3
  ended_files ended "$@"
  (cd ended && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) ||
    { echo "run ended at $percent %, continued: status $?"; cat ended/stderr.actual; return 1; }
}

same_as() {
  local dir=$1 n status=0
  shift
  for n in "$@"; do
    cmp -s "$n" "$dir/$n" || { echo "$dir: $n differs"; diff "$n" "$dir/$n" | head -6; status=1; }
  done
  return $status
}

same_as_pieces() { same_as pieces "$@"; }
