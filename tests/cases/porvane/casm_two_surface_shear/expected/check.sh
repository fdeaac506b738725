# Plane-strain simple shear with the CASM model, two-surface variant (ICL 90 variant 4: nu 0.3,
# kappa 0.02, lambda 0.2, r 2, n 2, M 1.2, phi 30 degrees, e0 1, p0 5 MPa; ICL 91: phi2 0,
# c0 0.05 MPa, psi 0, k1 50 MPa, exponent 0, Jmax divisor 1, reference 0.1 MPa, k2 200 MPa, no
# growth with x); every node follows u_x = gamma y, u_y = 0, to gamma = 0.1 in 50 steps, under
# the isotropic stress 1 MPa.
# Reference: the stress stays (1, 1, 1, tau) (compression positive), theta = 0, J = tau; F2 holds
# with x the plastic shear strain:
#     gamma = tau/G + X(tau),  X(J) = J/(k1 (1 - J/Jmax)) - 2J/k2,
#     G = 3K(1 - 2 nu)/(2(1 + nu)), K = p (1 + e)/kappa = 100 MPa, G = 46.153846 MPa,
#     Jmax = sin(phi) (p + c0/tan(phi)) = 0.5433013 MPa;
# tau(gamma) by bisection.  Tolerances (README.md): tau relative 5e-5 of the reference (the
# yield tolerance 1e-6 of F2 leaves up to 1.2e-5), the normal stresses 1 MPa within 1e-7 (the
# listing's last digit), x (history value 4) = gamma - tau/G within 1e-8, |F2| (value 8) at
# most 1e-6, F1 (value 6) below 0, the top at u_x = gamma within 1e-12 m.
awk -v NNODE=8 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f "$PORVANE_TOOLS/casm_points.awk" \
    -f /dev/stdin cts_gri.dat cts_out.out <<'AWK'
function reference(g,    lo, hi, m, i) {
  lo = 0; hi = 0.999999 * JMAX
  for (i = 0; i < 200; i++) { m = (lo + hi) / 2; if (m / G + m / (50 * (1 - m / JMAX)) - m / 100 < g) lo = m; else hi = m }
  return (lo + hi) / 2
}
END {
  if (NB != 7 || TIME != 1 || LAST != 8 || NEL != 3) { print "casm_two_surface_shear: expected 7 results blocks of 8 nodes and 3 elements up to t = 1, got " NB " up to " TIME; exit 1 }
  G = 300 * 0.4 / 2.6; JMAX = 0.5 * (1 + 0.05 / (sin(atan2(1, 1) * 4 / 6) / cos(atan2(1, 1) * 4 / 6)))
  for (b = 2; b <= NB; b++) {
    g = 0.1 * TB[b]; ref = reference(g)
    for (n = 2; n <= LAST; n += 2) worst("top", abs(UB[b, n, 1] - g))
    for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
      tau = SB[b, el, p, 4]
      worst("tau", abs(tau / ref - 1))
      for (k = 1; k <= 3; k++) worst("normal", abs(SB[b, el, p, k] + 1))
      worst("split", abs(HVB[b, el, p, 4] - (g - tau / G)))
      worst("f2", abs(HVB[b, el, p, 8]))
      if (HVB[b, el, p, 6] >= 0) worst("f1", 1)
    }
  }
  worst("f1", 0)
  printf "casm_two_surface_shear: tau %.8f MPa at gamma 0.1 (reference %.8f); largest relative error %.1e (tol 5e-5); normal stresses off 1 MPa by %.1e (tol 1e-7); x off gamma - tau/G by %.1e (tol 1e-8); |F2| %.1e (tol 1e-6); F1 not below 0: %d; top off gamma by %.1e m (tol 1e-12)\n", SB[NB, 1, 1, 4], reference(0.1), WORST["tau"], WORST["normal"], WORST["split"], WORST["f2"], WORST["f1"], WORST["top"]
  exit (WORST["tau"] <= 5e-5 && WORST["normal"] <= 1e-7 && WORST["split"] <= 1e-8 && WORST["f2"] <= 1e-6 &&
        WORST["f1"] == 0 && WORST["top"] <= 1e-12) ? 0 : 1
}
AWK
