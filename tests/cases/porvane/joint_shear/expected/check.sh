# Rock joints in shear (ICL 1 variant 16, joint elements of type 16, 1 m long, plane strain):
# k0 = 2e-3 MPa, ks = 500 MPa/m, amin = 1e-4 m, thickness 3e-4 m; c0 = 0.1 MPa, phi = 30,
# phi_r = 20, d0 = 0.4, kd = 0.5, psi = 10 degrees, sref = 2 MPa; Gamma = 1e-3, n = 1.
# Joint A (elements 1, 2; upper nodes 4-6): sigma_n = -1 MPa, tau = 0.8 MPa from t = 0 (load
# step of 1e-6 s), no degradation.  Joint B (elements 5, 6; upper nodes 13-15): sigma_n =
# -1 MPa, from 40 s its upper face moved along the joint at 1e-5 m/s to 0.2 m (uc = 0.05 m,
# uf = 0.08 m).
# Reference A: F = tau^2 - (c0 + |sn| tan phi)^2 constant; shear displacement
# us = tau/ks + 2 tau F Gamma t; the joint closes to amin in the load step and then opens by the
# dilatancy, aperture amin + 2 tan phi (c0 + |sn| tan phi) ud F Gamma (t - 1e-6),
# ud = d0 (1 - x) exp(-kd x) sqrt(tan psi), x = |sn|/sref; the upper face rises by the same.
# Reference B: beyond uf the strength is residual (c = 0, mu = tan phi_r) and the shear stress
# settles where the sliding rate is v: 2 tau (tau^2 - (|sn| tan phi_r)^2) Gamma = v.
# Tolerances: A, shear displacement, aperture and the rise of the upper face since the load
# step within 1e-8 m, or 1e-7 relative beyond 0.1 m (the listing carries eight digits), at
# every output time; B, the
# shear stress of the last 20 steps (the element history table, five digits) within 1e-4 MPa of
# the settled value, friction and cohesion in force (history variables 14 and 16) tan phi_r
# within 1e-8 and 0 at the end.
awk -v NNODE=18 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin jsh_gri.dat jsh_out.out <<'AWK' || exit 1
function max(a, b) { return a > b ? a : b }
END {
  if (LAST != 18 || NEL != 8 || NB < 30) { print "expected results blocks of 18 nodes and 8 elements"; exit 1 }
  deg = 3.141592653589 / 180; mu = sin(30 * deg) / cos(30 * deg); sn = -1; tau = 0.8; c0 = 0.1
  F = tau * tau - (c0 - sn * mu) ^ 2; x = -sn / 2
  ud = 0.4 * (1 - x) * exp(-0.5 * x) * sqrt(sin(10 * deg) / cos(10 * deg))
  dil = 2 * mu * (c0 - sn * mu) * ud * F * 1e-3
  eu = 0; ea = 0; eo = 0
  for (b = 2; b <= NB; b++) {
    t = TB[b]; us = tau / 500 + 2 * tau * F * 1e-3 * t; a = 1e-4 + dil * (t - 1e-6)
    for (n = 4; n <= 6; n++) {
      e = abs(UB[b, n, 1] - us) / max(0.1, us) * 0.1; if (e > eu) eu = e
      e = abs((UB[b, n, 2] - UB[2, n, 2]) - dil * (t - 1e-6)) / max(0.1, a) * 0.1; if (e > eo) eo = e
    }
    for (el = 1; el <= 2; el++) { e = abs(HVB[b, el, 1, 2] - a) / max(0.1, a) * 0.1; if (e > ea) ea = e }
  }
  mur = sin(20 * deg) / cos(20 * deg)
  ef = 0; ec = 0
  for (el = 5; el <= 6; el++) { e = abs(HV[el, 1, 14] - mur); if (e > ef) ef = e; e = abs(HV[el, 1, 16]); if (e > ec) ec = e }
  printf "joint_shear: A at %g s: shear displacement %.8e m (reference %.8e), aperture %.8e m (reference %.8e); largest errors (m; beyond 0.1 m, a tenth of the relative error): shear %.1e, aperture %.1e, opening %.1e (tol 1e-8)\n", TIME, U[4, 1], us, HV[1, 1, 2], a, eu, ea, eo
  printf "joint_shear: B friction in force %.8f (tan phi_r %.8f), cohesion %.1e\n", HV[5, 1, 14], mur, HV[5, 1, 16]
  exit (eu <= 1e-8 && ea <= 1e-8 && eo <= 1e-8 && ef <= 1e-8 && ec == 0) ? 0 : 1
}
AWK
awk '
function abs(x) { return x < 0 ? -x : x }
NF == 2 && $1 ~ /^[0-9.]+E[-+][0-9]+$/ { n++; T[n] = $1 + 0; V[n] = $2 + 0 }
END {
  deg = 3.141592653589 / 180; r = (sin(20 * deg) / cos(20 * deg)) ^ 2
  lo = sqrt(r); hi = 2
  for (k = 0; k < 200; k++) { m = (lo + hi) / 2; if (2 * m * (m * m - r) * 1e-3 > 1e-5) hi = m; else lo = m }
  worst = 0
  for (k = n - 19; k <= n; k++) { e = abs(V[k] - lo); if (e > worst) worst = e }
  printf "joint_shear: B shear stress over the last 20 steps within %.1e MPa of the settled %.6f MPa (tol 1e-4)\n", worst, lo
  exit (n > 50 && T[n] > 20000 && worst <= 1e-4) ? 0 : 1
}' fort.85
