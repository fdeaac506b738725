# The complex AB = A + B (K = 0.01, an ideal water) is at equilibrium at every node at the end
# of the run, AB = A B / K to the speciation's tolerance (a last Newton correction of at most
# 1e-3 leaves about half its square: 1e-6 allowed), at node 3 too, where the tracer T, which
# takes part in no reaction, undershot below 0 (the check that the case reaches what it is
# for).  And the diamond keeps its moles: nodes 2 and 3 belong to both triangles of equal
# area, 1 and 4 to one, so the sums c1 + 2 c2 + 2 c3 + c4 of the component totals T, A + AB and
# B + AB stay at their start (T, its own unknown, to round-off: 1e-15 of the sum; A and B,
# through the speciation, to 1e-6).
set -u
[ -f dia_chem_save.dat ] || { echo "missing output file: dia_chem_save.dat"; exit 1; }
awk '
function off(a, b, tol) { d = a - b; if (d < 0) d = -d; return d > tol * (b < 0 ? -b : b) }
# A node record: the node, the three unknowns, then T, A, B and AB.
FNR > 1 && NF >= 8 {
  n = $1; t = $5; a = $6; b = $7; ab = $8
  w = (n == 2 || n == 3) ? 2 : (n == 1 || n == 4) ? 1 : 0
  st += w * t; sa += w * (a + ab); sb += w * (b + ab)
  if (off(ab, a * b / 0.01, 1e-6)) { printf "node %d: AB %.17g, A B / K %.17g\n", n, ab, a * b / 0.01; bad = 1 }
  if (n == 3) t3 = t
}
END {
  # The start: node 2 of type 1 (T 1e-3, A 2e-3, B 1e-3, AB 2e-4), the others of type 2 (T
  # 1e-10, A and B 1e-3, AB 1e-4), each already at equilibrium.
  t0 = 2 * 1e-3 + 4 * 1e-10; a0 = 2 * 2.2e-3 + 4 * 1.1e-3; b0 = 2 * 1.2e-3 + 4 * 1.1e-3
  printf "T %.17g -> %.17g, A %.17g -> %.17g, B %.17g -> %.17g, T at node 3 %.3g\n", t0, st, a0, sa, b0, sb, t3
  if (!(t3 < 0)) { print "the tracer did not undershoot at node 3"; bad = 1 }
  if (off(st, t0, 1e-15)) { print "T not kept"; bad = 1 }
  if (off(sa, a0, 1e-6)) { print "A not kept"; bad = 1 }
  if (off(sb, b0, 1e-6)) { print "B not kept"; bad = 1 }
  exit bad
}' dia_chem_save.dat
