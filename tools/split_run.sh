# Shell functions of the end-to-end cases that run a problem again in two pieces, the second
# continuing from the restart files the first left at the end of its first interval.  Sourced by
# a case's check.sh, in the work folder of the uninterrupted run; the program under test is
# $PORVANE_PROGRAM.
#
# The input files are given by their paths from <case dir> (../root.dat for one of the folder
# above it) and copied under their own names.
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
# continued <folder> <case dir> <root> <command>...: after split_run, ./first copied to
#   <folder>, the command run there (a change of what the first piece left: a file cut short, as
#   a machine that stopped before the system wrote it leaves it, or gone), then the problem runs
#   on there with <case dir>/<root>_gen.dat.  Fails when that run ends with a status other than 0.
# cut_half <file>...: each file cut to half its length (inside a record, perhaps).
# same_as <folder> <file>...: each file of the uninterrupted run byte for byte as the run in
#   <folder> left it; fails, showing the first differences, when one is not.
# same_as_pieces <file>...: same_as pieces.
# same_lengths <folder> <root>: the lengths file <root>_outputs_save.dat that the run in <folder>
#   left records the files of the uninterrupted run's, with the same lengths and CRC-32s (the
#   echo listing and the convergence table, whose CPU times differ, aside); fails, showing the
#   differences, when it does not.
split_run() {
  local case_dir=$1 root=$2 gen rc status=0
  shift 2
  rm -rf pieces first && mkdir pieces
  for f in "$@"; do cp "$case_dir/$f" pieces/; done
  for gen in "$case_dir/split/${root}_gen_1.dat" "$case_dir/${root}_gen.dat"; do
    cp "$gen" "pieces/${root}_gen.dat"
    (cd pieces && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) ||
      { rc=$?; echo "piece ${gen##*/}: status $rc"; cat pieces/stderr.actual; status=1; }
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

continued() {
  local dir=$1 case_dir=$2 root=$3 rc
  shift 3
  rm -rf "$dir" && cp -r first "$dir" || return 1
  (cd "$dir" && "$@") || { echo "$dir: $* failed"; return 1; }
  cp "$case_dir/${root}_gen.dat" "$dir/"
  (cd "$dir" && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) ||
    { rc=$?; echo "$dir, continued: status $rc"; cat "$dir/stderr.actual"; return 1; }
}

cut_half() {
  local f
  for f in "$@"; do truncate -s $(($(stat -c %s "$f") / 2)) "$f" || return 1; done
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

# The records of a lengths file <1> of problem <2> that every run of the problem must share.
shared_records() { grep -v -e " $2_gen.out\$" -e ' fort.396$' -e '^end of the lengths file' "$1"; }

same_lengths() {
  local dir=$1 root=$2 lengths=$2_outputs_save.dat
  cmp -s <(shared_records "$lengths" "$root") <(shared_records "$dir/$lengths" "$root") && return 0
  echo "$dir: the lengths file records other files or lengths than the uninterrupted run's"
  diff <(shared_records "$lengths" "$root") <(shared_records "$dir/$lengths" "$root") | head -6
  return 1
}
