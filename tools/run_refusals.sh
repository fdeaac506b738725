#!/usr/bin/env bash
# Runs the table of bad inputs against the program, each row in a scratch copy of its problem:
#   run_refusals.sh <program> <refusals-dir> <work-dir> [<row name>]
# <refusals-dir>/table holds one row per line (blank lines and lines beginning with # aside),
# four fields separated by "|":
#   name | folder | change | message
#   name     the row's name (its scratch folder in <work-dir>)
#   folder   a problem folder under <refusals-dir> (root.dat and the files it names)
#   change   "-", or <file>:<record>:<text>: the record (counted from 1) of that file of the
#            copy becomes the text (the rest of the field, blanks and colons included)
#   message  a text that a line of standard error and a line at the end of the listing hold
# Every row must end by itself within the time limit (PORVANE_REFUSAL_TIMEOUT seconds, 600 by
# default) with a non-zero exit status and no report of the sanitizers, its message on standard
# error ("<program>: <listing>: <line>") and in the listing that line names, where nothing but
# the stop's own message, also on standard error, may follow the line that holds it.
set -u
program=$1 dir=$2 work=$3 only=${4:-}
limit=${PORVANE_REFUSAL_TIMEOUT:-600}
prog_name=$(basename "$program")
fail=0 rows=0 name=
row_failed=0

bad() {
  echo "FAILED $name: $*"
  fail=1 row_failed=1
}

trim() {
  local s=$1
  s=${s#"${s%%[![:space:]]*}"}
  printf '%s' "${s%"${s##*[![:space:]]}"}"
}

while IFS= read -r line || [ -n "$line" ]; do
  [[ -z ${line//[[:space:]]/} || $line == \#* ]] && continue
  IFS='|' read -r name folder change message <<<"$line"
  name=$(trim "$name") folder=$(trim "$folder") change=$(trim "$change") message=$(trim "$message")
  [ -n "$only" ] && [ "$name" != "$only" ] && continue
  rows=$((rows + 1)) row_failed=0
  w=$work/$name
  rm -rf "$w" && mkdir -p "$w"
  if [ ! -d "$dir/$folder" ] || [ -z "$message" ]; then bad "no folder $folder or no message"; continue; fi
  cp -r "$dir/$folder/." "$w/"
  if [ "$change" != "-" ]; then
    file=${change%%:*} rest=${change#*:}
    record=${rest%%:*} text=${rest#*:}
    TEXT=$text awk -v n="$record" 'NR == n { $0 = ENVIRON["TEXT"]; hit = 1 } { print } END { exit !hit }' \
      "$w/$file" >"$w/$file.changed" || { bad "$file has no record $record"; continue; }
    mv "$w/$file.changed" "$w/$file"
  fi
  (cd "$w" && exec timeout -k 10 "$limit" "$program" </dev/null >stdout.actual 2>stderr.actual)
  status=$?
  if [ $status = 124 ] || [ $status = 137 ]; then bad "did not end within $limit s"; continue; fi
  [ $status = 0 ] && bad "ended with status 0"
  [ $status -gt 128 ] && bad "ended by signal $((status - 128))"
  grep -qE 'Sanitizer|runtime error' "$w/stderr.actual" && bad "report of the sanitizers"
  # The listing that the message's line on standard error names, and its end.
  MSG=$message PROG="$prog_name: " awk -v dir="$w" '
    function trimmed(s) { sub(/^ +/, "", s); sub(/ +$/, "", s); return s }
    FNR == NR {
      err[$0] = 1
      if (file == "" && index($0, ENVIRON["MSG"]) && index($0, ENVIRON["PROG"]) == 1) {
        rest = substr($0, length(ENVIRON["PROG"]) + 1)
        file = substr(rest, 1, index(rest, ": ") - 1)
      }
      next
    }
    END {
      if (file == "") { print "no line of standard error holds the message"; exit 1 }
      path = dir "/" file
      n = 0
      while ((getline l < path) > 0) lines[++n] = l
      last = 0
      for (i = 1; i <= n; i++) if (index(lines[i], ENVIRON["MSG"])) last = i
      if (last == 0) { print file " does not hold the message"; exit 1 }
      for (i = last + 1; i <= n; i++)
        if (trimmed(lines[i]) != "" && !((ENVIRON["PROG"] file ": " trimmed(lines[i])) in err)) {
          print file " goes on after the message: " lines[i]; exit 1
        }
    }' "$w/stderr.actual" /dev/null >"$w/check.actual" || bad "$(cat "$w/check.actual")"
  [ $row_failed = 0 ] && echo "ok $name"
done <"$dir/table"
[ $rows -gt 0 ] || { echo "no row${only:+ named $only}"; fail=1; }
exit $fail
