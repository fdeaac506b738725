# Plane-strain column 1 m wide and 5 m high (five quadrilaterals), rollers on both sides, base
# held, a vertical load of 1 MPa on the top (0.5 MN on each top node), E = 100 MPa, nu = 0.3.
# Reference: one-dimensional compression, E_oed = E (1 - nu) / ((1 + nu) (1 - 2 nu)):
# uy(y) = -y / E_oed, sxx = szz = nu / (1 - nu) syy, syy = -1 MPa at every point.
# Tolerances: 1e-6 of the top settlement on the displacements (the penalty of the supports,
# 1e10, leaves about 1e-10 m), 1e-7 MPa on the stresses.
fail=0
awk -v NNODE=12 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin oed_gri.dat oed_out.out <<'AWK'
END {
  if (LAST != 12 || NEL != 5) { print "no results block"; exit 1 }
  E = 100; nu = 0.3; eoed = E * (1 - nu) / ((1 + nu) * (1 - 2 * nu)); top = 5 / eoed
  eu = 0
  for (n = 1; n <= LAST; n++) {
    e = abs(U[n, 2] + X[n, 2] / eoed); if (e > eu) eu = e
    e = abs(U[n, 1]); if (e > eu) eu = e
  }
  es = 0
  for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
    e = abs(S[el, p, 2] + 1); if (e > es) es = e
    e = abs(S[el, p, 1] + nu / (1 - nu)); if (e > es) es = e
    e = abs(S[el, p, 3] + nu / (1 - nu)); if (e > es) es = e
    e = abs(S[el, p, 4]); if (e > es) es = e
  }
  printf "oedometer_elastic: top settlement %.7f m (reference %.7f); max displacement error %.2e m (tol %.1e); max stress error %.2e MPa (tol 1e-7)\n", -U[12, 2], top, eu, 1e-6 * top, es
  exit (eu <= 1e-6 * top && es <= 1e-7) ? 0 : 1
}
AWK
[ $? = 0 ] || fail=1

# The reactions, in the loading step: the same problem in reactions/ with the GiD results and
# the reaction tables after every step.  The supports carry the load: the base 1 MN upwards,
# each side nu/(1 - nu) x 1 MPa x 5 m = 2.142857 MN inwards, in the boundary forces of the
# supports (<root>_cont_react.dat) and in the nodal reactions of the element terms (fort.76),
# which at every node equal the boundary forces and loads of the node.  Tolerances: 1e-9 MN on
# the vertical totals, 5e-7 MN on the sides (the stress tolerance over the 5 m height), 1e-12 MN
# node by node.
(cd reactions && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) ||
  { echo "oedometer_elastic: the run with the reaction tables stopped"; exit 1; }
awk -v NDIM=2 -f "$PORVANE_TOOLS/mech_reactions.awk" -f /dev/stdin reactions/oed_cont_react.dat reactions/fort.76 <<'AWK'
END {
  if (NROWS != 12) { print "no reaction block"; exit 1 }
  nu = 0.3; side = nu / (1 - nu) * 5
  base_f = BF[1, 2] + BF[2, 2]; base_r = RN[1, 2] + RN[2, 2]; top_r = RN[11, 2] + RN[12, 2]
  left_f = left_r = right_f = right_r = 0
  for (n = 1; n <= 12; n += 2) { left_f += BF[n, 1]; left_r += RN[n, 1]; right_f += BF[n + 1, 1]; right_r += RN[n + 1, 1] }
  ev = abs(base_f - 1); ev = max(ev, abs(base_r - 1)); ev = max(ev, abs(top_r + 1))
  eh = abs(left_f - side); eh = max(eh, abs(left_r - side))
  eh = max(eh, abs(right_f + side)); eh = max(eh, abs(right_r + side))
  en = 0
  for (n = 1; n <= 12; n++) for (k = 1; k <= 2; k++) en = max(en, abs(RN[n, k] - BF[n, k]))
  printf "oedometer_elastic: base reaction %.10f MN (boundary forces %.10f, load 1), side reactions %.8f / %.8f MN (reference %.8f); errors %.2e vertical (tol 1e-9), %.2e sides (tol 5e-7), max nodal difference %.2e (tol 1e-12)\n", base_r, base_f, left_r, -right_r, side, ev, eh, en
  exit (ev <= 1e-9 && eh <= 5e-7 && en <= 1e-12) ? 0 : 1
}
function max(a, b) { return a > b ? a : b }
AWK
[ $? = 0 ] || fail=1
exit $fail
