# One wetting problem written twice: the CASM model, unsaturated variant with the Bishop stress
# (ICL 91 P6 = 1) and kappa_s = 0.01, on the column of casm_wetting_collapse (three axisymmetric
# quadrilaterals under a constant total stress of -0.4 MPa, the liquid pressure held at every
# node and raised from -0.2 MPa to 0 over 1e6 s in 20 steps).  This folder: the retention curve
# (van Genuchten, ICL 6) with P1 = 0.2 MPa and no retention factors.  factors/ (run here): P1 =
# 0.1 MPa and the element data's retention factors (2, 1, 1), which scale P1 to 0.2 MPa.
# Reference: the second run itself; 0.1 x 2 is 0.2 to the last bit, so the two runs evaluate
# the same retention curve and must agree to round-off: every displacement, stress and history
# value of every results block within 1e-9 relative to the largest of its kind (the listing
# prints 8 digits), and the same number of blocks.  The displacement of the top corner must
# not be 0 (the Bishop stress moves it by more than 1e-4 m).
(cd factors && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) ||
  { echo "casm_retention_factors: the run with the retention factors stopped"; head -5 factors/stderr.actual; exit 1; }
awk -v NNODE=8 -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin \
    crf_gri.dat crf_out.out factors/crf_out.out <<'AWK'
FNR == 1 && FILENAME == "factors/crf_out.out" { NA = NB }
function big(kind, v) { if (abs(v) > BIG[kind]) BIG[kind] = abs(v) }
function off(kind, a, b) { if (abs(a - b) > OFF[kind]) OFF[kind] = abs(a - b); big(kind, a) }
END {
  if (NA < 21 || NB != 2 * NA || TB[NA] != 1e6 || TB[NB] != 1e6 || LAST != 8 || NEL != 3) {
    print "casm_retention_factors: expected the same results blocks of 8 nodes and 3 elements up to t = 1e6 s in both runs, got " NA " and " NB - NA
    exit 1
  }
  for (b = 1; b <= NA; b++) {
    if (TB[b] != TB[NA + b]) {
      printf "casm_retention_factors: block %d at t = %g s without factors, %g s with (top displacement at the end %.6e m against %.6e m)\n", b, TB[b], TB[NA + b], UB[NA, 8, 2], UB[NB, 8, 2]
      exit 1
    }
    for (n = 1; n <= LAST; n++) for (k = 1; k <= 2; k++) off("u", UB[b, n, k], UB[NA + b, n, k])
    for (el = 1; el <= NEL; el++) for (p = 1; (b, el, p, 1) in SB; p++) {
      for (k = 1; k <= 6; k++) off("s", SB[b, el, p, k], SB[NA + b, el, p, k])
      for (k = 1; (b, el, p, k) in HVB; k++) off("hv", HVB[b, el, p, k], HVB[NA + b, el, p, k])
    }
  }
  ru = OFF["u"] / BIG["u"]; rs = OFF["s"] / BIG["s"]; rh = OFF["hv"] / BIG["hv"]
  printf "casm_retention_factors: top displacement %.6e m (without factors) and %.6e m (with), largest differences relative to the largest values: displacements %.1e, stresses %.1e, history values %.1e (tol 1e-9)\n", UB[NA, 8, 2], UB[NB, 8, 2], ru, rs, rh
  exit (ru <= 1e-9 && rs <= 1e-9 && rh <= 1e-9 && abs(UB[NA, 8, 2]) > 1e-4) ? 0 : 1
}
AWK
