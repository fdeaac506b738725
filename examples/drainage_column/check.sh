#!/bin/sh
# Compares the last results block of drain_out.out with the hydrostatic state of the column.
#
# At rest the liquid pressure satisfies dPl/dx = -rho(Pl) g 1e-6 (MPa, x up), with the liquid
# density of the default law rho = 1002.6 exp(4.5e-4 (Pl - 0.1) - 3.4e-4 T), T = 20 C.  With
# Pl = 0.1 MPa at x = 0 this integrates to
#     Pl(x) = 0.1 - ln(1 + beta rho0 g 1e-6 x) / beta,   rho0 = rho(0.1 MPa, 20 C).
# The degree of saturation of a node follows from the van Genuchten curve of the column,
#     Sl = [1 + (s/P0)^(1/(1-lambda))]^(-lambda),   s = 0.1 - Pl,  P0 = 0.005 MPa, lambda = 0.5,
# and the listing's element saturation is the mean of those of its two nodes.
# Node n lies at x = (n - 1) 0.05 m.  Exit status 0 when the pressures agree within 1e-8 MPa
# and the saturations within 1e-6.
awk -v tolp=1e-8 -v tols=1e-6 '
function hydrostatic(x,   beta, rho0) {
  beta = 4.5e-4; rho0 = 1002.6 * exp(-3.4e-4 * 20)
  return 0.1 - log(1 + beta * rho0 * 9.81e-6 * x) / beta
}
function vg(s) { return s <= 0 ? 1 : (1 + (s / 0.005) ^ 2) ^ -0.5 }
function abs(v) { return v < 0 ? -v : v }
/RESULTS AT TIME:/ { time = $4; part = "nodes"; split("", pl); split("", sl); next }
/Phase flux/ { part = "flux"; next }
/Other elementwise/ { part = "sat"; next }
$1 ~ /^[0-9]+$/ { if (part == "nodes") pl[$1] = $2 + 0; else if (part == "sat") sl[$1] = $2 + 0 }
END {
  printf "time %g days\n node   x (m)    Pl computed  Pl hydrostatic  difference (MPa)\n", time
  for (n = 1; n in pl; n++) {
    x = (n - 1) * 0.05; d = pl[n] - hydrostatic(x)
    printf "%5d %7.2f %14.8f %14.8f %12.2e\n", n, x, pl[n], hydrostatic(x), d
    if (abs(d) > dp) dp = abs(d)
  }
  for (e = 1; e in sl; e++) {
    d = abs(sl[e] - 0.5 * (vg(0.1 - pl[e]) + vg(0.1 - pl[e + 1])))
    if (d > ds) ds = d
  }
  printf "largest pressure difference: %.2e MPa (tolerance %g)\n", dp, tolp
  printf "largest saturation difference from the retention curve: %.2e (tolerance %g)\n", ds, tols
  exit (n > 1 && dp <= tolp && ds <= tols) ? 0 : 1
}' drain_out.out
