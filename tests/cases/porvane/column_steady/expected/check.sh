# Steady upward flow through a saturated column 1 m high (20 elements of 0.05 m), bottom held
# at 0.3 MPa and top at 0.2 MPa, gravity 9.81 downwards, T = 20 C, k = 1e-12 m2.
# Reference: linear pressure P(y) = 0.3 - 0.1 y; Darcy flux q = (k/mu)(dP/L - rho g), mu and rho
# from the liquid laws at 20 C (rho at the mean pressure 0.25 MPa).
# Tolerances: 2e-6 MPa on the pressure (the transfer coefficient 1e6 kg/s/MPa leaves the
# boundary nodes about 1e-7 MPa off; the density change over the column bends the profile by
# less than 1e-7 MPa), 1e-4 relative on the flux.
awk -f "$PORVANE_TOOLS/results_listing.awk" -f /dev/stdin col_out.out <<'AWK'
END {
  if (LAST == 0 || NEL == 0) { print "no results block"; exit 1 }
  ep = 0
  for (n = 1; n <= LAST; n++) {
    y = (int((n + 1) / 2) - 1) * 0.05
    e = abs(P[n] - (0.3 - 0.1 * y)); if (e > ep) ep = e
  }
  q = 1e-12 / mu(20) * (0.1 - rho(0.25, 20) * 9.81e-6)
  eq = 0
  for (e1 = 1; e1 <= NEL; e1++) { r = abs(QY[e1] - q) / q; if (r > eq) eq = r; if (abs(QX[e1]) > 1e-6 * q) eq = 1 }
  printf "column_steady: max |P - P_lin| = %.3e MPa (tol 2e-6); max |q - q_Darcy|/q = %.3e (tol 1e-4), q_Darcy = %.6e m/s\n", ep, eq, q
  exit (ep <= 2e-6 && eq <= 1e-4) ? 0 : 1
}
AWK
