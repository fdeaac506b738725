# Plane-strain column 1 m wide and 5 m high (five quadrilaterals), rollers on both sides, base
# held, a vertical load of 1 MPa on the top (0.5 MN on each top node), E = 100 MPa, nu = 0.3.
# Reference: one-dimensional compression, E_oed = E (1 - nu) / ((1 + nu) (1 - 2 nu)):
# uy(y) = -y / E_oed, sxx = szz = nu / (1 - nu) syy, syy = -1 MPa at every point.
# Tolerances: 1e-6 of the top settlement on the displacements (the penalty of the supports,
# 1e10, leaves about 1e-10 m), 1e-7 MPa on the stresses.
awk -v NNODE=12 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin oed_gri.dat oed_out.out <<'AWK'
END {
  if (LAST != 12 || NEL != 5) { print "no results block"; exit 1 }
  E = 100; nu = 0.3; eoed = E * (1 - nu) / ((1 + nu) * (1 - 2 * nu)); top = 5 / eoed
  eu = 0
  for (n = 1; n <= LAST; n++) {
    e = abs(U[n, 2] + X[n, 2] / eoed); if (e > eu) eu = e
    e = abs(U[n, 1]); if (e > eu) eu = e
  }
  es = 0
  for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
    e = abs(S[el, p, 2] + 1); if (e > es) es = e
    e = abs(S[el, p, 1] + nu / (1 - nu)); if (e > es) es = e
    e = abs(S[el, p, 3] + nu / (1 - nu)); if (e > es) es = e
    e = abs(S[el, p, 4]); if (e > es) es = e
  }
  printf "oedometer_elastic: top settlement %.7f m (reference %.7f); max displacement error %.2e m (tol %.1e); max stress error %.2e MPa (tol 1e-7)\n", -U[12, 2], top, eu, 1e-6 * top, es
  exit (eu <= 1e-6 * top && es <= 1e-7) ? 0 : 1
}
AWK
