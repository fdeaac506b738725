# A sealed saturated cell (three bars of 0.1 m, porosity 0.1, liquid pressure and temperature,
# no flow across its boundary, no gas, no displacements) against the closed forms of its water
# and energy balances.  Three runs: this folder and rigid_grains/ heat the cell from 20 to 30 C
# (the outside temperature of a transfer of 1e6 W/C at every node, raised over 100 s and held
# to 1000 s); heat_flow/ brings in 85500 W at node 1 for 100 s and lets the heat even out to
# 20000 s.  The last results block of cell_out.out: node, Pl (MPa), T (C), rhol.
#   Pressurisation: dPl = (phi bwT + 3 as (1 - phi)) dT / (phi b), b = 4.5e-4 1/MPa,
#     bwT = 3.4e-4 1/C (the defaults of ICL 15), as = 1e-5 1/C (the default of ICL 10, no
#     ICL 10 card) here, 1e-24 in rigid_grains/: 13.5556 and 7.5556 MPa for dT = 10 C.
#     Relative tolerance 5e-5: the backward-Euler steps leave an error first order in the step
#     (6e-5 with 10 steps, 7e-6 with the 100 steps of the runs).
#   Heat capacity: Q t = V (C(start) + C(end))/2 dT, C = (1 - phi) rhos cs + phi rhol 4184,
#     rhos = 2700 exp(-3 as (T - 40)), rhol = 1002.6 exp(b (Pl - 0.1) - bwT T), cs = 1000,
#     V = 0.3 m3, Q t = 8.55e6 J.  Relative tolerance 2e-5 on dT: a tenth of the change of C over
#     the rise (1.4e-4); the run leaves 4e-6.
# Every node at one pressure and one temperature within 1e-6 (T held at 30 C within 1e-6).
for d in rigid_grains heat_flow; do
  (cd "$d" && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) ||
    { echo "sealed_heated_cell: the run of $d/ stopped"; head -5 "$d/stderr.actual"; exit 1; }
done
fail=0
for run in .:pressure:1e-5 rigid_grains:pressure:1e-24 heat_flow:heat:1e-5; do
IFS=: read -r dir kind as <<<"$run"
awk -v kind="$kind" -v as="$as" -v dir="$dir" '
function abs(x) { return x < 0 ? -x : x }
function rhol(p, t) { return 1002.6 * exp(4.5e-4 * (p - 0.1) - 3.4e-4 * t) }
function cap(p, t) { return 0.9 * 2700 * exp(-3 * as * (t - 40)) * 1000 + 0.1 * rhol(p, t) * 4184 }
/RESULTS AT TIME:/ { n = 0; inblock = 1; next }
inblock && $1 == "node" { next }
inblock && NF == 4 && $1 ~ /^[0-9]+$/ { P[$1] = $2 + 0; T[$1] = $3 + 0; n = $1; next }
inblock { inblock = 0 }
END {
  if (n != 4) { print "sealed_heated_cell, " dir ": no results block of four nodes"; exit 1 }
  bad = 0
  for (i = 2; i <= n; i++)
    if (abs(P[i] - P[1]) > 1e-6 || abs(T[i] - T[1]) > 1e-6) {
      printf "sealed_heated_cell, %s: node %d at %.8g MPa, %.8g C, node 1 at %.8g MPa, %.8g C\n",
             dir, i, P[i], T[i], P[1], T[1]; bad = 1 }
  dT = T[1] - 20
  if (kind == "pressure") {
    if (abs(T[1] - 30) > 1e-6) { printf "sealed_heated_cell, %s: T = %.8g C, not 30\n", dir, T[1]; bad = 1 }
    ref = (0.1 * 3.4e-4 + 3 * as * 0.9) * dT / (0.1 * 4.5e-4)
    got = P[1] - 0.1; tol = 5e-5
    what = "pressure rise (MPa)"
  } else {
    ref = 8.55e6 / (0.3 * (cap(0.1, 20) + cap(P[1], T[1])) / 2)
    got = dT; tol = 2e-5
    what = "temperature rise (C)"
  }
  rel = abs(got - ref) / ref
  printf "sealed_heated_cell, %s: %s %.7g, closed form %.7g, relative %.2g (tolerance %g)\n", dir, what, got, ref, rel, tol
  exit (bad || rel > tol) ? 1 : 0
}' "$dir/cell_out.out" || fail=1
done
exit $fail
