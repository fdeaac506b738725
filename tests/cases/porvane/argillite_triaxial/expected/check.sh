# Drained triaxial compression of two axisymmetric samples, 1 m wide and 1 m high (three
# quadrilaterals each, on the same axis, no shared node), from the isotropic stress 2 MPa, equal
# to the radial pressure on the outer side, the top moved down 5e-4 m per step for 40 steps.
# ARGILLITE with E 1000 MPa, nu 0.25 (isotropic), phi 30 degrees, c 1 MPa, perfectly plastic
# and associated: samples 1 (elements 1-3) criterion code 4, Drucker-Prager through the
# compression meridian; sample 2 (elements 4-6) code 1, Mohr-Coulomb with the Lode function
# rounded beyond thetaT = 25 degrees.
# Reference, compression positive, triaxial compression (the compression meridian):
#   elastic: s1 = 2 + E ea, s2 = s3 = 2, ea = 5e-4 t;
#   peak (and residual): code 4: J - a p - b c = 0 with J = q/sqrt3, p = 2 + q/3,
#     a = 6 sin(phi)/(sqrt3 (3 - sin(phi))), b = 6 cos(phi)/(sqrt3 (3 - sin(phi))):
#     s1 = 2 + q = 9.4641016 (that of Mohr-Coulomb itself);
#   code 1: J K - p sin(phi) - c cos(phi) = 0, K(theta) = cos(theta) - sin(theta) sin(phi)/sqrt3
#     (theta = 30 degrees on the compression meridian in this form), rounded beyond thetaT as
#     A - B sin(3 theta) with the value and slope of K at thetaT: s1 = 8.9416054;
#   flow after the peak (stress constant: every strain plastic, n = dF/dsigma):
#     d(eps_r)/d(eps_a) = n3/n1, n1 = K/sqrt3 - s/3, n3 = -K/(2 sqrt3) - s/3 with K = 1,
#     s = a for code 4 (-1.5) and K = K(30), s = sin(phi) for code 1 (-1.4300016): the radial
#     over the axial displacement increment of the outer top node.
# Tolerances: the axial stress 1e-7 relative, the radial and hoop stress 6e-8 MPa (the listing's
# eight digits), the shears 1e-8 MPa, the flow ratio 5e-6 (increments of 5e-4 m of listed
# displacements of eight digits, up to 5e-10 m at 1e-2 m); the top forces of the reaction run
# 1e-8 relative.
fail=0
awk -v NNODE=16 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f "$PORVANE_TOOLS/argil_refs.awk" -f /dev/stdin atx_gri.dat atx_out.out <<'AWK'
END {
  if (LAST != 16 || NEL != 6 || NB != 41 || TB[NB] != 40) { print "expected 41 results blocks of 16 nodes and 6 elements, got " NB; exit 1 }
  triaxial_references()
  ea1 = ea3 = es = ef = 0
  for (b = 1; b <= NB; b++) {
    triaxial_stress_errors(b, 5e-4 * TB[b])
    # the flow of the steps that start at the peak
    for (m = 1; m <= 2; m++) {
      if (2 + E * 5e-4 * TB[b - 1] <= peak[m] || b < 2) continue
      node = 8 * m; nflow[m]++
      ef = max(ef, abs((UB[b, node, 1] - UB[b - 1, node, 1]) / (UB[b, node, 2] - UB[b - 1, node, 2]) - ratio[m]))
    }
  }
  printf "argillite_triaxial: axial stress at the end %.7f (code 4, reference %.7f) and %.7f MPa (code 1, reference %.7f); errors: axial %.2e (tol 1e-7 relative), radial and hoop %.2e (tol 6e-8 MPa), shear %.2e (tol 1e-8 MPa)\n", -S[1, 1, 2], peak[1], -S[4, 1, 2], peak[2], ea1, ea3, es
  printf "argillite_triaxial: flow after the peak over %d and %d steps, reference ratios %.7f and %.7f; error %.2e (tol 5e-6)\n", nflow[1], nflow[2], ratio[1], ratio[2], ef
  exit (ea1 <= 1e-7 && ea3 <= 6e-8 && es <= 1e-8 && nflow[1] >= 20 && nflow[2] >= 20 && ef <= 5e-6) ? 0 : 1
}
function max(a, b) { return a > b ? a : b }
AWK
[ $? = 0 ] || fail=1

# The force on the top of each sample at the end: the nodal reactions of the element terms
# (fort.76) of its two top nodes, in the run with the reaction tables, equal minus the axial
# stress times the area pi 1^2 (the measure of an axisymmetric face carries 2 pi r).
(cd reactions && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) ||
  { echo "argillite_triaxial: the run with the reaction tables stopped"; exit 1; }
awk -v NDIM=2 -f "$PORVANE_TOOLS/mech_reactions.awk" -f "$PORVANE_TOOLS/argil_refs.awk" -f /dev/stdin reactions/atx_cont_react.dat reactions/fort.76 <<'AWK'
END {
  if (NROWS != 16 || TR != 40) { print "no reaction block at the end"; exit 1 }
  triaxial_references()
  worst = 0
  for (m = 1; m <= 2; m++) {
    f = RN[8 * m - 1, 2] + RN[8 * m, 2]
    worst = max(worst, abs(f + peak[m] * pi) / (peak[m] * pi))
    printf "argillite_triaxial: top force of sample %d %.10f MN, reference %.10f\n", m, f, -peak[m] * pi
  }
  printf "argillite_triaxial: max relative error of the top forces %.2e (tol 1e-8)\n", worst
  exit (worst <= 1e-8) ? 0 : 1
}
function max(a, b) { return a > b ? a : b }
AWK
[ $? = 0 ] || fail=1
exit $fail
