# 1. The tracer at 25000 s and 50000 s against the solution of a flux (third-type) inlet on a
#    semi-infinite column, as tracer_column_legacy (the salt it carries changes the liquid
#    density by 2e-5 and the flow by no more).
awk -v lo=1e-10 -v hi=1e-3 -v tol=0.006 -v v=1e-5 -f "$PORVANE_TOOLS/tracer_column.awk" \
  "$1/expected/reference.ref" tracer_out.out || exit 1
# 2. The salt of the chemistry at the end of the run, from the restart files: every node's salt
#    mass fraction (nodal dependent variable 1) and water activity (variable 2), current value,
#    are those of a sodium chloride solution of the molality of its tracer m (the chemistry
#    restart file): 0.0292215 m / (1 + 0.0292215 m) and 1 / (1 + 0.018015 m), within 1e-14 of
#    them; every element's salt values (element variables 10 and 11 of the restart file) are the
#    means of those of its two nodes (the time weighting is 1), within 1e-15 of them.
awk '
FILENAME ~ /chem_save/ { if (FNR > 1) m[$1] = $3; next }
FNR == 1 { next }
NF == 17 { elements = 1; e = $1; w[e] = $11; a[e] = $12; next }
elements && NF == 4 { k++; node = $1; var = (k - 1) % 3 + 1; if (var == 1) x[node] = $3; if (var == 2) act[node] = $3 }
function off(got, want, tol) { d = got - want; if (d < 0) d = -d; return d > tol * want }
END {
  bad = 0
  for (n = 1; n <= 101; n++) {
    if (off(x[n], 0.0292215 * m[n] / (1 + 0.0292215 * m[n]), 1e-14) ||
        off(act[n], 1 / (1 + 0.018015 * m[n]), 1e-14)) {
      printf "node %d: tracer %s, salt %s, water activity %s\n", n, m[n], x[n], act[n]; bad = 1
    }
  }
  for (e = 1; e <= 100; e++)
    if (off(w[e], (x[e] + x[e + 1]) / 2, 1e-15) || off(a[e], (act[e] + act[e + 1]) / 2, 1e-15)) {
      printf "element %d: salt %s, water activity %s\n", e, w[e], a[e]; bad = 1
    }
  if (!(x[1] > 2.9e-5 && x[101] < 1e-9)) { print "the salt did not follow the tracer"; bad = 1 }
  exit bad
}' tracer_chem_save.dat tracer_save.dat || { echo "salt of the chemistry"; exit 1; }
