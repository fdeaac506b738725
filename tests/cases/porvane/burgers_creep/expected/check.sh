# Burgers creep of a cube of 1 m under a uniaxial compression of 2 MPa (three hexahedra),
# E = 1000 MPa, nu = 0.3; Maxwell dashpot muK = 2e9, muG = 1e9 MPa s; Kelvin spring
# EK = 500 MPa, nuK = 0.25 (KK = 1000/3, GK = 200 MPa), dashpot etaK = 1e7, etaG = 4e6 MPa s.
# Load in a first step of 1e-3 s, then 250 steps of 400 s.
# Reference: elastic + Maxwell + Kelvin strains; the Kelvin strain advanced explicitly,
# eps_K(n) = eps_K(inf) (1 - (1 - K dt/eta)^n) for its volumetric and deviatoric parts.
# Tolerances: displacements of the top (eps_zz) and of the face x = 1 (eps_xx) within 1e-6
# relative of the discrete form and within 1 % of the Kelvin strain of the exponential form;
# stresses within 1e-9 MPa of (0, 0, -2, 0, 0, 0); the Kelvin strain of history variables 15
# to 20 within 1e-4 relative (the tables carry five digits) of the discrete form, and history
# variables 2 and 4 the Maxwell volumetric and equivalent strains of one step of 400 s.
awk -v NNODE=16 -v NDIM=3 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin bgc_gri.dat bgc_out.out <<'AWK' || exit 1
function kelvin_v(n) { return 1 - (1 - KK * dt / eK) ^ n }
function kelvin_d(n) { return 1 - (1 - GK * dt / eG) ^ n }
END {
  if (LAST != 16 || NEL != 3 || NB != 13) { print "expected 13 results blocks of 16 nodes and 3 elements, got " NB; exit 1 }
  E = 1000; nu = 0.3; muK = 2e9; muG = 1e9; KK = 1000 / 3; GK = 200; eK = 1e7; eG = 4e6
  s = -2; dt = 400; t0 = 1e-3
  fail = 0; worst = 0; worst_exp = 0
  for (b = 3; b <= NB; b++) {
    t = TB[b]; n = int((t - t0) / dt + 0.5)
    mz = s * t * (1 / (9 * muK) + 1 / (3 * muG)); mx = s * t * (1 / (9 * muK) - 1 / (6 * muG))
    kv = s / (9 * KK); kd = s / (6 * GK)
    zz = s / E + mz + kv * kelvin_v(n) + 2 * kd * kelvin_d(n)
    xx = -nu * s / E + mx + kv * kelvin_v(n) - kd * kelvin_d(n)
    ev = 1 - exp(-KK * (t - t0) / eK); ed = 1 - exp(-GK * (t - t0) / eG)
    zze = s / E + mz + kv * ev + 2 * kd * ed; kz = abs(kv * ev + 2 * kd * ed)
    for (nd = 13; nd <= 16; nd++) { e = abs(UB[b, nd, 3] - zz) / abs(zz); if (e > worst) worst = e }
    for (nd = 2; nd <= 16; nd += 2) { e = abs(UB[b, nd, 1] - xx) / abs(xx); if (e > worst) worst = e }
    e = abs(UB[b, 16, 3] - zze) / kz; if (e > worst_exp) worst_exp = e
  }
  es = 0
  for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) for (k = 1; k <= 6; k++) {
    e = abs(S[el, p, k] - (k == 3 ? s : 0)); if (e > es) es = e
  }
  printf "burgers_creep: eps_zz(1e5 s) %.8e (discrete %.8e); largest relative error %.2e (tol 1e-6), against the exponential form %.2e of the Kelvin strain (tol 0.01); stress error %.2e MPa (tol 1e-9)\n", U[16, 3], zz, worst, worst_exp, es
  exit (worst <= 1e-6 && worst_exp <= 0.01 && es <= 1e-9) ? 0 : 1
}
AWK
# History variables of the first point of element 1, one table per variable (its position in
# the header), one row per step but the steps whose results block the listing writes.
awk '
function abs(x) { return x < 0 ? -x : x }
FNR == 1 { pos = 0 }
/position:/ { pos = $7 + 0; next }
pos > 0 && NF == 2 && $1 ~ /^[0-9.]+E[-+][0-9]+$/ { V[pos, $1 + 0] = $2 + 0; T[$1 + 0] = 1; seen[pos] = 1 }
END {
  for (p = 2; p <= 20; p++) if ((p == 2 || p == 4 || p >= 15) && !seen[p]) { print "no table of history variable " p; exit 1 }
  KK = 1000 / 3; GK = 200; eK = 1e7; eG = 4e6; muK = 2e9; muG = 1e9; s = -2; dt = 400; t0 = 1e-3
  worst = 0; rows = 0
  for (t in T) {
    if (t + 0 < 1) continue
    n = int((t - t0) / dt + 0.5); rows++
    kv = s / (9 * KK) * (1 - (1 - KK * dt / eK) ^ n); kd = s / (6 * GK) * (1 - (1 - GK * dt / eG) ^ n)
    ref[15] = kv - kd; ref[16] = kv - kd; ref[17] = kv + 2 * kd; ref[18] = ref[19] = ref[20] = 0
    ref[2] = -s * dt / (3 * muK); ref[4] = abs(s) * dt / (2 * muG)
    for (p in ref) {
      scale = p < 15 ? ref[p] : abs(kv) + 2 * abs(kd)
      e = abs(V[p, t] - ref[p]) / scale; if (e > worst) worst = e
    }
  }
  printf "burgers_creep: history variables 2, 4, 15-20 over %d steps, largest relative error %.2e (tol 1e-4)\n", rows, worst
  exit (rows > 200 && worst <= 1e-4) ? 0 : 1
}' fort.89 fort.30*
