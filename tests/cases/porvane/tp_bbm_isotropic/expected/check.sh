# Three unit cubes (type 3) whose nodes all follow u = -(eps_v/3) x (penalty 1e10), eps_v = 0.05
# over 40 steps, from the isotropic effective stress 0.1 MPa on the normal compression line, gas
# and liquid pressure 0.1 MPa, initial void ratio 1 (porosity 0.5).
# Reference: the normal compression line of the model with the void ratio following the strain,
# 1 + e = (1 + e0) exp(-eps_v) and de = -lambda d ln p:
#     p' = 0.1 exp((1 + e0)(1 - exp(-eps_v))/lambda), lambda = 0.2, e0 = 1: 0.1628576 MPa,
# total stress -(p' + 0.1) on the normal components, no shear, at every point.
# Tolerance on p': relative 3e-4 (see README.md); on the shears 1e-8 MPa.
awk -v NNODE=16 -v NDIM=3 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin tpi_gri.dat tpi_out.out <<'AWK'
END {
  if (LAST != 16 || NEL != 3) { print "no results block"; exit 1 }
  ref = 0.1 * exp(2 * (1 - exp(-0.05)) / 0.2)
  ep = 0; es = 0
  for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
    for (k = 1; k <= 3; k++) { e = abs(-S[el, p, k] - 0.1 - ref) / ref; if (e > ep) ep = e }
    for (k = 4; k <= 6; k++) { e = abs(S[el, p, k]); if (e > es) es = e }
  }
  printf "tp_bbm_isotropic: p' = %.7f MPa (reference %.7f); max relative error %.2e (tol 3e-4); max shear %.2e MPa (tol 1e-8)\n", -S[1, 1, 1] - 0.1, ref, ep, es
  exit (ep <= 3e-4 && es <= 1e-8) ? 0 : 1
}
AWK
