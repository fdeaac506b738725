# A plane-strain column 10 m high and 1 m wide (ten quadrilaterals) under its own weight: solid
# density 2000 kg/m3 (no expansion or compressibility of the grains at 20 C), porosity 0,
# gravity 9.81 m/s2, lateral rollers, base held, E = 100 MPa, nu = 0.3.
# Reference: one-dimensional compression under gamma = rho g = 0.01962 MN/m3:
# uy(y) = -gamma/E_oed (H y - y^2/2) (top settlement gamma H^2/(2 E_oed) = 0.00728743 m) and
# s_yy = -gamma (H - y), whose mean over each element is its value at the element centre.
# Tolerances: 1e-6 of the top settlement at every node, 1e-6 MPa on the element means.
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
