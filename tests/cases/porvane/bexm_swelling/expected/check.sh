# Every point of the three elements in every results block (steps 0, 1, 10, 20, ..., 100) against
# the path of one point integrated by the BExM update alone, point_path.txt (the unit test
# BexmPath.ConfinedWettingBuildsUpTheSwellingPressure checks that table against the model): the
# normal stresses -(p + 0.1 MPa), the history variables 2, 4, 6, 8 (p0*, X_SD, X_SI, n_m) and
# 14, 16, 18 (the multipliers of LC, SD, SI), each within 1e-7 of its value (the listing's eight
# digits leave up to 5e-8); the shears within 1e-9 MPa.
awk -v NNODE=16 -v NDIM=3 -v TABLE="$1/point_path.txt" -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin bxs_gri.dat bxs_out.out <<'AWK'
BEGIN {
  while ((getline line < TABLE) > 0) {
    if (line ~ /^#/) continue
    split(line, v, " ")
    ROW[v[1] + 0] = 1
    for (c = 2; c <= 10; c++) T[v[1] + 0, c] = v[c] + 0
  }
}
function rel(got, want) { return abs(got - want) / (abs(want) > 1e-30 ? abs(want) : 1) }
END {
  if (NB != 12 || NEL != 3) { print "expected 12 results blocks of 3 elements, found " NB; exit 1 }
  split("2 4 6 8 14 16 18", hv, " ")
  worst = 0; shear = 0
  for (b = 1; b <= NB; b++) {
    k = int(TB[b] / 86400 + 0.5)
    if (!(k in ROW)) { print "no row of the point path for step " k; exit 1 }
    for (el = 1; el <= 3; el++) for (p = 1; p <= 8; p++) {
      for (c = 1; c <= 3; c++) { e = rel(-SB[b, el, p, c] - 0.1, T[k, 3]); if (e > worst) { worst = e; what = "stress, step " k } }
      for (c = 4; c <= 6; c++) if (abs(SB[b, el, p, c]) > shear) shear = abs(SB[b, el, p, c])
      for (j = 1; j <= 7; j++) { e = rel(HVB[b, el, p, hv[j]], T[k, j + 3]); if (e > worst) { worst = e; what = "history variable " hv[j] ", step " k } }
    }
  }
  printf "bexm_swelling: swelling pressure %.6f MPa at s = 0 (point path %.6f); largest relative difference %.1e (%s; tol 1e-7); largest shear %.1e MPa (tol 1e-9)\n", -SB[NB, 1, 1, 1] - 0.1, T[100, 3], worst, what, shear
  exit (worst <= 1e-7 && shear <= 1e-9) ? 0 : 1
}
AWK
