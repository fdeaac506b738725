# A saturated column 10 m high (20 elements of 0.5 m) whose top is held at 0.1 MPa and whose
# other boundaries are closed, starting at 0.2 MPa everywhere, gravity 9.81 downwards, T = 20 C.
# Reference: hydrostatic pressure P(y) = P_top + integral of rho(P) g over the depth, exact for
# the exponential liquid density law (rho(P) = 1002.6 exp(4.5e-4 (P - 0.1) - 3.4e-4 T)); no flow.
# Tolerances: 1e-6 MPa on the pressure (0.1 mm of water; the depth-wise quadrature of the
# density by linear elements errs by less than 1e-8 MPa), flux below 1e-12 m/s.
awk -f "$PORVANE_TOOLS/results_listing.awk" -f /dev/stdin hyd_out.out <<'AWK'
END {
  if (LAST == 0 || NEL == 0) { print "no results block"; exit 1 }
  ep = 0
  for (n = 1; n <= LAST; n++) {
    y = (int((n + 1) / 2) - 1) * 0.5
    e = abs(P[n] - hydro(0.1, 10 - y, 20)); if (e > ep) ep = e
  }
  eq = 0
  for (e1 = 1; e1 <= NEL; e1++) { if (abs(QY[e1]) > eq) eq = abs(QY[e1]) }
  printf "column_hydrostatic: bottom pressure %.6f MPa (reference %.6f); max |P - P_hydro| = %.3e MPa (tol 1e-6); max |q| = %.3e m/s (tol 1e-12)\n", P[1], hydro(0.1, 10, 20), ep, eq
  exit (ep <= 1e-6 && eq <= 1e-12) ? 0 : 1
}
AWK
