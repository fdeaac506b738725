# Drained oedometer on BBM: a column of three axisymmetric quadrilaterals (1 m by 1 m), every
# node held radially, the base held axially, the top moved down to an axial strain of 20 % in
# 50 steps; pore pressures at their constants 0.1 MPa, effective stress 0.1 MPa on the normal
# line (p0* = 0.1 MPa), e0 = 1.
# Reference: on the normal compression line of modified Cam clay under constant K0, e falls by
# lambda0 per unit of ln p and sigma_v/p tends to a constant: de/d ln(sigma_v) = -lambda0 = -0.2.
# Check: the least-squares slope of e (history variable 2) against ln(sigma_v') over the last 25
# steps, on the mean of all points, within 1 % of -0.2 (the stress path still turns towards K0
# there, and the sub-increments of the model are integrated to 1e-4: 0.4 % is left); history variable 3 is -1 at every point after every step; p0* (history
# variable 1) never falls.
awk -v NNODE=8 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin tpo_gri.dat tpo_out.out <<'AWK'
END {
  if (NB != 51 || LAST != 8 || NEL != 3) { print "expected 51 results blocks of 8 nodes and 3 elements, got " NB; exit 1 }
  fail = 0; bad3 = 0; fall = 0
  sx = sy = sxx = sxy = n = 0
  for (b = 2; b <= NB; b++) {
    e = 0; sv = 0; m = 0
    for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
      e += HVB[b, el, p, 2]; sv += -SB[b, el, p, 2] - 0.1; m++
      if (HVB[b, el, p, 3] != -1) bad3++
      if (HVB[b, el, p, 1] < HVB[b - 1, el, p, 1] - 1e-12) fall++
    }
    if (b >= 26) { x = log(sv / m); y = e / m; sx += x; sy += y; sxx += x * x; sxy += x * y; n++ }
  }
  slope = (n * sxy - sx * sy) / (n * sxx - sx * sx)
  printf "tp_bbm_oedometer: de/d ln(sigma_v) = %.5f over the last 25 steps (reference -0.2, tol 1 %%); points not plastic %d; falls of p0* %d\n", slope, bad3, fall
  if (abs(slope + 0.2) > 0.002 || bad3 > 0 || fall > 0) fail = 1
  exit fail
}
AWK
