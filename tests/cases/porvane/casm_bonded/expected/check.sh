# Undrained triaxial compression of a structured clay with the CASM model, bonded variant
# (ICL 90: nu 0.3, kappa 0.02, lambda 0.2, r 2, n 2, M 1.2, phi 30 degrees, e0 1, p0* 1 MPa;
# ICL 91: H 2, x0 0, weights 1 (volumetric) and 20 (deviatoric), kt 0.1, no deviatoric
# hardening, Rowe's potential), from the isotropic stress (1 + b) p0* = 3 MPa, the volume held,
# to an axial strain of 50 % in 90 steps (30 to 2 %, 30 to 10 %, 30 to 50 %); axisymmetric
# sample of three quadrilaterals in a row.
# Reference: the bonds break (b = H exp(-(x - x0)), x growing by 20 times the deviatoric
# plastic strain) and the sample ends at the critical state of the unstructured soil with no
# volume change, kappa ln(p/p_i) = -(lambda - kappa) ln(p0*/p0*_i):
#     p / p0*_i = (1 + b_i)^(kappa/lambda) r^(-(lambda - kappa)/lambda) = 0.598116,
# q/p = M, p0* = r p.
# Tolerances (README.md): p, q/p and p0*/(r p) relative 5e-3 (each step holds the hardening
# modulus of its start: the run leaves 2.8e-3), the bonding (history value 8) below 1e-3,
# |F1| (value 12) 1e-6, the F1 flag (value 16) 1, the Lode angle -pi/6 within 1e-6 rad,
# shear stresses 1e-8 MPa.
awk -v NNODE=8 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f "$PORVANE_TOOLS/casm_points.awk" \
    -f /dev/stdin cbd_gri.dat cbd_out.out <<'AWK'
END {
  if (LAST != 8 || NEL != 3 || TIME != 1) { print "casm_bonded: no results block at the end of the run"; exit 1 }
  pi = atan2(0, -1); M = 1.2; pf = 3 ^ 0.1 * 2 ^ -0.9
  for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
    point_invariants(el, p, 0)
    worst("p", abs(P / pf - 1)); worst("eta", abs(ETA / M - 1)); worst("p0", abs(HV[el, p, 2] / (2 * P) - 1))
    worst("b", HV[el, p, 8]); worst("f1", abs(HV[el, p, 12])); worst("flag", abs(HV[el, p, 16] - 1))
    worst("lode", abs(THETA + pi / 6)); worst("shear", abs(S[el, p, 4]))
  }
  printf "casm_bonded: p %.6f MPa (reference %.6f), q/p %.6f (%.1f); relative errors p %.1e, q/p %.1e, p0*/(r p) %.1e (tol 5e-3); bonding %.1e (below 1e-3), |F1| %.1e (tol 1e-6), F1 flag off 1 by %g, Lode %.1e rad (tol 1e-6), shear %.1e MPa (tol 1e-8)\n", P, pf, ETA, M, WORST["p"], WORST["eta"], WORST["p0"], WORST["b"], WORST["f1"], WORST["flag"], WORST["lode"], WORST["shear"]
  exit (WORST["p"] <= 5e-3 && WORST["eta"] <= 5e-3 && WORST["p0"] <= 5e-3 && WORST["b"] < 1e-3 &&
        WORST["f1"] <= 1e-6 && WORST["flag"] == 0 && WORST["lode"] <= 1e-6 && WORST["shear"] <= 1e-8) ? 0 : 1
}
AWK
