# Check of the isotropic compression cases of the soil models, read after mech_listing.awk with
# CASE (the case name) and TOL (the relative tolerance on p') set: three unit cubes from the
# isotropic effective stress 0.1 MPa on the normal compression line (lambda = 0.2, e0 = 1, gas
# and liquid pressure 0.1 MPa) compressed by eps_v = 0.05, the void ratio following the strain:
#     p' = 0.1 exp((1 + e0)(1 - exp(-eps_v))/lambda) = 0.1628576 MPa,
# total stress -(p' + 0.1) on the normal components and no shear at every point (1e-8 MPa).
END {
  if (LAST != 16 || NEL != 3) { print "no results block"; exit 1 }
  ref = 0.1 * exp(2 * (1 - exp(-0.05)) / 0.2)
  ep = 0; es = 0
  for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
    for (k = 1; k <= 3; k++) { e = abs(-S[el, p, k] - 0.1 - ref) / ref; if (e > ep) ep = e }
    for (k = 4; k <= 6; k++) { e = abs(S[el, p, k]); if (e > es) es = e }
  }
  printf "%s: p' = %.7f MPa (reference %.7f); max relative error %.2e (tol %s); max shear %.2e MPa (tol 1e-8)\n", CASE, -S[1, 1, 1] - 0.1, ref, ep, TOL, es
  exit (ep <= TOL + 0 && es <= 1e-8) ? 0 : 1
}
