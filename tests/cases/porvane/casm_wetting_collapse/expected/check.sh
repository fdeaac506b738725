# Wetting under a constant isotropic net stress of 0.4 MPa with the CASM model, unsaturated
# variant (ICL 90 variant 2: nu 0.3, kappa 0.15, lambda 0.2, r 2, n 2, M 1.2, phi 30 degrees,
# e0 1, p0* 0.144527 MPa; ICL 91: pc 0.1 MPa, rs 0.8, beta 12.5 /MPa, ks = ps0 = 0, net stress,
# Rowe's flow): a column of three axisymmetric quadrilaterals, liquid pressure solved and held
# at every node, raised from -0.2 MPa to 0 over 1e6 s, gas pressure 0.  Two runs: kappa_s = 0
# in 200 steps (this folder) and kappa_s = 0.01 in 100 steps (swelling/, run here).
# Reference: the loading-collapse curve shrinks onto the stress, p0(s) = p = 0.4 MPa; at s = 0
# p0* = p0(0) = 0.4 MPa.  No elastic strain from the stress (p constant); the plastic collapse
# hardens p0* by (lambda - kappa) dp0*/p0* = (1 + e) d eps_v^p, the suction swelling is
# (1 + e) d eps_v^e = kappa_s ds/(s + 0.1), the void ratio following the strain,
# 1 + e = (1 + e0) exp(-eps_v):
#     (1 + e0)(1 - exp(-eps_v)) = (lambda - kappa) ln(0.4/0.144527) + kappa_s ln(0.1/0.3),
#     eps_v = 0.0257794 (kappa_s 0), 0.0201591 (kappa_s 0.01).
# Tolerances (README.md): eps_v (the column's radial, hoop and axial strains from the
# displacements of the node at x = 1 on the top) relative 1e-2 and 2e-2 (each step holds the
# hardening modulus of its start, an error of the first order in the step: the runs leave
# 3.5e-3 and 1.0e-2); at the end p0* (history value 2) and
# p0(s) (value 8) 0.4 MPa within 1e-6, the suction (value 4) 0; after every step the net normal
# stresses (the listed total stress less max(Pg, Pl)) 0.4 MPa and the shears 0 within 1e-8 MPa,
# the liquid pressure of every node within 1e-8 MPa of its held value.
fail=0
(cd swelling && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) ||
  { echo "casm_wetting_collapse: the run with kappa_s stopped"; head -5 swelling/stderr.actual; exit 1; }
for run in .:0:200:1e-2 swelling:0.01:100:2e-2; do
IFS=: read -r dir ks steps tol <<<"$run"
awk -v NNODE=8 -v NDIM=2 -v KS="$ks" -v STEPS="$steps" -v TOL="$tol" -f "$PORVANE_TOOLS/mech_listing.awk" -f "$PORVANE_TOOLS/casm_points.awk" \
    -f /dev/stdin "$dir/cwc_gri.dat" "$dir/cwc_out.out" <<'AWK'
END {
  if (NB < STEPS + 1 || TIME != 1e6 || LAST != 8 || NEL != 3) { print "casm_wetting_collapse, kappa_s " KS ": expected results blocks of 8 nodes and 3 elements up to t = 1e6 s, got " NB " blocks up to " TIME; exit 1 }
  ref = -log(1 - (0.05 * log(0.4 / 0.144527) + KS * log(0.1 / 0.3)) / 2)
  for (b = 1; b <= NB; b++) {
    held = -0.2 * (1 - TB[b] / 1e6)
    pl = 0; for (n = 1; n <= LAST; n++) { pl += UB[b, n, 3] / LAST; worst("pl", abs(UB[b, n, 3] - held)) }
    pore = pl > 0 ? pl : 0
    for (el = 1; el <= NEL; el++) for (p = 1; p <= NPT[el]; p++) {
      for (k = 1; k <= 3; k++) worst("net", abs(-SB[b, el, p, k] - pore - 0.4))
      for (k = 4; k <= 6; k++) worst("net", abs(SB[b, el, p, k]))
      if (b == NB) {
        worst("p0", abs(HVB[b, el, p, 2] - 0.4)); worst("p0", abs(HVB[b, el, p, 8] - 0.4))
        worst("s", abs(HVB[b, el, p, 4]))
      }
    }
  }
  ev = -(2 * U[8, 1] + U[8, 2])
  printf "casm_wetting_collapse, kappa_s %g: volumetric strain %.6f (reference %.6f, relative error %.1e, tol %g); p0* and p0(s) off 0.4 MPa by %.1e (tol 1e-6), suction %.1e; net stress off 0.4 MPa by %.1e (tol 1e-8); liquid pressure off its held value by %.1e MPa (tol 1e-8)\n", KS, ev, ref, abs(ev / ref - 1), TOL, WORST["p0"], WORST["s"], WORST["net"], WORST["pl"]
  exit (abs(ev / ref - 1) <= TOL && WORST["p0"] <= 1e-6 && WORST["s"] == 0 && WORST["net"] <= 1e-8 && WORST["pl"] <= 1e-8) ? 0 : 1
}
AWK
[ $? = 0 ] || fail=1
done
exit $fail
