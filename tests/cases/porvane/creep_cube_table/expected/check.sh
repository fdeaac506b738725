# A cube of 1 m (three hexahedra) on rollers on x = 0, y = 0, z = 0 under a pressure of 2 MPa
# on z = 1, loaded in a first step of 1e-3 s and held for ten steps of 1000 s: a uniaxial
# stress sigma = -2 MPa along z, once for each law of the table (the first here, the others in
# the subfolders of their names).  Beside each creep law the elasticity E = 1000 MPa,
# nu = 0.3.  Reference, for each row, the strains of a constant uniaxial stress:
#   elastic6  cross-anisotropic elasticity, axis along y (alpha = beta = pi/2): z lies in the
#             plane of isotropy, eps_zz = s/E1, eps_xx = -nu1 s/E1, eps_yy = -nu2 s/E2;
#   creep11   Kelvin element (spring EK, nuK; dashpots etaK, etaG), advanced explicitly: its
#             volumetric and deviatoric parts s/(9 KK) fv(n) and s/(3 GK) fd(n) along z,
#             s/(9 KK) fv(n) - s/(6 GK) fd(n) across, f(n) = 1 - (1 - K dt/eta)^n;
#   creep13   cross-anisotropic dashpot, axis along x (beta = pi/2): the rates s/eta1 along z,
#             -nu1 s/eta1 along y, -nu2 s/eta2 along x, times t;
#   creep14   cross-anisotropic Kelvin element, axis along z, its dashpot the spring times
#             tau = 1e4 s: (1 - (1 - dt/tau)^n) times the spring's strains s/E2 along z and
#             -nu2 s/E2 across;
#   creep15   cross-anisotropic Burgers body, axis along y, nu1 = nu2 = 0.049 in three
#             dimensions: the Maxwell dashpot's rates times t and the Kelvin element of
#             creep14's form with the axis along y;
#   creep16   Burgers body whose Kelvin modulus follows q = |s|: EK = max(Emin, a (d +
#             exp(c + b q/qref))) = 100 (1 + e) MPa, nuK = 0.49; the Maxwell dashpot
#             s t (1/(9 muK) + 1/(3 muG)) along z, s t (1/(9 muK) - 1/(6 muG)) across, and
#             the Kelvin element of creep11's form;
#   salt3     the power law of rock salt (ICL 3, first form) of a dense salt (porosity at the
#             reference, e = 0: no volumetric creep): the axial rate -A |s|^n, the lateral
#             rates half of it, opposite, with A = P1 = 1e-8 (Q = 0) and n = 3, times t;
# plus the elastic strains s/E along z and -nu s/E across for the creep rows.  n counts the
# steps after the loading step; t includes it.
# Tolerances: the displacements of every node within 1e-6 of the largest strain of the row
# (the loading step's 1e-3 s adds below 1e-7 of the Kelvin strain; the runs leave a few
# 1e-9), in every results block after the loading step; the stresses of every point within
# 1e-9 MPa of (0, 0, -2, 0, 0, 0).
fail=0
check() {
  awk -v NNODE=16 -v NDIM=3 -v ROW="$2" -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin "$1/cct_gri.dat" "$1/cct_out.out" <<'AWK' || fail=1
function kelvin(K, eta, n) { return 1 - (1 - K * dt / eta) ^ n }
# Strains of a uniaxial stress s along z of a cross-anisotropic element with its axis along
# AX ("x", "y" or "z"), moduli (or viscosities) e1, e2 and ratios n1, n2, into R[1..3].
function xaniso(s, e1, e2, n1, n2, AX) {
  if (AX == "z") { R[3] = s / e2; R[1] = R[2] = -n2 * s / e2; return }
  R[3] = s / e1
  if (AX == "x") { R[1] = -n2 * s / e2; R[2] = -n1 * s / e1 } else { R[2] = -n2 * s / e2; R[1] = -n1 * s / e1 }
}
END {
  if (LAST != 16 || NEL != 3 || NB != 5) { print "creep_cube_table " ROW ": expected 5 results blocks of 16 nodes and 3 elements, got " NB; exit 1 }
  s = -2; dt = 1000; t0 = 1e-3; E = 1000; nu = 0.3
  worst = 0; es = 0
  for (b = 3; b <= NB; b++) {
    t = TB[b]; n = int((t - t0) / dt + 0.5)
    for (k = 1; k <= 3; k++) ref[k] = 0
    if (ROW != "elastic6") { ref[3] = s / E; ref[1] = ref[2] = -nu * s / E }
    if (ROW == "elastic6") { xaniso(s, 1000, 400, 0.25, 0.2, "y"); for (k = 1; k <= 3; k++) ref[k] = R[k] }
    if (ROW == "creep11" || ROW == "creep16") {
      if (ROW == "creep11") { EK = 500; nK = 0.25 } else { EK = 100 * (1 + exp(1)); nK = 0.49 }
      KK = EK / (3 * (1 - 2 * nK)); GK = EK / (2 * (1 + nK))
      fv = kelvin(KK, 1e7, n); fd = kelvin(GK, 4e6, n)
      ref[3] += s / (9 * KK) * fv + s / (3 * GK) * fd
      ref[1] += s / (9 * KK) * fv - s / (6 * GK) * fd; ref[2] = ref[1]
    }
    if (ROW == "creep16") {
      ref[3] += s * t * (1 / (9 * 2e7) + 1 / (3 * 1e7)); ref[1] += s * t * (1 / (9 * 2e7) - 1 / (6 * 1e7)); ref[2] = ref[1]
    }
    if (ROW == "creep13") { xaniso(s, 2e7, 5e6, 0.2, 0.3, "x"); for (k = 1; k <= 3; k++) ref[k] += R[k] * t }
    if (ROW == "creep14" || ROW == "creep15") {
      f = 1 - (1 - dt / 1e4) ^ n
      xaniso(s, 500, 250, ROW == "creep14" ? 0.2 : 0.049, ROW == "creep14" ? 0.3 : 0.049, ROW == "creep14" ? "z" : "y")
      for (k = 1; k <= 3; k++) ref[k] += R[k] * f
    }
    if (ROW == "creep15") { xaniso(s, 2e7, 1e7, 0.049, 0.049, "y"); for (k = 1; k <= 3; k++) ref[k] += R[k] * t }
    if (ROW == "salt3") { r = 1e-8 * (-s) ^ 3 * t; ref[3] -= r; ref[1] += r / 2; ref[2] += r / 2 }
    scale = 0; for (k = 1; k <= 3; k++) if (abs(ref[k]) > scale) scale = abs(ref[k])
    for (nd = 1; nd <= 16; nd++) for (k = 1; k <= 3; k++) {
      e = abs(UB[b, nd, k] - ref[k] * X[nd, k]) / scale; if (e > worst) worst = e
    }
    for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) for (k = 1; k <= 6; k++) {
      e = abs(SB[b, el, p, k] - (k == 3 ? s : 0)); if (e > es) es = e
    }
  }
  printf "creep_cube_table %s: strains at t = %g s: xx %.8e yy %.8e zz %.8e (reference %.8e %.8e %.8e); largest error %.1e of the largest strain (tol 1e-6), stress %.1e MPa (tol 1e-9)\n", ROW, TB[NB], U[16, 1], U[16, 2], U[16, 3], ref[1], ref[2], ref[3], worst, es
  exit (worst <= 1e-6 && es <= 1e-9) ? 0 : 1
}
AWK
}
check . elastic6
for row in creep11 creep13 creep14 creep15 creep16 salt3; do
  bash "$PORVANE_TOOLS/run_problem.sh" "$row" creep_cube_table && check "$row" "$row" || fail=1
done
exit $fail
