# Uniaxial compression (axisymmetric, three quadrilaterals 1 m wide and 1 m high in all),
# ICL 33 variant 22 (Hoek-Brown yield function and potential, associated), m = 1, s = 1,
# sigma_c = 10 MPa, corners rounded from theta_T = 29.9 degrees, n = 1, Gamma = 1 /(MPa s);
# E = 1000 MPa, nu = 0.25; axial strain rate 2e-5 /s in steps of 10 s to 4 %.
# Reference: uniaxial strength sigma_c sqrt(s) = 10 MPa of the criterion; on the compression
# meridian the rounded surface gives |sigma1| = 9.992449 MPa (A + B sin 3 theta matched in value
# and slope at theta_T, at 30 degrees); steady flow at the imposed rate, Gamma F |dF/dsigma1|
# = 2e-5 /s with |dF/dsigma1| = 2.001: |sigma1| = 9.99245416 MPa.
# Tolerances: |sigma1| of every point at the last step within 9.9924 +- 0.002 MPa (0.1 % of
# sigma_c sqrt(s)) and within 2e-7 MPa of the steady value (the listing carries eight digits);
# radial and hoop stresses 0 within 1e-8 MPa.
awk -v NNODE=8 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin hbu_gri.dat hbu_out.out <<'AWK'
END {
  if (LAST != 8 || NEL != 3 || NB != 14) { print "expected 14 results blocks of 8 nodes and 3 elements, got " NB; exit 1 }
  rounded = 9.992449; steady = 9.99245416
  lo = 1e9; hi = 0; ss = 0; er = 0
  for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
    a = -S[el, p, 2]; if (a < lo) lo = a; if (a > hi) hi = a
    e = abs(a - steady); if (e > ss) ss = e
    e = abs(S[el, p, 1]); if (e > er) er = e
    e = abs(S[el, p, 3]); if (e > er) er = e
  }
  printf "evp_hoek_brown_uniaxial: |sigma1| %.7f to %.7f MPa (uniaxial strength 10, rounded %.6f, steady flow %.8f: largest error %.1e, tol 2e-7); radial and hoop stresses within %.1e of 0 (tol 1e-8)\n", lo, hi, rounded, steady, ss, er
  exit (lo >= 9.9904 && hi <= 9.9944 && ss <= 2e-7 && er <= 1e-8) ? 0 : 1
}
AWK
