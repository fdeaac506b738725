# Thick cylinder a = 1 m, b = 2 m under an internal pressure of 1 MPa, axisymmetric (x the
# radius), plane strain (axial displacement held), E = 100 MPa, nu = 0.3: 40 quadrilaterals
# across the wall, 0.05 m high.
# Reference (Lame; Timoshenko and Goodier, Theory of Elasticity): with A = p a^2/(b^2 - a^2),
# B = p a^2 b^2/(b^2 - a^2): u_r = (1 + nu)/E ((1 - 2 nu) A r + B/r), so u_r(a) = 0.0190667 m
# and u_r(b) = 0.0121333 m; s_rr = A - B/r^2, s_tt = A + B/r^2, s_zz = 2 nu A.
# Tolerances: 3e-4 of u_r(a) at every node (the linear elements leave about 1e-4), 0.001 MPa
# on the element means of the stresses against the values at the element centres.
awk -v NNODE=82 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin lame_gri.dat lame_out.out <<'AWK'
function ur(r) { return (1 + nu) / E * ((1 - 2 * nu) * A * r + B / r) }
END {
  if (LAST != 82 || NEL != 40) { print "no results block"; exit 1 }
  E = 100; nu = 0.3; A = 1 / 3; B = 4 / 3
  eu = 0
  for (n = 1; n <= LAST; n++) { e = abs(U[n, 1] - ur(X[n, 1])); if (e > eu) eu = e; e = abs(U[n, 2]); if (e > eu) eu = e }
  es = 0
  for (el = 1; el <= NEL; el++) {
    r = 1 + (el - 0.5) / 40
    for (k = 1; k <= 3; k++) { m[k] = 0; for (p = 1; p <= NPT[el]; p++) m[k] += S[el, p, k] / NPT[el] }
    e = abs(m[1] - (A - B / (r * r))); if (e > es) es = e
    e = abs(m[3] - (A + B / (r * r))); if (e > es) es = e
    e = abs(m[2] - 2 * nu * A); if (e > es) es = e
  }
  printf "lame_cylinder: u_r(a) %.7f (reference %.7f), u_r(b) %.7f (reference %.7f); max displacement error %.2e m (tol %.1e), max stress error %.2e MPa (tol 1e-3)\n", U[1, 1], ur(1), U[82, 1], ur(2), eu, 3e-4 * ur(1), es
  exit (eu <= 3e-4 * ur(1) && es <= 1e-3) ? 0 : 1
}
AWK
