#!/bin/sh
# Compares the last results block of plate_out.out with the steady temperature of the plate.
#
# The unit square 0 <= x, y <= 1 has its bottom edge y = 0 at T1 = 100 C and its three other
# edges at T0 = 20 C.  With a constant conductivity the steady temperature is the series
#     T(x, y) = T0 + (T1 - T0) sum_{n odd} 4/(n pi) sin(n pi x) sinh(n pi (1 - y)) / sinh(n pi),
# and at the centre exactly T0 + (T1 - T0)/4 = 40 C, the mean of the four edge temperatures.
# Node 21 j + i + 1 lies at x = 0.05 i, y = 0.05 j.  The nodes next to the two hot corners,
# where the edge temperature jumps from 100 to 20 C, carry the largest error of the mesh; the
# comparison is made at the inner nodes with y >= 0.25.  Exit status 0 when the centre is
# 40 C within 1e-5 C and those nodes agree with the series within 0.2 C (the error of a mesh
# of 0.05 m: it falls to a quarter when the mesh is halved).
awk -v tolc=1e-5 -v tol=0.2 '
function sinh_ratio(a, y) { return (exp(-a * y) - exp(-a * (2 - y))) / (1 - exp(-2 * a)) }
function series(x, y,   n, a, s) {
  s = 0
  for (n = 1; n <= 2001; n += 2) { a = n * 3.14159265358979; s += 4 / a * sin(a * x) * sinh_ratio(a, y) }
  return 20 + 80 * s
}
function abs(v) { return v < 0 ? -v : v }
/RESULTS AT TIME:/ { time = $4; reading = 1; split("", t); next }
/Phase flux|Other elementwise/ { reading = 0; next }
reading && $1 ~ /^[0-9]+$/ { t[$1] = $2 + 0 }
END {
  printf "time %g days\n node     x     y   T computed   T analytic  difference (C)\n", time
  split("116 221 326 216", show, " ")
  for (k = 1; k <= 4; k++) {
    n = show[k]; i = (n - 1) % 21; j = int((n - 1) / 21)
    printf "%5d %5.2f %5.2f %12.6f %12.6f %12.2e\n", n, 0.05 * i, 0.05 * j, t[n], series(0.05 * i, 0.05 * j), t[n] - series(0.05 * i, 0.05 * j)
  }
  for (n in t) {
    i = (n - 1) % 21; j = int((n - 1) / 21)
    if (i > 0 && i < 20 && j >= 5 && j < 20) {
      d = abs(t[n] - series(0.05 * i, 0.05 * j))
      if (d > worst) { worst = d; at = n }
    }
  }
  centre = abs(t[221] - 40)
  printf "centre (node 221): %.2e C from 40 C (tolerance %g)\n", centre, tolc
  printf "largest difference at the inner nodes with y >= 0.25: %.2e C at node %d (tolerance %g)\n", worst, at, tol
  exit (221 in t && centre <= tolc && worst <= tol) ? 0 : 1
}' plate_out.out
