# Wetting under a constant isotropic net stress of 0.4 MPa with BBM: a column of three
# axisymmetric quadrilaterals, gas pressure 0, the liquid pressure of every node raised from
# -0.2 MPa to 0 over 1e6 s in steps of at most 50000 s, e0 = 1, p0* = 0.280898 MPa (the point
# on the loading-collapse curve).
# Reference: p0* rises to 0.4 MPa at s = 0, a plastic collapse (lambda0 - kappa) ln(0.4/0.280898)
# = 0.063626 in void ratio against the elastic swelling kappa_s0 ln(0.3/0.1) = 0.005493: net
# collapse (e0 - e)/(1 + e0) = 0.029066.
# Check, every point: at the end the net collapse within 1 % of 0.029066 (the sub-increments of
# the model, integrated to a relative error of 1e-4, leave 0.23 %) and p0* within 1e-4 MPa of
# 0.4; after every step the net normal stresses (the listed total stress less the pore pressure
# max(Pg, Pl)) 0.4 MPa and the shears 0 within 1e-8 MPa.
awk -v NNODE=8 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin tpw_gri.dat tpw_out.out <<'AWK'
END {
  if (NB < 21 || TIME != 1e6 || LAST != 8 || NEL != 3) { print "expected results blocks of 8 nodes and 3 elements up to t = 1e6 s, got " NB " blocks up to " TIME; exit 1 }
  ref = 0.029066; ec = 0; ep = 0; es = 0
  for (b = 1; b <= NB; b++) {
    pl = 0; for (n = 1; n <= LAST; n++) pl += UB[b, n, 3] / LAST
    pore = pl > 0 ? pl : 0
    for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
      for (k = 1; k <= 3; k++) { d = abs(-SB[b, el, p, k] - pore - 0.4); if (d > es) es = d }
      for (k = 4; k <= 6; k++) { d = abs(SB[b, el, p, k]); if (d > es) es = d }
      if (b == NB) {
        d = abs((1 - HVB[b, el, p, 2]) / 2 - ref) / ref; if (d > ec) ec = d
        d = abs(HVB[b, el, p, 1] - 0.4); if (d > ep) ep = d
      }
    }
  }
  printf "tp_bbm_wetting_collapse: net collapse %.6f (reference %.6f, relative error %.2e, tol 1e-2); p0* %.6f MPa (error %.2e, tol 1e-4); largest change of the net stress %.2e MPa (tol 1e-8)\n", (1 - HV[1, 1, 2]) / 2, ref, ec, HV[1, 1, 1], ep, es
  exit (ec <= 0.01 && ep <= 1e-4 && es <= 1e-8) ? 0 : 1
}
AWK
