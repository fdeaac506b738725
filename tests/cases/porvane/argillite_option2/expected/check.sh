# Drained triaxial compression of argillite_triaxial integrated by option 2 (ICL 79 variant 2):
# two axisymmetric samples, 1 m wide and 1 m high (three quadrilaterals each, on the same axis,
# no shared node), from the isotropic stress 2 MPa, equal to the radial pressure on the outer
# side, the top moved down 5e-4 m per step for 40 steps.  E 1000 MPa, nu 0.25 (the predictor's
# modulus: P9 of ICL 71 is 0), phi 30 degrees, c 1 MPa, perfectly plastic and associated:
# sample 1 (elements 1-3) criterion code 1, Mohr-Coulomb with the Lode function rounded beyond
# thetaT = 25 degrees, returned to its surface; sample 2 (elements 4-6) code 4, Drucker-Prager,
# which has no surface of option 2: its stress is the elastic predictor's throughout.
# Reference, compression positive, triaxial compression (the compression meridian):
#   elastic: s1 = 2 + E ea, s2 = s3 = 2, ea = 5e-4 t (sample 2 at every step, up to 22 MPa);
#   code 1 peak (and residual): J K - p sin(phi) - c cos(phi) = 0, K(theta) = cos(theta) -
#     sin(theta) sin(phi)/sqrt3 (theta = 30 degrees on the compression meridian in this form),
#     rounded beyond thetaT as A - B sin(3 theta) with the value and slope of K at thetaT:
#     s1 = 8.9416054;
#   flow after the peak (stress constant: every strain plastic, n = dF/dsigma):
#     d(eps_r)/d(eps_a) = n3/n1, n1 = K/sqrt3 - sin(phi)/3, n3 = -K/(2 sqrt3) - sin(phi)/3:
#     the radial over the axial displacement increment of the outer top node of sample 1.
# Tolerances: the axial stress 1e-7 relative, the radial and hoop stress 6e-8 MPa (the listing's
# eight digits), the shears 2e-8 MPa (1e-9 of the largest stress, 22 MPa), the flow ratio 5e-6 (increments of 5e-4 m of listed
# displacements of eight digits, up to 5e-10 m at 1e-2 m).
awk -v NNODE=16 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin ao2_gri.dat ao2_out.out <<'AWK'
END {
  if (LAST != 16 || NEL != 6 || NB != 41 || TB[NB] != 40) { print "expected 41 results blocks of 16 nodes and 6 elements, got " NB; exit 1 }
  pi = atan2(0, -1); r3 = sqrt(3); phi = pi / 6; sp = sin(phi); cp = cos(phi); E = 1000; s3 = 2
  tt = 25 * pi / 180
  kt = cos(tt) - sin(tt) * sp / r3; dk = -sin(tt) - cos(tt) * sp / r3
  B = -dk / (3 * cos(3 * tt)); A = kt + B * sin(3 * tt); K = A - B
  peak = s3 + (s3 * sp + cp) / (K / r3 - sp / 3)
  ratio = (-K / (2 * r3) - sp / 3) / (K / r3 - sp / 3)
  ea1 = ea2 = ea3 = es = ef = 0
  for (b = 1; b <= NB; b++) {
    ea = 5e-4 * TB[b]
    for (el = 1; el <= NEL; el++) {
      ref = 2 + E * ea; if (el <= 3 && ref > peak) ref = peak
      for (p = 1; p <= NPT[el]; p++) {
        err = abs(-SB[b, el, p, 2] - ref) / ref
        if (el <= 3) ea1 = max(ea1, err); else ea2 = max(ea2, err)
        ea3 = max(ea3, abs(-SB[b, el, p, 1] - s3)); ea3 = max(ea3, abs(-SB[b, el, p, 3] - s3))
        for (k = 4; k <= 6; k++) es = max(es, abs(SB[b, el, p, k]))
      }
    }
    # the flow of the steps of sample 1 that start at the peak
    if (b < 2 || 2 + E * 5e-4 * TB[b - 1] <= peak) continue
    nflow++
    ef = max(ef, abs((UB[b, 8, 1] - UB[b - 1, 8, 1]) / (UB[b, 8, 2] - UB[b - 1, 8, 2]) - ratio))
  }
  printf "argillite_option2: axial stress at the end %.7f MPa (code 1, reference %.7f) and %.7f MPa (code 4, elastic, reference %.7f); errors: axial %.2e and %.2e (tol 1e-7 relative), radial and hoop %.2e (tol 6e-8 MPa), shear %.2e (tol 2e-8 MPa)\n", -S[1, 1, 2], peak, -S[4, 1, 2], 2 + E * 5e-4 * TB[NB], ea1, ea2, ea3, es
  printf "argillite_option2: flow of code 1 after the peak over %d steps, reference ratio %.7f; error %.2e (tol 5e-6)\n", nflow, ratio, ef
  exit (ea1 <= 1e-7 && ea2 <= 1e-7 && ea3 <= 6e-8 && es <= 2e-8 && nflow >= 20 && ef <= 5e-6) ? 0 : 1
}
function max(a, b) { return a > b ? a : b }
AWK
