# Patch test of a linear displacement field u = G x (after mech_listing.awk): every node of the
# last results block against G x, every stress point against D eps (isotropic elasticity E, NU;
# plane strain in 2-D).  Variables: NDIM; G the gradient by rows ("g11 g12 g21 g22" in 2-D,
# nine values in 3-D); AXI = 1 for an axisymmetric field u_r = g11 r, u_z = g22 z (x the
# radius, hoop strain g11); NAME of the case.  Tolerance 1e-6 of the largest displacement
# and of the largest stress component.
END {
  if (LAST == 0 || NEL == 0) { print NAME ": no results block"; exit 1 }
  ng = split(G, g, " ")
  for (r = 1; r <= NDIM; r++) for (c = 1; c <= NDIM; c++) grad[r, c] = g[(r - 1) * NDIM + c]
  for (k = 1; k <= 6; k++) eps[k] = 0
  if (NDIM == 2) {
    eps[1] = grad[1, 1]; eps[2] = grad[2, 2]; eps[4] = grad[1, 2] + grad[2, 1]
    if (AXI) eps[3] = grad[1, 1]
  } else {
    eps[1] = grad[1, 1]; eps[2] = grad[2, 2]; eps[3] = grad[3, 3]
    eps[4] = grad[1, 2] + grad[2, 1]; eps[5] = grad[2, 3] + grad[3, 2]; eps[6] = grad[3, 1] + grad[1, 3]
  }
  lam = E * NU / ((1 + NU) * (1 - 2 * NU)); mu = E / (2 * (1 + NU))
  tr = eps[1] + eps[2] + eps[3]; smax = 0
  for (k = 1; k <= 3; k++) { sig[k] = lam * tr + 2 * mu * eps[k]; if (abs(sig[k]) > smax) smax = abs(sig[k]) }
  for (k = 4; k <= 6; k++) { sig[k] = mu * eps[k]; if (abs(sig[k]) > smax) smax = abs(sig[k]) }
  eu = 0; umax = 0
  for (n = 1; n <= LAST; n++) for (r = 1; r <= NDIM; r++) {
    u = 0; for (c = 1; c <= NDIM; c++) u += grad[r, c] * X[n, c]
    if (abs(u) > umax) umax = abs(u)
    e = abs(U[n, r] - u); if (e > eu) { eu = e; nu_ = n }
  }
  es = 0
  for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) for (k = 1; k <= 6; k++) {
    e = abs(S[el, p, k] - sig[k]); if (e > es) { es = e; ew = el }
  }
  printf "%s: %d nodes, %d elements; max displacement error %.2e m (node %d, tol %.1e), max stress error %.2e MPa (element %d, tol %.1e)\n", NAME, LAST, NEL, eu, nu_, 1e-6 * umax, es, ew, 1e-6 * smax
  exit (eu <= 1e-6 * umax && es <= 1e-6 * smax) ? 0 : 1
}
