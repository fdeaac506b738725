# The flux histories (fort.180, x component of the liquid flux of elements 1 and 5) of a draining
# column, results every 3 days (inter = -3), written at every step.  This folder: iwrres 1, where
# no writer notes an output time, so every step from the first one at or after 3 days is an
# output step and recomputes the flux.  Run here again with iwrres 3 (the listing notes nothing,
# the flavia results do) and with iwrres 1 and inter = 1 (every step an output step).
# Reference: the run with inter = 1, whose rows are each step's own flux, and the output times
# of the listing of the iwrres 3 run.  Every run computes the same states, so a row that holds
# the flux of a given step holds the same text in every run.
#   iwrres 3: every row repeats the row of the last output time at or before it, and the rows
#             of the output times hold their step's own flux;
#   iwrres 1: the rows up to the first output time after the first step are those of iwrres 3
#             (the flux of the first step, repeated); from it on every row is its step's own.
# The flux of the draining column changes from step to step, so the two runs must differ.
set -u
fail=0
for v in iwrres3 every_step; do
  mkdir -p "$v" && cp root.dat fho_gri.dat fho_gen.dat "$v"/
done
# The CONVERGENCE card (iowit inter itermax iwrres ...) and the time card (inter is its 8th value).
sed -i 's/^1 -3 20 1 100 /1 -3 20 3 100 /' iwrres3/fho_gen.dat
sed -i -e 's/^1 -3 20 1 100 /1 1 20 1 100 /' -e 's/^\(0\.0 3600\.0 .*\) -3 86400\.0$/\1 1 86400.0/' \
  every_step/fho_gen.dat
for v in iwrres3 every_step; do
  (cd "$v" && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) ||
    { echo "flux_history_output_times: the run in $v stopped"; head -5 "$v/stderr.actual"; fail=1; }
done
[ $fail = 0 ] || exit 1
grep -q '^1 -3 20 3 100 ' iwrres3/fho_gen.dat && grep -q ' 1 86400\.0$' every_step/fho_gen.dat ||
  { echo "flux_history_output_times: the general data were not edited"; exit 1; }

awk '
function abs(v) { return v < 0 ? -v : v }
FNR == 1 { f++; rows = 0; body = 0 }
# f = 1: the listing of the iwrres 3 run, one block per output time.
f == 1 && /RESULTS AT TIME:/ { nout++; tout[nout] = $4 + 0; next }
f == 1 { next }
# f = 2, 3, 4: fort.180 of iwrres 1 (this folder), iwrres 3, every step; the rows follow the
# line that titles the time column.
$1 == "time" { body = 1; next }
body && NF > 1 {
  rows++; t[f, rows] = $1
  v = $0; sub(/^ *[^ ]+/, "", v); val[f, rows] = v
  n[f] = rows
}
END {
  name = "flux_history_output_times"
  if (nout < 4 || n[2] < 15 || n[2] != n[3] || n[2] != n[4]) {
    printf "%s: expected 4 results blocks or more and the same 15 rows or more in every fort.180, got %d blocks and %d, %d, %d rows\n", name, nout, n[2], n[3], n[4]
    exit 1
  }
  for (r = 1; r <= n[2]; r++)
    if (t[2, r] != t[3, r] || t[2, r] != t[4, r]) {
      printf "%s: row %d at times %s, %s, %s\n", name, r, t[2, r], t[3, r], t[4, r]; exit 1
    }
  # The rows of the output times: the row time is printed with 5 digits, the listing time with 9.
  k = 1
  for (r = 1; r <= n[2] && k <= nout; r++)
    if (abs(t[2, r] - tout[k]) <= 1e-4 * abs(tout[k])) { out[r] = 1; orow[k++] = r }
  if (k <= nout) { printf "%s: no fort.180 row at the output time %g\n", name, tout[k]; exit 1 }
  # orow[1]: the initial state, orow[2]: the first step, orow[3]: the first multiple of 3 days.
  first = orow[3]
  if (orow[2] != 2 || orow[4] - first < 3) {
    printf "%s: expected rows between the output times, got output rows %d, %d, %d\n", name, orow[2], first, orow[4]
    exit 1
  }
  bad = 0; differ = 0
  for (r = 2; r <= n[2]; r++) {
    if (out[r]) last = r
    if (val[3, r] != val[3, last]) { bad++; printf "%s: iwrres 3, row %d (%s):%s, not the row of the output time %s:%s\n", name, r, t[3, r], val[3, r], t[3, last], val[3, last] }
    if (out[r] && val[3, r] != val[4, r]) { bad++; printf "%s: iwrres 3, output row %d (%s):%s, the flux of its step:%s\n", name, r, t[3, r], val[3, r], val[4, r] }
    want = r < first ? val[3, r] : val[4, r]
    if (val[2, r] != want) { bad++; printf "%s: iwrres 1, row %d (%s):%s, expected%s\n", name, r, t[2, r], val[2, r], want }
    if (val[2, r] != val[3, r]) differ++
    else if (r > first && !out[r]) { bad++; printf "%s: row %d (%s): iwrres 1 repeats the flux of an earlier step as iwrres 3 does:%s\n", name, r, t[2, r], val[2, r] }
  }
  printf "%s: %d rows, output times at rows", name, n[2]
  for (j = 1; j <= nout; j++) printf " %d", orow[j]
  printf "; %d rows of iwrres 1 hold their own step%ss flux where iwrres 3 repeats an earlier one\n", differ, "\047"
  exit bad == 0 ? 0 : 1
}' iwrres3/fho_out.out fort.180 iwrres3/fort.180 every_step/fort.180 || fail=1
exit $fail
