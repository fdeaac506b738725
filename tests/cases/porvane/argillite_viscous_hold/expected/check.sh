# argillite_triaxial (two axisymmetric samples, criterion codes 4 and 1, from the isotropic
# stress 2 MPa, the top moved down 5e-4 m per step for 40 steps of 1 s, rate independent), then
# a second interval of two steps of 1 s that holds the top, with the materials read anew with
# the overstress law (ICL 78 variant 1, eta = P2 = 10 MPa s, N = P7 = 0).
# Reference, compression positive, triaxial compression (the compression meridian):
#   loading: s1 = 2 + E ea (ea = 5e-4 t) up to the peak, s2 = s3 = 2 MPa;
#     code 4: J - a p - b c = 0, J = q/sqrt3, p = 2 + q/3, a = 6 sin(phi)/(sqrt3 (3 - sin(phi))),
#     b = 6 cos(phi)/(sqrt3 (3 - sin(phi))): s1 = 9.4641016;
#     code 1: J K - p sin(phi) - c cos(phi) = 0 with the rounded Lode function at 30 degrees,
#     K = A - B: s1 = 8.9416054 (argillite_triaxial);
#   hold: the axial strain stays at 0.02 and every point starts on its surface (F = 0 within
#     the local tolerance); the overstress law dlambda = (dt/eta) F (F/pref)^N gives no flow
#     at F <= 0, so the stresses and displacements do not change.
# Tolerances: the axial stress 1e-7 relative, the radial and hoop stress 6e-8 MPa (the
# listing's eight digits), the shears 1e-8 MPa; over the hold, the listed stresses and
# displacements equal those at the end of the loading within 1e-10 (MPa and m: the listed
# shear stresses of some 1e-9 MPa, which the global iteration leaves, move by some 1e-11).
awk -v NNODE=16 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f "$PORVANE_TOOLS/argil_refs.awk" -f /dev/stdin avh_gri.dat avh_out.out <<'AWK'
END {
  if (LAST != 16 || NEL != 6 || NB != 43 || TB[NB] != 42) { print "expected 43 results blocks of 16 nodes and 6 elements, got " NB; exit 1 }
  triaxial_references()
  ea1 = ea3 = es = eh = 0
  for (bl = 1; bl <= NB; bl++) {
    triaxial_stress_errors(bl, 5e-4 * (TB[bl] < 40 ? TB[bl] : 40))
    # the hold changes nothing
    if (TB[bl] <= 40) continue
    for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) for (k = 1; k <= 6; k++)
      eh = max(eh, abs(SB[bl, el, p, k] - SB[41, el, p, k]))
    for (n = 1; n <= 16; n++) for (k = 1; k <= 2; k++) eh = max(eh, abs(UB[bl, n, k] - UB[41, n, k]))
  }
  printf "argillite_viscous_hold: axial stress at the end of the hold %.7f (code 4, reference %.7f) and %.7f MPa (code 1, reference %.7f); errors: axial %.2e (tol 1e-7 relative), radial and hoop %.2e (tol 6e-8 MPa), shear %.2e (tol 1e-8 MPa); change over the hold %.2e (tol 1e-10)\n", -S[1, 1, 2], peak[1], -S[4, 1, 2], peak[2], ea1, ea3, es, eh
  exit (ea1 <= 1e-7 && ea3 <= 6e-8 && es <= 1e-8 && eh <= 1e-10 && TB[41] == 40) ? 0 : 1
}
function max(a, b) { return a > b ? a : b }
AWK
