# argillite_oedometer with the damage-only rock: three unit squares in plane strain, each held
# horizontally at every node and vertically at its base, the top moved down 1e-4 m per step for
# ten steps, then held for ten steps; the bedding of square k turned by alpha = 0, pi/4, pi/2.
# ICL 70 variant 1: E 4000 MPa, nu 0.2, a_kappa 0.01 MPa, n = E/E' 2, nu' 0.3, G' 1000 MPa;
# the damage threshold kappa0 = 1e-3 MPa at the start (history variable 4 of the stress cards).
# Reference: under the vertical strain e alone the rock is elastic with its stiffness scaled by
# exp(-d): the stresses are exp(-d) (the closed form of argillite_oedometer for these constants)
# times e, and the energy release is Y = exp(-d) K e^2/2 with K = syy/e of the undamaged rock.
# Damage grows while Y reaches the threshold kappa = kappa0 + a_kappa d (variant 1, no suction,
# no viscosity): d = 0 while K e^2/2 <= kappa0, else the root of
#   exp(-d) K e^2/2 = kappa0 + a_kappa d
# (one root: the left side falls and the right side rises with d), independent of the steps.
# Over the hold e stays 1e-3: neither d nor the stresses change.
# Tolerances: the damage ends on the threshold within the local tolerance 1e-8 MPa (P1 of ICL
# 79 at 0), which the slope Y + a_kappa >= 0.01 MPa of the damage equation turns into 1e-6 of
# d: d (the listed end value of state 5) within 1e-6, kappa (state 2) within 1e-8 MPa and the
# stresses, scaled by exp(-d), within 1e-6 relative to the largest stress of the block.  Over
# the hold every stress equals its value at t = 10 s within 1e-10 MPa.
awk -v NNODE=12 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f "$PORVANE_TOOLS/argil_refs.awk" -f /dev/stdin adh_gri.dat adh_out.out <<'AWK'
END {
  if (LAST != 12 || NEL != 3 || NB != 21 || TB[NB] != 20) { print "expected 21 results blocks of 12 nodes and 3 elements, got " NB; exit 1 }
  k0 = 1e-3; ak = 0.01
  oedometer_references(4000, 0.2, 2, 0.3, 1000)
  worst = wd = wk = wh = 0; ndam = 0
  for (b = 1; b <= NB; b++) {
    e = 1e-4 * (TB[b] < 10 ? TB[b] : 10)
    for (el = 1; el <= NEL; el++) {
      y0 = oed[el, 2] * e * e / 2; dm = 0
      if (y0 > k0) for (it = 0; it < 50; it++) dm -= (exp(-dm) * y0 - k0 - ak * dm) / (-exp(-dm) * y0 - ak)
      if (dm > 0) ndam++
      dam[el] = dm
      scale = oed[el, 2] * e
      for (p = 1; p <= 4; p++) {
        for (k = 1; k <= 4; k++) {
          err = abs(-SB[b, el, p, k] - exp(-dm) * oed[el, k] * e)
          if (scale > 0) err /= scale
          if (err > worst) worst = err
        }
        wd = max(wd, abs(HVB[b, el, p, 5] - dm))
        wk = max(wk, abs(HVB[b, el, p, 2] - (k0 + ak * dm)))
        if (TB[b] > 10) for (k = 1; k <= 6; k++) wh = max(wh, abs(SB[b, el, p, k] - SB[11, el, p, k]))
      }
    }
  }
  printf "argillite_damage_hold: at e = 0.001 (t = 10 to 20 s), d %.7f / %.7f / %.7f (reference %.7f / %.7f / %.7f), syy %.7f / %.7f / %.7f MPa; max relative error of the stresses %.2e (tol 1e-6), errors of d %.2e (tol 1e-6) and kappa %.2e MPa (tol 1e-8); change of the stresses over the hold %.2e MPa (tol 1e-10); %d damaged element states\n", HV[1, 1, 5], HV[2, 1, 5], HV[3, 1, 5], dam[1], dam[2], dam[3], -S[1, 1, 2], -S[2, 1, 2], -S[3, 1, 2], worst, wd, wk, wh, ndam
  exit (worst <= 1e-6 && wd <= 1e-6 && wk <= 1e-8 && wh <= 1e-10 && TB[11] == 10 && ndam >= 3 * 12) ? 0 : 1
}
function max(a, b) { return a > b ? a : b }
AWK
