# Isotropic compression at a constant suction of 0.5 MPa (gas pressure 0.5, liquid pressure 0)
# with the CASM model, unsaturated variant (ICL 90: nu 0.3, kappa 0.02, lambda 0.2, r 2, n 2,
# M 1.2, phi 30 degrees, e0 1, p0* 1 MPa; ICL 91: pc 0.1 MPa, rs 0.75, beta 1 /MPa, kappa_s
# 0.01, ks 0.2, net stress, ps0 0.05 MPa, flow rule 2 with q2 = 1); every node follows
# u = -(eps_v/3) x to eps_v = 10 % in 200 steps, from the net stress p0(s) on the
# loading-collapse curve.
# Reference: at constant suction the point stays on the curve and compresses with
# lambda(s) = lambda ((1 - rs) exp(-beta s) + rs), the void ratio following the strain,
# 1 + e = (1 + e0) exp(-eps_v):
#     p = p_i exp((1 + e0)(1 - exp(-eps_v))/lambda(s)),
#     p_i = p0(s) = pc (p0*/pc)^((lambda - kappa)/(lambda(s) - kappa)) = 1.326505 MPa,
#     p = 3.811393 MPa;
# p0(s) (history value 8) equal to p, s = 0.5 (value 4), ps = 0.05 + 0.2 s = 0.15 (value 10).
# Tolerances (README.md): p relative 3e-3 (each step holds the hardening modulus of its
# start: the run leaves 1.7e-3), the three normal net stresses equal within 1e-7 MPa (the
# listing's last digit), p0(s) relative 1e-6 of p, s and ps 1e-12, |F1| (value 12) 1e-6, the
# F1 flag (value 14) 1, shear stresses 1e-8 MPa.
awk -v NNODE=8 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f "$PORVANE_TOOLS/casm_points.awk" \
    -f /dev/stdin csu_gri.dat csu_out.out <<'AWK'
END {
  if (LAST != 8 || NEL != 3 || TIME != 1) { print "casm_suction: no results block at the end of the run"; exit 1 }
  s = 0.5; lam = 0.2; kap = 0.02; lams = lam * (0.25 * exp(-s) + 0.75)
  pi0 = 0.1 * 10 ^ ((lam - kap) / (lams - kap))
  pf = pi0 * exp(2 * (1 - exp(-0.1)) / lams)
  for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
    point_invariants(el, p, s)
    worst("p", abs(P / pf - 1))
    for (k = 1; k <= 3; k++) worst("iso", abs(-S[el, p, k] - s - P))
    worst("p0s", abs(HV[el, p, 8] / P - 1)); worst("s", abs(HV[el, p, 4] - s)); worst("s", abs(HV[el, p, 10] - 0.15))
    worst("f1", abs(HV[el, p, 12])); worst("flag", abs(HV[el, p, 14] - 1))
    for (k = 4; k <= 6; k++) worst("shear", abs(S[el, p, k]))
  }
  printf "casm_suction: net mean stress %.6f MPa (reference %.6f, start %.6f); relative error %.1e (tol 3e-3); normal stresses apart by %.1e MPa (tol 1e-7), p0(s)/p %.1e (tol 1e-6), s and ps %.1e (tol 1e-12), |F1| %.1e (tol 1e-6), F1 flag off 1 by %g, shear %.1e MPa (tol 1e-8)\n", P, pf, pi0, WORST["p"], WORST["iso"], WORST["p0s"], WORST["s"], WORST["f1"], WORST["flag"], WORST["shear"]
  exit (WORST["p"] <= 3e-3 && WORST["iso"] <= 1e-7 && WORST["p0s"] <= 1e-6 && WORST["s"] <= 1e-12 &&
        WORST["f1"] <= 1e-6 && WORST["flag"] == 0 && WORST["shear"] <= 1e-8) ? 0 : 1
}
AWK
