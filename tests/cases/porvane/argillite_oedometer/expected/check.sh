# Three unit squares in plane strain (no shared node), each held horizontally at every node and
# vertically at its base, the top moved down 1e-4 m per step for ten steps; ARGILLITE elastic
# law (ICL 71 code 1): E 1000 MPa, nu 0.2, n = E/E' 2, nu' 0.25, G' 300 MPa; the bedding of
# square k turned by alpha = 0, pi/4, pi/2 (first orientation angle of its element data).
# Reference: the stiffnesses in the material axes, E' = E/n, Delta = 1 - nu - 2 n nu'^2,
#   D11 = E (1 - n nu'^2)/((1 + nu) Delta), D12 = E (nu + n nu'^2)/((1 + nu) Delta),
#   D13 = E nu'/Delta, D33 = E' (1 - nu)/Delta, G',
# turned by alpha (c = cos, s = sin) under the vertical strain e alone (compression positive):
#   syy = (c^4 D33 + s^4 D11 + 2 s^2 c^2 (D13 + 2 G')) e
#   sxx = (s^2 c^2 (D11 + D33 - 4 G') + (s^4 + c^4) D13) e
#   szz = (s^2 D12 + c^2 D13) e
#   sxy = s c (s^2 (D11 - D13 - 2 G') - c^2 (D33 - D13 - 2 G')) e
# The listing is tension positive: every stress with the opposite sign.
# Tolerances: 6e-8 relative to the largest stress of the block (the listing rounds to eight
# significant digits, up to 5e-8 of a value; the penalties of the supports leave 5e-10);
# the top forces of the reaction run 1e-8 relative to syy.
fail=0
awk -v NNODE=12 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f "$PORVANE_TOOLS/argil_refs.awk" -f /dev/stdin aoe_gri.dat aoe_out.out <<'AWK'
END {
  if (LAST != 12 || NEL != 3 || NB != 11 || TB[NB] != 10) { print "expected 11 results blocks of 12 nodes and 3 elements, got " NB; exit 1 }
  oedometer_references(1000, 0.2, 2, 0.25, 300)
  worst = 0
  for (b = 1; b <= NB; b++) {
    e = 1e-4 * TB[b]; scale = D11 * e
    for (el = 1; el <= NEL; el++) for (p = 1; p <= 4; p++) for (k = 1; k <= 4; k++) {
      err = abs(-SB[b, el, p, k] - oed[el, k] * e)
      if (scale > 0) err /= scale
      if (err > worst) worst = err
    }
  }
  printf "argillite_oedometer: at e = 0.001, syy %.7f / %.7f / %.7f MPa (reference %.7f / %.7f / %.7f), sxy at 45 degrees %.7f (reference %.7f); max relative error %.2e (tol 6e-8)\n", -S[1, 1, 2], -S[2, 1, 2], -S[3, 1, 2], oed[1, 2] / 1000, oed[2, 2] / 1000, oed[3, 2] / 1000, -S[2, 1, 4], oed[2, 4] / 1000, worst
  exit (worst <= 6e-8) ? 0 : 1
}
AWK
[ $? = 0 ] || fail=1

# The force on the top of each square at the end: the nodal reactions of the element terms
# (fort.76) of its two top nodes, in the run with the reaction tables, equal the stress of the
# square on the top face times its width, (sxy, syy) tension positive.
(cd reactions && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) ||
  { echo "argillite_oedometer: the run with the reaction tables stopped"; exit 1; }
awk -v NDIM=2 -f "$PORVANE_TOOLS/mech_reactions.awk" -f /dev/stdin reactions/aoe_cont_react.dat reactions/fort.76 <<'AWK'
END {
  if (NROWS != 12 || TR != 10) { print "no reaction block at the end"; exit 1 }
  # the reference of the listing check, at e = 0.001 (MPa)
  syy[1] = 0.727272727272727; syy[2] = 1.040530303030303; syy[3] = 1.325757575757576
  sxy[1] = 0; sxy[2] = 0.149621212121212; sxy[3] = 0
  worst = 0
  for (k = 1; k <= 3; k++) {
    fy = RN[4 * k - 1, 2] + RN[4 * k, 2]; fx = RN[4 * k - 1, 1] + RN[4 * k, 1]
    worst = max(worst, abs(fy + syy[k]) / syy[k]); worst = max(worst, abs(fx + sxy[k]) / syy[k])
    printf "argillite_oedometer: top force of square %d (%.10f, %.10f) MN, reference (%.10f, %.10f)\n", k, fx, fy, -sxy[k], -syy[k]
  }
  printf "argillite_oedometer: max relative error of the top forces %.2e (tol 1e-8)\n", worst
  exit (worst <= 1e-8) ? 0 : 1
}
function max(a, b) { return a > b ? a : b }
AWK
[ $? = 0 ] || fail=1
exit $fail
