# Reference of the state-surface oedometer cases (tools/make_law_cases.py), read after
# mech_listing.awk from the grid file and the results listing; -v NAME=<case> names the lines.
# Oedometer (plane strain, zero lateral strain) of an unsaturated soil with the state surface
# a1 = -0.01, a2 = -0.002, a3 = 0, G = 5 MPa, no linear elasticity.  Gas pressure 0.1 MPa,
# liquid pressure held at every node: suction 1 MPa, then lowered linearly to 0 over the
# second stage.  Initial net stress -0.1 MPa on the normals (total -0.2); the vertical net
# stress from -0.1 to -0.3 MPa over the first stage, then held.
# Reference: with no lateral strain, d sigma_h = d sigma_v - 2 G dV and the vertical strain is
# dV; the surface is path-independent at a3 = 0, so every step solves from the initial state
#   dV = a1 ln(p/p0) + a2 (L(s) - L(s0)),  p = (sigma_v + 2 sigma_h)/3,
#   sigma_h = sigma_h0 + (sigma_v - sigma_v0) - 2 G dV,  L(s) = ln((s + 0.1)/0.1)
# (net stresses, tension positive), by Newton's method, with the suction the element sees:
# 0.1 MPa minus the mean liquid pressure of its nodes (held within 1e-6 MPa of the prescribed
# value by the flux coefficient).
# Tolerances: the settlement of the top (the elements' dV times 1/3 m) and the lateral stresses
# of every point within 1e-6 relative at every step; the vertical stress within 1e-9 MPa of the
# load; the suction within 1e-5 MPa of the prescribed one.
function L(s) { return log((s + 0.1) / 0.1) }
END {
  if (LAST != 8 || NEL != 3 || NB != 21) { print NAME ": expected 21 results blocks of 8 nodes and 3 elements, got " NB; exit 1 }
  a1 = -0.01; a2 = -0.002; G = 5; pg = 0.1; sv0 = sh0 = p0 = -0.1; s0 = 1
  eu = 0; es = 0; ev = 0
  for (b = 2; b <= NB; b++) {
    t = TB[b]
    sv = t <= 100 ? -0.1 - 0.2 * t / 100 : -0.3
    for (el = 1; el <= NEL; el++) {
      s = pg - (UB[b, 2 * el - 1, 3] + UB[b, 2 * el, 3] + UB[b, 2 * el + 1, 3] + UB[b, 2 * el + 2, 3]) / 4
      e = abs(s - (t <= 100 ? 1 : 1 - (t - 100) / 100)); if (e > ep) ep = e
      dv = 0
      for (k = 0; k < 50; k++) {
        sh = sh0 + (sv - sv0) - 2 * G * dv; p = (sv + 2 * sh) / 3
        dv -= (dv - a1 * log(p / p0) - a2 * (L(s) - L(s0))) / (1 + a1 * 4 * G / (3 * p))
      }
      sh = sh0 + (sv - sv0) - 2 * G * dv
      # the top settles by the sum of the strains of the three elements, a third of a metre each
      top = (el == 1 ? 0 : top) + dv / 3
      if (el == NEL) for (n = 7; n <= 8; n++) { e = abs(UB[b, n, 2] - top) / abs(top); if (e > eu) eu = e }
      for (q = 1; q <= NPT[el]; q++) {
        for (k = 1; k <= 3; k += 2) { e = abs(SB[b, el, q, k] + pg - sh) / abs(sh); if (e > es) es = e }
        e = abs(SB[b, el, q, 2] + pg - sv); if (e > ev) ev = e
      }
    }
    if (t == 100 || t == 200) printf "%s: t = %3d s: settlement %.8e m (reference %.8e), lateral net stress %.8f MPa (reference %.8f)\n", NAME, t, -UB[b, 8, 2], -top, SB[b, NEL, 1, 1] + pg, sh
  }
  printf "%s: largest relative error over the 20 steps: settlement %.1e, lateral stress %.1e (tol 1e-6); vertical stress %.1e MPa (tol 1e-9); suction %.1e MPa off the prescribed (tol 1e-5)\n", NAME, eu, es, ev, ep
  exit (eu <= 1e-6 && es <= 1e-6 && ev <= 1e-9 && ep <= 1e-5) ? 0 : 1
}
