# Terzaghi consolidation with VUNT (linear elastic inside its yield surface): column H = 10 m of
# 20 quadrilaterals, lateral rollers, base held and closed, top drained at 0; K = 1/kappa =
# 100 MPa, G = 3 (1 - 2 nu) K/(2 (1 + nu)) = 46.1538 MPa, E_oed = K + 4 G/3 = 161.538 MPa;
# water and grains incompressible, permeability 1e-12 m2, water viscosity
# 2.1e-12 exp(1808.5/293.15) MPa s; a load of u0 = 0.1 MPa more on the top from t = 0.
# Reference (Terzaghi 1943): c_v = k E_oed/mu, T_v = c_v t/H^2, excess pressure
# u(z, t) = sum over m of (2 u0/M) sin(M z/H) exp(-M^2 T_v), M = pi (2m + 1)/2, z from the top;
# settlement u0 H/E_oed (1 - sum 2/M^2 exp(-M^2 T_v)), u0 H/E_oed = 6.190 mm.
# Check: at T_v = 0.05, 0.2 and 0.5 the liquid pressure of every node within 1 % of u0 of the
# series (the 20 linear elements and the backward-Euler steps, 25, 20 and 20 in the intervals,
# leave 0.65 %) and the settlement within 1 % of the series (0.5 % left); at T_v = 4 (10 more
# steps) the settlement within 0.5 % of
# u0 H/E_oed; history variable 3 is +1 at every point of every block (no point yields).
awk -v NNODE=42 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin tpt_gri.dat tpt_out.out <<'AWK'
function series_p(z, T,   m, M, s) { s = 0; for (m = 0; m < 200; m++) { M = 3.141592653589793 * (2 * m + 1) / 2; s += 2 / M * sin(M * z / 10) * exp(-M * M * T) } return 0.1 * s }
function series_s(T,   m, M, s) { s = 0; for (m = 0; m < 200; m++) { M = 3.141592653589793 * (2 * m + 1) / 2; s += 2 / (M * M) * exp(-M * M * T) } return sinf * (1 - s) }
END {
  if (NB != 6 || LAST != 42 || NEL != 20) { print "expected 6 results blocks of 42 nodes and 20 elements, got " NB; exit 1 }
  K = 100; G = 3 * (1 - 2 * 0.3) * K / (2 * 1.3); eoed = K + 4 * G / 3
  cv = 1e-12 * eoed / (2.1e-12 * exp(1808.5 / 293.15)); sinf = 0.1 * 10 / eoed
  fail = 0; elastic = 0
  for (b = 1; b <= NB; b++) for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) if (HVB[b, el, p, 3] != 1) elastic++
  for (b = 3; b <= NB; b++) {
    T = TB[b] * cv / 100; ep = 0
    for (n = 1; n <= LAST; n++) { d = abs(UB[b, n, 3] - series_p(10 - X[n, 2], T)); if (d > ep) ep = d }
    s = -UB[b, LAST, 2]
    if (b < NB) {
      printf "tp_vunt_terzaghi: T_v %.3f  largest pressure error %.2e MPa (tol 1e-3)  settlement %.4f mm (series %.4f mm)\n", T, ep, 1000 * s, 1000 * series_s(T)
      if (ep > 1e-3 || abs(s - series_s(T)) > 0.01 * series_s(T)) fail = 1
    } else {
      printf "tp_vunt_terzaghi: T_v %.3f  final settlement %.4f mm (u0 H/E_oed %.4f mm, tol 0.5 %%)\n", T, 1000 * s, 1000 * sinf
      if (abs(s - sinf) > 0.005 * sinf) fail = 1
    }
  }
  printf "tp_vunt_terzaghi: points that left the elastic domain %d\n", elastic
  exit (fail == 0 && elastic == 0) ? 0 : 1
}
AWK
