# Compares the tracer of a column run with its reference: awk -v lo=.. -v hi=.. -v tol=..
#   -v v=.. -f tracer_column.awk <case>/expected/reference.ref <root>_out.out
# lo, hi: the chemical unknown of the resident and of the inflowing water; the relative
# concentration of a node is (u - lo) / (hi - lo).  reference.ref: a comment line naming the
# times, then per node x and the relative concentration at each time.  In every results block
# of one of those times (the third column of the node rows is the chemical unknown):
#   1. every node within tol of the reference;
#   2. the tracer in the column, the integral of the relative concentration over x (the bars'
#      lumped nodal shares), equal to v t (all that entered; none has reached the outlet) to
#      a relative 1e-5, v the pore velocity.
FNR == NR && /^#/ { line = $0; sub(/.* at t = /, "", line); sub(/ s$/, "", line)
                    ntimes = split(line, times, /, /); next }
FNR == NR { nref++; X[nref] = $1 + 0; for (k = 1; k <= ntimes; k++) REF[nref, k] = $(k + 1); next }
/RESULTS AT TIME:/ {
  now = 0
  for (k = 1; k <= ntimes; k++) if (abs($4 - times[k]) <= 1e-6 * times[k]) now = k
  inblock = now > 0; n = 0; next
}
inblock && $1 == "node" { next }
inblock && $1 ~ /^[0-9]+$/ && NF >= 3 { n++; C[n] = ($3 - lo) / (hi - lo); next }
inblock {
  inblock = 0; seen[now] = 1
  if (n != nref) { printf "t = %s: %d node rows, %d reference values\n", times[now], n, nref; bad = 1; next }
  worst = 0; mass = 0
  for (i = 1; i <= n; i++) {
    e = abs(C[i] - REF[i, now]); if (e > worst) { worst = e; where = X[i] }
    w = (i == 1 ? X[2] - X[1] : i == n ? X[n] - X[n - 1] : X[i + 1] - X[i - 1]) / 2
    mass += w * C[i]
  }
  want = v * times[now]
  printf "t = %s s: largest |C - C_ref| %.5f at x = %s (tolerance %s); tracer in the column %.7f m, v t = %.7f m\n", times[now], worst, where, tol, mass, want
  if (worst > tol || abs(mass - want) > 1e-5 * want) bad = 1
}
END {
  for (k = 1; k <= ntimes; k++) if (!seen[k]) { printf "no results block at t = %s\n", times[k]; bad = 1 }
  exit bad
}
function abs(x) { return x < 0 ? -x : x }
