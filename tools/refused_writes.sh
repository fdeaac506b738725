# Shell functions of the end-to-end cases that run a problem while the system refuses its
# writes, as a full disk does: an output file made a symbolic link to /dev/full (every write to
# it fails with "No space left on device"), or the whole run under a file-size limit (ulimit -f,
# SIGXFSZ left at its default action, which ends the process, as a user's shell leaves it: the
# program itself has a write beyond the limit fail with "File too large").  The run must stop at
# once, naming the file and the reason; run again once the file can be written, it goes on from
# its last restart file, or starts anew without one.  Sourced by a case's check.sh, in the work
# folder of the uninterrupted run; the program under test is $PORVANE_PROGRAM.
#
# new_folder <folder> <case dir> <file>...: the folder anew, holding those files of the case
#   folder.
# run_in <folder> [<KB>]: one run of the problem in the folder, under a file-size limit of <KB>
#   KB when given (on that run alone); standard output and error in stdout.actual and
#   stderr.actual there; its exit status.
# stops_on <folder> <file> <reason>: a run in the folder must end with a status other than 0
#   and "cannot write <file>: <reason>" on standard error; fails, saying what it got, otherwise.
# under_limit <folder> <KB>: a run in the folder under a file-size limit of <KB> KB must end
#   with status 0, or with status 2 and "cannot write <file>: File too large" on standard error
#   (any file); stopped, it is run again without the limit (goes_on).  Fails when one of these
#   runs does not end so.
# goes_on <folder>: a run in the folder, every file writable, must end with status 0; fails,
#   showing its standard error, otherwise.
new_folder() {
  local dir=$1 case_dir=$2 f
  shift 2
  rm -rf "$dir" && mkdir "$dir"
  for f in "$@"; do cp "$case_dir/$f" "$dir"/; done
}

run_in() {
  (cd "$1" || exit 1
   if [ $# -gt 1 ]; then ulimit -f "$2" || exit 1; fi
   env --default-signal=XFSZ "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual)
}

stops_on() {
  local dir=$1 file=$2 reason=$3 status=0
  run_in "$dir" || status=$?
  [ "$status" != 0 ] || { echo "$dir: $file refused ($reason): the run ended with status 0"; return 1; }
  grep -qF "cannot write $file: $reason" "$dir/stderr.actual" && return 0
  echo "$dir: $file refused ($reason): status $status, no message \"cannot write $file: $reason\":"
  cat "$dir/stderr.actual"
  return 1
}

under_limit() {
  local dir=$1 kb=$2 status=0 result=0
  run_in "$dir" "$kb" || status=$?
  [ "$status" = 0 ] && return 0
  [ "$status" = 2 ] && grep -Eq 'cannot write [^ ]+: File too large$' "$dir/stderr.actual" ||
    { echo "$dir: limit $kb KB: status $status, not 2 with \"cannot write <file>: File too large\":"
      cat "$dir/stderr.actual"; result=1; }
  goes_on "$dir" || result=1
  return $result
}

goes_on() {
  run_in "$1" && return 0
  echo "$1: run again: status $?"
  cat "$1/stderr.actual"
  return 1
}
