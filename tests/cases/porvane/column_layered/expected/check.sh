# 1. Steady flow through two saturated layers of 0.5 m (k1 = 1e-12 m2 below, k2 = 1e-13 m2
# above, 10 elements each), bottom held at 0.3 MPa and top at 0.2 MPa, no gravity, T = 20 C.
# Reference: one flux through both layers q = dP / (mu (L1/k1 + L2/k2)); the pressure linear in
# each layer, P(0.5) = 0.3 - q mu L1/k1 at the interface.
# Tolerances: 2e-6 MPa on the pressure (transfer coefficient 1e6 kg/s/MPa at the ends),
# 1e-4 relative on the flux of every element.
fail=0
awk -f "$PORVANE_TOOLS/results_listing.awk" -f /dev/stdin lay_out.out <<'AWK' || fail=1
END {
  if (LAST == 0 || NEL == 0) { print "no results block"; exit 1 }
  m = mu(20); q = 0.1 / (m * (0.5 / 1e-12 + 0.5 / 1e-13)); pi = 0.3 - q * m * 0.5 / 1e-12
  ep = 0
  for (n = 1; n <= LAST; n++) {
    y = (int((n + 1) / 2) - 1) * 0.05
    ref = y <= 0.5 ? 0.3 + (pi - 0.3) * y / 0.5 : pi + (0.2 - pi) * (y - 0.5) / 0.5
    e = abs(P[n] - ref); if (e > ep) ep = e
  }
  eq = 0
  for (e1 = 1; e1 <= NEL; e1++) { r = abs(QY[e1] - q) / q; if (r > eq) eq = r }
  printf "column_layered: interface pressure %.6f MPa (reference %.6f); max |P - P_ref| = %.3e MPa (tol 2e-6); max |q - q_ref|/q = %.3e (tol 1e-4)\n", P[21], pi, ep, eq
  exit (ep <= 2e-6 && eq <= 1e-4) ? 0 : 1
}
AWK

# 2. The flavia files with a copy of every interface node per material (iwrres 4), two time
#    intervals, restart files at their ends: the mesh declares the 42 nodes and 4 copies and
#    every results block has a row for each; run in two pieces, and continued after a run
#    ended halfway through what it wrote after the restart files of the first piece, the files
#    are byte for byte those of the uninterrupted run.
case_dir=$1
. "$PORVANE_TOOLS/split_run.sh"
rm -rf copies.run && mkdir copies.run && cp root.dat lay_gri.dat "$case_dir/copies/lay_gen.dat" copies.run/
cd copies.run || exit 1
"$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual ||
  { echo "copies: the uninterrupted run ended with status $?"; cat stderr.actual; fail=1; }
[ "$(sed -n 7p lay.flavia.dat)" = "     20     46      4" ] ||
  { echo "copies: the mesh does not declare 46 nodes and copies"; fail=1; }
awk '/^ *[A-Za-z]/ { if (rows != "" && rows != 46) bad++; rows = 0; blocks++; next } { rows++ }
     END { if (rows != 46) bad++; exit !(blocks > 10 && !bad) }' lay.flavia.res ||
  { echo "copies: a results block without a row for every node and copy"; fail=1; }
inputs="../root.dat ../lay_gri.dat"
outputs="lay.flavia.res lay.flavia.dat lay_out.out laymsh.dat lay_save.dat"
split_run "$case_dir/copies" lay $inputs || fail=1
same_as pieces $outputs || fail=1
ended_run "$case_dir/copies" lay 50 $inputs || fail=1
same_as ended $outputs || fail=1
exit $fail
