# A column 2 m high (20 elements of 0.1 m), saturated at 0.1 MPa (the gas pressure) at the start,
# drains through its bottom, held at 0.1 MPa (water table at y = 0); the other boundaries are
# closed; gravity 9.81 downwards, T = 20 C, k = 1e-11 m2, van Genuchten retention P0 = 0.01 MPa,
# lambda = 0.5, relative permeability Se^3.  After 1e6 s the column has reached equilibrium.
# Reference: the hydrostatic suction profile s(y) = 0.1 - P(y) with P(y) = 0.1 minus the weight
# of the water column y above the table (exact for the exponential density law); at the top
# s = 0.0195 MPa, about twice the air-entry value, so the upper part is unsaturated.
# Tolerances: 2e-6 MPa on the pressure (0.2 mm of water: what is left of the drainage after
# 1e6 s is below 1e-7 MPa), top saturation from the listing below 0.99.
awk -f "$PORVANE_TOOLS/results_listing.awk" -f /dev/stdin uns_out.out <<'AWK'
/Other elementwise dependent variables/ { sat = 1; next }
sat && $1 == "Elem." { next }
sat && $1 ~ /^[0-9]+$/ { S[$1] = $2 + 0; ns = $1; next }
sat { sat = 0 }
END {
  if (LAST == 0 || ns == 0) { print "no results block"; exit 1 }
  ep = 0
  for (n = 1; n <= LAST; n++) {
    y = (int((n + 1) / 2) - 1) * 0.1
    ref = 0.1 - (hydro(0.1, y, 20) - 0.1)
    e = abs(P[n] - ref); if (e > ep) ep = e
  }
  printf "column_unsaturated: top suction %.6f MPa (reference %.6f); max |P - P_hydro| = %.3e MPa (tol 2e-6); top element saturation %.4f\n", 0.1 - P[LAST], hydro(0.1, 2, 20) - 0.1, ep, S[ns]
  exit (ep <= 2e-6 && S[ns] < 0.99) ? 0 : 1
}
AWK
