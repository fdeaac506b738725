# Creep under a constant axial compression q = 2 MPa with the viscoplastic mechanisms, E = 100
# MPa, nu = 0.3, axisymmetric, free radial faces: material 1 (form A: n = 2, gamma0 = 1e-4,
# N = 2, F0 = 0.5 MPa^2) in the cylinder r < 1 m (elements 1-3, nodes 1-8), material 2 (form
# B, c2 = 1.1, suction coefficient 0.3 /MPa, suction 0.5 MPa) in the ring 2 < r < 3 m (elements
# 4-6, nodes 9-16).  Load in a first step of 1e-6 s, then ten steps of 10 s.
# Reference: with n = 2 the yield value is J2 = q^2/3 (c2 J2 in form B), constant, so
#   eps_axial = -q/E - (2/3) q g (q^2/(3 F))^N t,  eps_radial = nu q/E + (1/3) q g (q^2/(3 F))^N t,
# g = gamma0, F = F0 (A); g = c2 gamma0 exp(0.3 psi), F = F0/c2 (B).
# Tolerances: axial strain (u_y of the top nodes) and radial strain (u_x/x of every node off the
# axis) within 1e-6 relative at every step; the equivalent viscoplastic strain (history
# variable 4) 1.5 times the axial viscoplastic strain within 1e-6 relative and the volumetric
# one (history variable 2) within 1e-12 of 0 at the end; the axial stress within 1e-8 MPa of
# -q at every step.
awk -v NNODE=16 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin vpc_gri.dat vpc_out.out <<'AWK'
function rate(m) { return m == 1 ? 2 / 3 * q * g0 * (q * q / (3 * F0)) ^ 2 : 2 / 3 * q * c2 * g0 * exp(0.3 * psi) * (c2 * q * q / (3 * F0)) ^ 2 }
END {
  if (LAST != 16 || NEL != 6 || NB != 12) { print "expected 12 results blocks of 16 nodes and 6 elements, got " NB; exit 1 }
  q = 2; E = 100; nu = 0.3; g0 = 1e-4; F0 = 0.5; c2 = 1.1; psi = 0.5
  ea = 0; er = 0; es = 0
  for (b = 3; b <= NB; b++) {
    t = TB[b]
    for (m = 1; m <= 2; m++) {
      ax = -q / E - rate(m) * t; rad = nu * q / E + rate(m) / 2 * t
      for (n = 8 * m - 7; n <= 8 * m; n++) {
        if (X[n, 2] == 1) { e = abs(UB[b, n, 2] - ax) / abs(ax); if (e > ea) ea = e }
        if (X[n, 1] > 0) { e = abs(UB[b, n, 1] / X[n, 1] - rad) / rad; if (e > er) er = e }
      }
    }
    for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) { e = abs(SB[b, el, p, 2] + q); if (e > es) es = e }
  }
  eq = 0; ev = 0
  for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
    r = 1.5 * rate(el <= 3 ? 1 : 2) * TIME
    e = abs(HV[el, p, 4] - r) / r; if (e > eq) eq = e
    e = abs(HV[el, p, 2]); if (e > ev) ev = e
  }
  printf "vp_creep_suction: axial strain at %g s %.8e (A, reference %.8e), %.8e (B, reference %.8e)\n", TIME, U[8, 2], -q / E - rate(1) * TIME, U[16, 2], -q / E - rate(2) * TIME
  printf "vp_creep_suction: largest relative error: axial strain %.1e, radial strain %.1e, equivalent strain %.1e (tol 1e-6); volumetric viscoplastic strain %.1e (tol 1e-12); axial stress %.1e MPa (tol 1e-8)\n", ea, er, eq, ev, es
  exit (ea <= 1e-6 && er <= 1e-6 && eq <= 1e-6 && ev <= 1e-12 && es <= 1e-8) ? 0 : 1
}
AWK
