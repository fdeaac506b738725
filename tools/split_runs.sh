#!/usr/bin/env bash
# One row of the table of problems run in pieces (tests/cases/split_runs/rows): the problem is
# run whole, then in pieces, each piece continuing from the restart files the one before left
# at an interval boundary, and every file the pieces leave must be the whole run's, byte for
# byte (the echo listing, which logs every run, and the lengths file, which records its length,
# aside; the convergence table without its two CPU-time columns).
#   split_runs.sh <program> <repository> <rows file> <row name> <work dir>
# A row: name | fixture | pieces | general-data edits | grid edits | command | last edits
#   fixture  a problem folder, relative to the repository
#   pieces   the general-data files of the pieces before the last, relative to the fixture, in
#            the order they are run; the last piece runs the fixture's own general data.  A
#            piece written <file>:<status> is a run that its input stops with that exit status
#            (the next piece continues from what it left); the others end with status 0
#   edits    sed scripts applied to every general-data file (and to the grid file) first
#   command  run in the folder of the pieces before every piece but the first (a change of
#            what the piece before left); none when empty
#   last edits  sed script applied after the edits to the fixture's own general data alone,
#            which the whole run and the last piece run: records before the boundary that
#            the pieces before read otherwise (a tolerance, a value written another way)
set -u
program=$(realpath "$1") repo=$(realpath "$2") rows=$(realpath "$3") name=$4 work=$5
row=$(grep -v '^#' "$rows" | awk -F' [|] ' -v n="$name" '$1 == n')
[ -n "$row" ] || { echo "no row $name in $rows"; exit 1; }
field() { printf '%s\n' "$row" | awk -F' [|] ' -v k="$1" '{ print $k }'; }
fixture=$repo/$(field 2) pieces=$(field 3) gen_edit=$(field 4) gri_edit=$(field 5)
between=$(field 6) last_edit=$(field 7)
root=$(head -1 "$fixture/root.dat" | tr -d '"' | awk '{ print $1 }')
gen=${root}_gen.dat

rm -rf "$work" && mkdir -p "$work/whole" "$work/pieces" || exit 1
for d in whole pieces; do
  for f in "$fixture"/*; do
    [ -f "$f" ] && [ "$(basename "$f")" != README.md ] && cp "$f" "$work/$d/"
  done
  if [ -n "$gri_edit" ]; then sed -i -e "$gri_edit" "$work/$d/${root}_gri.dat" || exit 1; fi
done
edited() {
  if [ "$1" = "$fixture/$gen" ]; then
    sed -e "${gen_edit:-}" "$1" | sed -e "${last_edit:-}"
  else
    sed -e "${gen_edit:-}" "$1"
  fi
}

fail=0
# run <folder> <general data> [status]: one run there; fails on an exit status other than the
# one given (0 by default).
run() {
  local status expected=${3:-0}
  edited "$2" >"$1/$gen"
  (cd "$1" && "$program" </dev/null >stdout.actual 2>stderr.actual)
  status=$?
  [ $status = "$expected" ] || {
    echo "$(basename "$1"), $(basename "$2"): status $status, not $expected"
    head -8 "$1/stderr.actual"
    fail=1
  }
}
# between: the row's command in the folder of the pieces, after a piece.
between() { [ -z "$between" ] || (cd "$work/pieces" && eval "$between") || { echo "$between failed"; fail=1; }; }
run "$work/whole" "$fixture/$gen"
for p in $pieces; do
  case $p in
    *:*) run "$work/pieces" "$fixture/${p%:*}" "${p##*:}" ;;
    *) run "$work/pieces" "$fixture/$p" ;;
  esac
  between
done
run "$work/pieces" "$fixture/$gen"
[ -f "$work/whole/${root}_save.dat" ] || { echo "the whole run wrote no restart file"; fail=1; }

while IFS= read -r n; do
  case $n in ${root}_gen.out | ${root}_outputs_save.dat | $gen | std*.actual) continue ;; esac
  a=$work/whole/$n b=$work/pieces/$n
  if [ ! -f "$a" ] || [ ! -f "$b" ]; then
    echo "$n: written only by the $([ -f "$a" ] && echo whole run || echo pieces)"; fail=1
  elif [ "$n" = fort.396 ]; then
    cmp -s <(cut -c1-36,73- "$a") <(cut -c1-36,73- "$b") ||
      { echo "$n differs (without the CPU-time columns)"; fail=1; }
  else
    cmp -s "$a" "$b" || { echo "$n differs"; diff "$a" "$b" | head -6; fail=1; }
  fi
done < <(cd "$work" && { ls -A whole; ls -A pieces; } | sort -u)
exit $fail
