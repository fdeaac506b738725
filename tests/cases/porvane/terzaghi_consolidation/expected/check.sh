# Terzaghi consolidation of a saturated column H = 1 m (20 quadrilaterals 0.1 m wide), lateral
# rollers, base held and closed, top drained (held at 0.1 MPa), a load of 1 MPa on the top
# from t = 0.  E = 100 MPa, nu = 0.3, permeability 1e-14 m2, porosity 0.3, water viscosity
# 2.1e-12 exp(1808.5/293.15) MPa s and compressibility 4.5e-4 /MPa.
# Reference (Terzaghi 1943, with the storage of the water): m_v = 1/E_oed, S = phi beta,
# c_v = k/mu / (m_v + S), T_v = c_v t / H^2; initial excess pressure p0 = m_v/(m_v + S) times
# the load; degree of consolidation U = (s - s0)/(s_inf - s0) from the top settlement s
# (s0 = H m_v S/(m_v + S), s_inf = H m_v) against 1 - sum 2/M^2 exp(-M^2 T_v); excess pressure
# at the base against p0 sum 2/M (-1)^m exp(-M^2 T_v), M = pi (2m + 1)/2.
# Tolerance 0.01 on U and on the base pressure over p0 (1 % of the load) and 3 % of the series
# value: the 20 linear elements and 40 backward-Euler steps per interval give 2.5 % at T_v = 1
# on the base pressure, less elsewhere.
awk -v NNODE=42 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin tzg_gri.dat tzg_out.out <<'AWK'
function series_u(T,   m, M, s) { s = 0; for (m = 0; m < 200; m++) { M = 3.141592653589793 * (2 * m + 1) / 2; s += 2 / (M * M) * exp(-M * M * T) } return 1 - s }
function series_p(T,   m, M, s) { s = 0; for (m = 0; m < 200; m++) { M = 3.141592653589793 * (2 * m + 1) / 2; s += 2 / M * (m % 2 ? -1 : 1) * exp(-M * M * T) } return s }
END {
  if (NB != 7 || LAST != 42) { print "expected 7 results blocks of 42 nodes, got " NB; exit 1 }
  E = 100; nu = 0.3; eoed = E * (1 - nu) / ((1 + nu) * (1 - 2 * nu)); mv = 1 / eoed
  st = 0.3 * 4.5e-4; mu = 2.1e-12 * exp(1808.5 / 293.15); cv = 1e-14 / mu / (mv + st)
  p0 = mv / (mv + st); s0 = mv * st / (mv + st); sinf = mv
  fail = 0
  for (b = 3; b <= NB; b++) {
    T = TB[b] * cv
    u = (-UB[b, 42, 2] - s0) / (sinf - s0); p = (UB[b, 1, 3] - 0.1) / p0
    ur = series_u(T); pr = series_p(T)
    printf "terzaghi_consolidation: T_v %.3f  U %.4f (series %.4f)  base p/p0 %.4f (series %.4f)\n", T, u, ur, p, pr
    if (abs(u - ur) > 0.01 || abs(p - pr) > 0.01) fail = 1
    if (abs(u - ur) > 0.03 * ur || abs(p - pr) > 0.03 * pr) fail = 1
  }
  exit fail
}
AWK
