# Slow drained triaxial compression (axisymmetric, three quadrilaterals 1 m wide and 1 m high
# in all), ICL 33 variant 13 (Drucker-Prager through the compression corners, associated),
# c = 0.1 MPa, phi = 30 degrees, n = 1, Gamma = 1 /(MPa s); E = 100 MPa, nu = 0.3;
# sigma3 = -0.1 MPa, axial strain rate 1e-5 /s in steps of 10 s to 4 %.
# Reference: Mohr-Coulomb triaxial strength |sigma1| = |sigma3| N + 2 c sqrt(N), N = 3:
# 0.6464102 MPa.  Steady flow at the rate r: F = r / (Gamma |dF/dsigma1|), dF/dsigma1 = -0.6,
# so |sigma1| = 0.6464102 + F / 0.6 = 0.6464380 MPa; the radial strain rate is -1.5 times the
# axial one (dF/dsigma_r = 0.9).
# Tolerances: |sigma1| of every point at the last step within [0.64641, 0.64651] MPa and within
# 1e-8 MPa of the steady value; radial and hoop stresses -0.1 MPa within 1e-8 MPa; sigma1 of
# the last ten steps constant within 2e-8 MPa (1e-8 and the listing's last digit); radial over
# axial displacement increment of the outer top node -1.5 within 1e-8 over the last ten steps.
awk -v NNODE=8 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin dpt_gri.dat dpt_out.out <<'AWK'
END {
  if (LAST != 8 || NEL != 3 || NB != 16) { print "expected 16 results blocks of 8 nodes and 3 elements, got " NB; exit 1 }
  strength = 0.3 + 0.2 * sqrt(3); steady = strength + 1e-5 / 0.36
  lo = 1; hi = 0; ss = 0; er = 0
  for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
    a = -S[el, p, 2]; if (a < lo) lo = a; if (a > hi) hi = a
    e = abs(a - steady); if (e > ss) ss = e
    e = abs(S[el, p, 1] + 0.1); if (e > er) er = e
    e = abs(S[el, p, 3] + 0.1); if (e > er) er = e
  }
  drift = 0
  for (b = NB - 9; b <= NB; b++) for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
    e = abs(SB[b, el, p, 2] - S[el, p, 2]); if (e > drift) drift = e
    if (b == NB - 9) steps++
  }
  flow = 0
  for (b = NB - 9; b <= NB; b++) {
    e = abs((UB[b, 8, 1] - UB[b - 1, 8, 1]) / (UB[b, 8, 2] - UB[b - 1, 8, 2]) + 1.5); if (e > flow) flow = e
  }
  printf "evp_drucker_prager_triaxial: |sigma1| %.8f to %.8f MPa (strength %.7f, steady flow %.7f, largest error %.1e, tol 1e-8); radial and hoop error %.1e (tol 1e-8); drift over ten steps %.1e (tol 2e-8); radial/axial rate error %.1e (tol 1e-8)\n", lo, hi, strength, steady, ss, er, drift, flow
  exit (steps == 12 && lo >= 0.64641 && hi <= 0.64651 && ss <= 1e-8 && er <= 1e-8 && drift <= 2e-8 && flow <= 1e-8) ? 0 : 1
}
AWK
