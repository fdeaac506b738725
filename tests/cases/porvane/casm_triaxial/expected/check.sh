# Triaxial compression of a normally consolidated clay with the CASM model, saturated variant
# (nu 0.3, kappa 0.02, lambda 0.2, r 2, n 2, M 1.2, phi 30 degrees, e0 1, p0 1 MPa), from the
# isotropic stress 1 MPa on the normal compression line; axisymmetric sample of three
# quadrilaterals, displacements only, no pore pressure.
# Drained (this folder): radial stress -1 MPa, axial strain 150 % (150 steps to 30 %, 50 to
# 150 %).  Reference: the critical state on q = 3 (p - 1): p = 3/(3 - M) = 5/3 MPa,
# q/p = M, p0 = r p; volumetric strain from the void ratio, which the run moves with the
# strain, 1 + e = (1 + e0) exp(-eps_v):
#     eps_v = -ln(1 - (kappa ln(p/p_i) + (lambda - kappa) ln(p0/p0_i))/(1 + e0)) = 0.120436.
# Undrained (undrained/, run here): the volume held, axial strain 20 % (50 steps to 2 %, 50
# to 20 %).
# Reference: the critical state at p/p_i = r^(-(lambda - kappa)/lambda) = 0.535887, q/p = M,
# p0 = r p, e = e0.
# Tolerances (README.md): p, q/p and p0/(r p) relative 2e-3 (the run leaves 3e-4 drained and
# 5e-4 undrained: each step holds the hardening modulus of its start), eps_v relative 1e-2
# (the run leaves 2.6e-3), radial and hoop stress of the drained run 1e-6 MPa (the iterations
# leave less than the last digit of the listing), |F1| 1e-6, the F1 flag 1, the Lode angle -pi/6
# within 1e-6 rad, shear stresses 1e-8 MPa.
fail=0
awk -v NNODE=8 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f "$PORVANE_TOOLS/casm_points.awk" \
    -f /dev/stdin ctx_gri.dat ctx_out.out <<'AWK'
END {
  if (LAST != 8 || NEL != 3 || TIME != 1) { print "casm_triaxial: no results block at the end of the drained run"; exit 1 }
  pi = atan2(0, -1); M = 1.2; pf = 3 / (3 - M)
  evref = -log(1 - (0.02 * log(pf) + 0.18 * log(2 * pf)) / 2)
  for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
    point_invariants(el, p, 0)
    worst("p", abs(P / pf - 1)); worst("eta", abs(ETA / M - 1)); worst("p0", abs(HV[el, p, 2] / (2 * P) - 1))
    worst("radial", abs(S[el, p, 1] + 1)); worst("radial", abs(S[el, p, 3] + 1))
    worst("f1", abs(HV[el, p, 4])); worst("flag", abs(HV[el, p, 8] - 1)); worst("lode", abs(THETA + pi / 6))
    worst("shear", abs(S[el, p, 4]))
  }
  ev = -(U[8, 2] + 2 * U[8, 1])
  printf "casm_triaxial drained: p %.6f MPa (reference %.6f), q/p %.6f (%.1f), eps_v %.6f (reference %.6f); relative errors p %.1e, q/p %.1e, p0/(r p) %.1e (tol 2e-3), eps_v %.1e (tol 1e-2); radial stress %.1e MPa (tol 1e-6), |F1| %.1e (tol 1e-6), F1 flag off 1 by %g, Lode %.1e rad (tol 1e-6), shear %.1e MPa (tol 1e-8)\n", P, pf, ETA, M, ev, evref, WORST["p"], WORST["eta"], WORST["p0"], abs(ev / evref - 1), WORST["radial"], WORST["f1"], WORST["flag"], WORST["lode"], WORST["shear"]
  exit (WORST["p"] <= 2e-3 && WORST["eta"] <= 2e-3 && WORST["p0"] <= 2e-3 && abs(ev / evref - 1) <= 1e-2 && WORST["radial"] <= 1e-6 &&
        WORST["f1"] <= 1e-6 && WORST["flag"] == 0 && WORST["lode"] <= 1e-6 && WORST["shear"] <= 1e-8) ? 0 : 1
}
AWK
[ $? = 0 ] || fail=1

(cd undrained && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) ||
  { echo "casm_triaxial: the undrained run stopped"; head -5 undrained/stderr.actual; exit 1; }
awk -v NNODE=8 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f "$PORVANE_TOOLS/casm_points.awk" \
    -f /dev/stdin undrained/ctx_gri.dat undrained/ctx_out.out <<'AWK'
END {
  if (LAST != 8 || NEL != 3 || TIME != 1) { print "casm_triaxial: no results block at the end of the undrained run"; exit 1 }
  pi = atan2(0, -1); M = 1.2; pf = 2 ^ -0.9
  for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
    point_invariants(el, p, 0)
    worst("p", abs(P / pf - 1)); worst("eta", abs(ETA / M - 1)); worst("p0", abs(HV[el, p, 2] / (2 * P) - 1))
    worst("e", abs(HV[el, p, 6] - 1))
    worst("f1", abs(HV[el, p, 4])); worst("flag", abs(HV[el, p, 8] - 1)); worst("lode", abs(THETA + pi / 6))
    worst("shear", abs(S[el, p, 4]))
  }
  printf "casm_triaxial undrained: p %.6f MPa (reference %.6f), q/p %.6f (%.1f); relative errors p %.1e, q/p %.1e, p0/(r p) %.1e (tol 2e-3); void ratio %.1e from 1 (tol 1e-9), |F1| %.1e (tol 1e-6), F1 flag off 1 by %g, Lode %.1e rad (tol 1e-6), shear %.1e MPa (tol 1e-8)\n", P, pf, ETA, M, WORST["p"], WORST["eta"], WORST["p0"], WORST["e"], WORST["f1"], WORST["flag"], WORST["lode"], WORST["shear"]
  exit (WORST["p"] <= 2e-3 && WORST["eta"] <= 2e-3 && WORST["p0"] <= 2e-3 && WORST["e"] <= 1e-9 &&
        WORST["f1"] <= 1e-6 && WORST["flag"] == 0 && WORST["lode"] <= 1e-6 && WORST["shear"] <= 1e-8) ? 0 : 1
}
AWK
[ $? = 0 ] || fail=1
exit $fail
