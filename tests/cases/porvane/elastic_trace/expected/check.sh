# A sample 1 m x 1 m in plane strain (three quadrilaterals) pulled along x to 0.2 MPa in a
# first step and to 0.4 MPa in a second; elasticity variant 22: E = 100 MPa while the strain
# xx at the start of the step is at most 1e-3, 50 MPa beyond; nu = 0.3.
# Reference: a uniaxial stress sigma along x in plane strain, stepped with the modulus of the
# step's start: d eps_xx = d sigma (1 - nu^2)/E, d eps_yy = -nu (1 + nu) d sigma/E,
# sigma_zz = nu sigma; so eps_xx = 1.82e-3 after the first step (E = 100) and 5.46e-3 after
# the second (E = 50).  The trace (fort.42) holds one record (element, eps_xx at the start of
# the step, E) at every evaluation of the laws: the stress pass and the element terms of every
# Newton-Raphson iteration each evaluate the 4 points of the 3 elements in element order.
# Tolerances: displacements within 1e-9 relative, stresses within 1e-9 MPa; the trace: blocks
# of 12 records in element order, two per iteration (the iterations the listing counts), the
# strain of the records within 1e-9 of the start of their step and E by the rule.
awk -v NNODE=8 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin etr_gri.dat etr_out.out <<'AWK' || exit 1
END {
  if (LAST != 8 || NEL != 3 || NB != 3) { print "elastic_trace: expected 3 results blocks of 8 nodes and 3 elements, got " NB; exit 1 }
  nu = 0.3; f = 1 - nu * nu; g = nu * (1 + nu)
  exx[2] = 0.2 * f / 100; eyy[2] = -0.2 * g / 100; sig[2] = 0.2
  exx[3] = exx[2] + 0.2 * f / 50; eyy[3] = eyy[2] - 0.2 * g / 50; sig[3] = 0.4
  eu = 0; es = 0
  for (b = 2; b <= 3; b++) {
    for (n = 1; n <= 8; n++) {
      e = abs(UB[b, n, 1] - exx[b] * X[n, 1]) / exx[b]; if (e > eu) eu = e
      e = abs(UB[b, n, 2] - eyy[b] * X[n, 2]) / abs(eyy[b]); if (e > eu) eu = e
    }
    for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) for (k = 1; k <= 6; k++) {
      e = abs(SB[b, el, p, k] - (k == 1 ? sig[b] : k == 3 ? nu * sig[b] : 0)); if (e > es) es = e
    }
  }
  printf "elastic_trace: eps_xx %.8e after the second step (reference %.8e); largest relative displacement error %.1e (tol 1e-9), stress error %.1e MPa (tol 1e-9)\n", UB[3, 8, 1], exx[3], eu, es
  exit (eu <= 1e-9 && es <= 1e-9) ? 0 : 1
}
AWK
iterations=$(awk '/Total number of N-R iterations \(ntiter\):/ { n = $NF } END { print n + 0 }' etr_gen.out)
awk -v ITER="$iterations" '
function abs(x) { return x < 0 ? -x : x }
{ n++; el[n] = $1 + 0; eps[n] = $2 + 0; E[n] = $3 + 0 }
END {
  bad = 0
  if (ITER < 2 || n != 24 * ITER) { printf "elastic_trace: %d trace records, expected 2 x 12 for each of the %d iterations\n", n, ITER; exit 1 }
  for (k = 1; k <= n; k++) {
    if (el[k] != int(((k - 1) % 12) / 4) + 1) { printf "elastic_trace: record %d of element %d out of element order\n", k, el[k]; exit 1 }
    # the first half of the records belong to the iterations of the first step
    ref = k <= n / 2 ? 0 : 0.2 * (1 - 0.09) / 100
    if (abs(eps[k] - ref) > 1e-9 * (ref + 1e-3)) bad++
    if (E[k] != (eps[k] > 1e-3 ? 50 : 100)) bad++
  }
  printf "elastic_trace: %d trace records, 24 for each of the %d iterations, in element order; %d with a strain or modulus off\n", n, ITER, bad
  exit bad == 0 ? 0 : 1
}' fort.42
