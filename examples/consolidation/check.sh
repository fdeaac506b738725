# Compares every results block of clay_out.out after the loading step with Terzaghi's series:
# settlement of the top (node 42) and excess pore pressure at the base (node 1).
# Tolerance: 2 % of the final settlement and 0.002 MPa (2 % of the load).
awk '
function series_u(T,   m, M, s) { s = 0; for (m = 0; m < 300; m++) { M = 3.141592653589793 * (2 * m + 1) / 2; s += 2 / (M * M) * exp(-M * M * T) } return 1 - s }
function series_p(T,   m, M, s) { s = 0; for (m = 0; m < 300; m++) { M = 3.141592653589793 * (2 * m + 1) / 2; s += 2 / M * (m % 2 ? -1 : 1) * exp(-M * M * T) } return s }
function abs(x) { return x < 0 ? -x : x }
/RESULTS AT TIME:/ { nb++; t[nb] = $4 * 86400; node = 1; next }
/ Stress state/ { node = 0 }
node && $1 == 1 { pb[nb] = $4 - 0.1 }
node && $1 == 42 { s[nb] = -$3 }
END {
  E = 20; nu = 0.3; H = 5; q = 0.1
  eoed = E * (1 - nu) / ((1 + nu) * (1 - 2 * nu)); mv = 1 / eoed; st = 0.4 * 4.5e-4
  cv = 1e-16 / (2.1e-12 * exp(1808.5 / 293.15)) / (mv + st)
  p0 = q * mv / (mv + st); s0 = H * q * mv * st / (mv + st); sinf = H * q * mv
  if (nb < 3) { print "consolidation: no results"; exit 1 }
  es = 0; ep = 0
  for (b = 3; b <= nb; b++) {
    T = cv * t[b] / (H * H)
    e = abs(s[b] - (s0 + (sinf - s0) * series_u(T))); if (e > es) es = e
    e = abs(pb[b] - p0 * series_p(T)); if (e > ep) ep = e
  }
  printf "consolidation: final settlement %.2f mm (series %.2f mm); largest differences %.3f mm, %.5f MPa\n", 1000 * s[nb], 1000 * (s0 + (sinf - s0) * series_u(cv * t[nb] / (H * H))), 1000 * es, ep
  exit (es <= 0.02 * sinf && ep <= 0.002) ? 0 : 1
}' clay_out.out
