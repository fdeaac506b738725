# The run of the case (in this folder) is the uninterrupted run.  The same problem is run again
# in pieces, each continuing from the restart file of the one before, and every file must come
# out byte for byte as the uninterrupted run wrote it.
set -u
case_dir=$1
run=$PORVANE_PROGRAM
fail=0
inputs="root.dat col_gri.dat"

# Every output of folder $1 as in folder $2 (the echo listing is the log of each run, and the
# lengths file beside the restart file records its length; the convergence table is compared
# without its two CPU-time columns).
same_outputs() {
  local a=$1 b=$2 what=$3 f n
  for f in "$a"/*; do
    n=$(basename "$f")
    [ -f "$f" ] || continue
    case $n in
      col_gen.out|col_outputs_save.dat|col_gen.dat|root.dat|col_gri.dat|stdout.actual|stderr.actual|split|post|saved) continue ;;
      fort.396)
        cmp -s <(cut -c1-36,73- "$f") <(cut -c1-36,73- "$b/$n") ||
          { echo "$what: $n differs (without the CPU columns)"; fail=1; } ;;
      *)
        cmp -s "$f" "$b/$n" || { echo "$what: $n differs"; diff "$f" "$b/$n" | head -6; fail=1; } ;;
    esac
    [ -f "$b/$n" ] || { echo "$what: $n missing"; fail=1; }
  done
  for f in "$b"/*; do
    n=$(basename "$f")
    [ -f "$f" ] || continue
    [ -e "$a/$n" ] || { echo "$what: $n written only by the continued runs"; fail=1; }
  done
}

# run_in <folder> <general data>: one run with that card list; the exit status.
run_in() {
  [ "$2" -ef "$1/col_gen.dat" ] || cp "$2" "$1/col_gen.dat"
  (cd "$1" && "$run" </dev/null >stdout.actual 2>stderr.actual)
}

# refused_in <folder> <general data> <message> <what>: a run there must stop with the message on
# standard error and leave every file of the folder as it was.
refused_in() {
  local dir=$1 before
  before=$(cd "$dir" && md5sum * 2>/dev/null)
  if run_in "$dir" "$2"; then echo "$4: the run ended normally"; fail=1; fi
  grep -q "$3" "$dir/stderr.actual" ||
    { echo "$4: no message \"$3\":"; cat "$dir/stderr.actual"; fail=1; }
  rm -f "$dir/stdout.actual" "$dir/stderr.actual"
  [ "$(cd "$dir" && md5sum * 2>/dev/null)" = "$before" ] ||
    { echo "$4: the refused run changed files"; fail=1; }
}

# A chain of three runs (the first interval, then the second, then the third) in folder $1,
# with general data files $2, $3, $4; keeps the restart file and the step file beside it after
# the second run in $1/saved.  A command after them ($5 ...) runs in the folder before the
# second and the third run (a change of what the run before left).
chain() {
  local dir=$1 gen1=$2 gen2=$3 gen3=$4 status
  shift 4
  rm -rf "$dir" && mkdir -p "$dir/saved"
  for f in $inputs; do cp "$case_dir/$f" "$dir/"; done
  run_in "$dir" "$gen1" || { echo "$dir: first piece: status $?"; fail=1; }
  [ $# = 0 ] || (cd "$dir" && "$@") || { echo "$dir: $* failed"; fail=1; }
  run_in "$dir" "$gen2" || { echo "$dir: second piece: status $?"; fail=1; }
  cp "$dir/col_save.dat" "$dir/col_step_save.dat" "$dir/saved/"
  [ $# = 0 ] || (cd "$dir" && "$@") || { echo "$dir: $* failed"; fail=1; }
  run_in "$dir" "$gen3" || { echo "$dir: third piece: status $?"; fail=1; }
  rm -f "$dir/stdout.actual" "$dir/stderr.actual"
}

# 1. Listing, flavia results, history, head, boundary-flow and convergence tables.
chain pieces "$case_dir/split/col_gen_1.dat" "$case_dir/split/col_gen_2.dat" "$case_dir/col_gen.dat"
same_outputs . pieces "split in three"
[ "$(grep -c 'PROBLEM:' pieces/col_gen.out)" = 3 ] ||
  { echo "the echo listing does not hold the log of all three runs"; fail=1; }

# 2. The problem has been run to its end: a further run stops at once and changes nothing.
refused_in pieces "$case_dir/col_gen.dat" 'nothing is left to run' "a finished problem"

# 3. The run before went beyond the restart time (its results of the third interval are
# there): they are replaced, none is repeated.  An earlier restart file put back among the
# files of the run that went on stops the run, before it changes any file, as long as that
# run's lengths file (which is not the restart file's) is beside it; deleted, the files are
# kept by the times of their records.
rm -rf beyond && mkdir beyond
for f in *; do [ -f "$f" ] && cp "$f" beyond/; done
rm -f beyond/stdout.actual beyond/stderr.actual
cp pieces/saved/col_save.dat pieces/saved/col_step_save.dat beyond/
refused_in beyond "$case_dir/col_gen.dat" \
  'Error: the restart file col_save.dat and the lengths file beside it do not belong together' \
  "beyond, beside the lengths file of another restart file"
rm beyond/col_outputs_save.dat
run_in beyond "$case_dir/col_gen.dat" || { echo "beyond: status $?"; fail=1; }
grep -q 'Warning: no lengths file beside the restart file col_save.dat' beyond/stderr.actual ||
  { echo "beyond: no warning that the times of the records apply"; fail=1; }
rm -f beyond/stdout.actual beyond/stderr.actual
same_outputs . beyond "continued from an earlier restart file"

# 4. The post-processing results file, written every 2 hours of output time.
post() { sed -e 's/^0 3 20 3 100 0 1 0 0$/0 3 20 5 100 0 1 0 0/' -e 's/ 3 3600.0$/ -2 3600.0/' "$1" >"$2"; }
rm -rf post && mkdir -p post/split
post "$case_dir/col_gen.dat" post/col_gen.dat
post "$case_dir/split/col_gen_1.dat" post/split/col_gen_1.dat
post "$case_dir/split/col_gen_2.dat" post/split/col_gen_2.dat
for f in $inputs; do cp "$case_dir/$f" post/; done
run_in post post/col_gen.dat || { echo "post: status $?"; fail=1; }
rm -f post/stdout.actual post/stderr.actual
chain post_pieces post/split/col_gen_1.dat post/split/col_gen_2.dat post/col_gen.dat
same_outputs post post_pieces "post-processing results, split in three"
[ -s post/col.post.res ] || { echo "no post-processing results written"; fail=1; }

# 5. The same three pieces with, before each continued run, the post-processing mesh file (which
#    a continued run writes anew) cut to half its length or gone, or the lengths file gone (the
#    results file then kept by the times of its blocks): the same files, and the last lengths
#    file records every file as the uninterrupted run's does (the echo listing and the
#    convergence table aside).
. "$PORVANE_TOOLS/split_run.sh"
for change in "cut_half col.post.msh" "rm col.post.msh" "rm col_outputs_save.dat"; do
  dir=post_pieces.${change// /_}
  chain "$dir" post/split/col_gen_1.dat post/split/col_gen_2.dat post/col_gen.dat $change
  same_outputs post "$dir" "post-processing results, split in three, $change"
  (cd post && same_lengths "../$dir" col) || fail=1
done

exit $fail
