# Steady flow through two saturated layers of 0.5 m (k1 = 1e-12 m2 below, k2 = 1e-13 m2 above,
# 10 elements each), bottom held at 0.3 MPa and top at 0.2 MPa, no gravity, T = 20 C.
# Reference: one flux through both layers q = dP / (mu (L1/k1 + L2/k2)); the pressure linear in
# each layer, P(0.5) = 0.3 - q mu L1/k1 at the interface.
# Tolerances: 2e-6 MPa on the pressure (transfer coefficient 1e6 kg/s/MPa at the ends),
# 1e-4 relative on the flux of every element.
awk -f "$PORVANE_TOOLS/results_listing.awk" -f /dev/stdin lay_out.out <<'AWK'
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
