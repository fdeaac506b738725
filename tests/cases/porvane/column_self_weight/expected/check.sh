# A plane-strain column 10 m high and 1 m wide (ten quadrilaterals) under its own weight: solid
# density 2000 kg/m3 (no expansion or compressibility of the grains at 20 C), porosity 0,
# gravity 9.81 m/s2, lateral rollers, base held, E = 100 MPa, nu = 0.3.
# Reference: one-dimensional compression under gamma = rho g = 0.01962 MN/m3:
# uy(y) = -gamma/E_oed (H y - y^2/2) (top settlement gamma H^2/(2 E_oed) = 0.00728743 m) and
# s_yy = -gamma (H - y), whose mean over each element is its value at the element centre.
# Tolerances: 1e-6 of the top settlement at every node, 1e-6 MPa on the element means.
fail=0
awk -v NNODE=22 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin sw_gri.dat sw_out.out <<'AWK'
END {
  if (LAST != 22 || NEL != 10) { print "no results block"; exit 1 }
  E = 100; nu = 0.3; eoed = E * (1 - nu) / ((1 + nu) * (1 - 2 * nu)); g = 2000 * 9.81e-6; H = 10
  top = g * H * H / (2 * eoed)
  eu = 0
  for (n = 1; n <= LAST; n++) {
    y = X[n, 2]; e = abs(U[n, 2] + g / eoed * (H * y - y * y / 2)); if (e > eu) eu = e
    e = abs(U[n, 1]); if (e > eu) eu = e
  }
  es = 0
  for (el = 1; el <= NEL; el++) {
    m = 0; for (p = 1; p <= NPT[el]; p++) m += S[el, p, 2] / NPT[el]
    e = abs(m + g * (H - (el - 0.5))); if (e > es) es = e
  }
  printf "column_self_weight: top settlement %.8f m (reference %.8f); max displacement error %.2e m (tol %.1e), max stress error %.2e MPa (tol 1e-6)\n", -U[22, 2], top, eu, 1e-6 * top, es
  exit (eu <= 1e-6 * top && es <= 1e-6) ? 0 : 1
}
AWK
[ $? = 0 ] || fail=1

# The reactions: the same problem in reactions/ with the GiD results and the reaction tables
# after every step.  The base carries the weight of the column, gamma H = 0.1962 MN, and each
# side nu/(1 - nu) gamma H^2 / 2 = 0.4204286 MN (the horizontal stress of each element is its
# exact mean), in the boundary forces of the supports (<root>_cont_react.dat) and in the nodal
# reactions of the element terms (fort.76), which at every node equal the boundary forces of
# the node.  Tolerances: 1e-9 MN on the totals, 1e-12 MN node by node.
(cd reactions && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) ||
  { echo "column_self_weight: the run with the reaction tables stopped"; exit 1; }
awk -v NDIM=2 -f "$PORVANE_TOOLS/mech_reactions.awk" -f /dev/stdin reactions/sw_cont_react.dat reactions/fort.76 <<'AWK'
END {
  if (NROWS != 22) { print "no reaction block"; exit 1 }
  nu = 0.3; g = 2000 * 9.81e-6; H = 10; weight = g * H; side = nu / (1 - nu) * g * H * H / 2
  base_f = BF[1, 2] + BF[2, 2]; base_r = RN[1, 2] + RN[2, 2]
  left_f = left_r = right_f = right_r = 0
  for (n = 1; n <= 22; n += 2) { left_f += BF[n, 1]; left_r += RN[n, 1]; right_f += BF[n + 1, 1]; right_r += RN[n + 1, 1] }
  e = abs(base_f - weight); e = max(e, abs(base_r - weight))
  e = max(e, abs(left_f - side)); e = max(e, abs(left_r - side))
  e = max(e, abs(right_f + side)); e = max(e, abs(right_r + side))
  en = 0
  for (n = 1; n <= 22; n++) for (k = 1; k <= 2; k++) en = max(en, abs(RN[n, k] - BF[n, k]))
  printf "column_self_weight: base reaction %.10f MN (boundary forces %.10f, weight %.10f), side reactions %.8f / %.8f MN (reference %.8f); max total error %.2e (tol 1e-9), max nodal difference %.2e (tol 1e-12)\n", base_r, base_f, weight, left_r, -right_r, side, e, en
  exit (e <= 1e-9 && en <= 1e-12) ? 0 : 1
}
function max(a, b) { return a > b ? a : b }
AWK
[ $? = 0 ] || fail=1
exit $fail
