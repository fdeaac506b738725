#!/bin/sh
# Checks the last output time of the calcite column (calcite.post.res) and its boundary flow
# table (calcite_cont_flux.dat, written after every step) against two independent answers.
#
# 1. Outlet water (node 21) against the equilibrium of the inflowing water with calcite,
#    computed here from the mass-action laws alone.  The inflow holds 0.01 mol/kg of CO2 and
#    1e-10 mol/kg of every other solute; calcite dissolving into it adds x mol/kg of Ca+2 and
#    of carbon and leaves the proton balance TOTH = [H+] - [OH-] + [HCO3-] + 2 [CO2] unchanged
#    (calcite brings CO3-2, the reference species of that balance).  For a trial [H+] the
#    carbon is split by
#        [CO2] : [HCO3-] : [CO3-2] = 1 : K1/[H+] : K1 K2/[H+]^2,
#    x follows from [Ca+2][CO3-2] = Ksp (a quadratic), and [H+] is found by bisection on the
#    proton balance.  Ideal activities, water at activity 1, the log K of calcite_ChemSys.xml:
#    Kw = 1e-14, K1 = 10^-6.35, K2 = 10^-10.33, Ksp = 10^-8.48.
#    Tolerance: 2e-4 relative on Ca+2 and 2e-4 on pH.  Why: the flow does not count the pore
#    space that the dissolving calcite frees as water storage (the porosity changes between
#    the steps), while the transport fills it: every transported total of the water leaving
#    is diluted by about V_m [Ca] = 3.69e-5 m3/mol x 3.68 mol/m3 = 1.4e-4, which lowers the
#    outlet Ca+2 by 5e-5 and raises the pH by 5e-5.  A log K 0.01 off moves Ca+2 by 0.6 %.
#
# 2. The calcite balance of the column (per m2 of section): the calcium in the column at the
#    end (calcite and water, with the nodal shares of the bars: 2.5 mm at the end nodes, 5 mm
#    inside, and the element porosities) less the calcium at the start (calcite volume
#    fraction 0.01, molar volume 3.69e-5 m3/mol, pore water 0.3 m3/m3 with 1e-10 mol/kg) equals
#    the calcium that entered less what left, the flows of the table summed over the steps
#    (each the flow at the end of the step times its length: the scheme is implicit).
#    Tolerance: 1e-5 of the calcite dissolved (the table's six digits over some hundred steps,
#    and the porosity written after the update that ends the last step).
#
# Exit status 0 when both hold.
awk -v tolca=2e-4 -v tolph=2e-4 -v tolbal=1e-5 '
function abs(v) { return v < 0 ? -v : v }
# Calcite dissolved into the inflowing water at a trial log10 [H+]: sets ca, h, ct and
# returns the proton balance minus its inflow value.
function residual(lh,   a0, a1, a2, A, B, C, x, oh) {
  h = 10 ^ lh; oh = 1e-14 / h
  a0 = 1 / (1 + k1 / h + k1 * k2 / (h * h)); a1 = a0 * k1 / h; a2 = a1 * k2 / h
  # (ca_in + x) a2 (ct_in + x) = Ksp
  A = a2; B = a2 * (ca_in + ct_in); C = a2 * ca_in * ct_in - ksp
  x = -2 * C / (B + sqrt(B * B - 4 * A * C))  # the root of x >= 0, free of cancellation
  ca = ca_in + x; ct = ct_in + x
  return h - oh + (a1 + 2 * a0) * ct - toth_in
}
BEGIN {
  k1 = 10 ^ -6.35; k2 = 10 ^ -10.33; ksp = 10 ^ -8.48
  ca_in = 1e-10; ct_in = 0.01 + 2e-10; toth_in = 1e-10 - 1e-10 + 1e-10 + 2 * 0.01
  lo = -12; hi = -2
  for (i = 0; i < 200; i++) { mid = (lo + hi) / 2; if (residual(mid) > 0) hi = mid; else lo = mid }
  residual((lo + hi) / 2); ca_eq = ca; ph_eq = -log(h) / log(10)
  vm = 3.69e-5; dx = 0.005
}
# The GiD results: the blocks of the last output time replace those of earlier ones.
FILENAME ~ /post.res$/ && /^Result/ {
  name = $0; sub(/^Result */, "", name); sub(/ *Isochrones.*/, "", name); gsub(/"/, "", name)
  key = name ~ /^Conc Ca\+2/ ? "ca" : name ~ /^Conc H\+/ ? "h" : name ~ /^Liq Comp Ca / ? "lca" : \
        name ~ /^Imm Comp Ca / ? "ica" : name ~ /^Porosity/ ? "phi" : ""
  next
}
FILENAME ~ /post.res$/ && /^End Values/ { key = ""; next }
FILENAME ~ /post.res$/ && key != "" && $1 ~ /^[0-9]+$/ {
  val[key, $1 + 0] = $2 + 0; if (key == "lca" && $1 + 0 > nn) nn = $1 + 0; next
}
# The boundary flow table: one block per step, a header naming the columns (the components
# by name) and a row per boundary node: node, time (h), x, the water and the component flows
# (mol/s, positive leaving).  The calcium that left less what entered is the sum over the
# steps of the calcium flow of each block times the step.
FILENAME ~ /cont_flux/ && $1 == "node" { for (j = 1; j <= NF; j++) if ($j == "Ca") col = j; next }
FILENAME ~ /cont_flux/ && col && $1 ~ /^[0-9]+$/ {
  t = $2 * 3600
  if (t != tcur) { out += flow * (tcur - tprev); tprev = tcur; tcur = t; flow = 0 }
  flow += $col
}
END {
  out += flow * (tcur - tprev)
  ph = -log(val["h", nn]) / log(10)
  eca = abs(val["ca", nn] / ca_eq - 1); eph = abs(ph - ph_eq)
  printf "outlet (node %d): Ca+2 %.6e mol/kg, equilibrium %.6e (relative difference %.1e); pH %.5f, equilibrium %.5f\n", nn, val["ca", nn], ca_eq, eca, ph, ph_eq
  ne = nn - 1
  for (n = 1; n <= nn; n++) { w = (n == 1 || n == nn) ? dx / 2 : dx; calcite += w * val["ica", n] }
  for (e = 1; e <= ne; e++) water += dx / 2 * val["phi", e] * (val["lca", e] + val["lca", e + 1])
  start = 0.1 * (0.01 / vm + 0.3 * 1000 * 1e-10)
  dissolved = 0.1 * 0.01 / vm - calcite
  d = calcite + water - start + out
  printf "calcite dissolved %.6f mol/m2; calcium: in the water %.6f, left minus entered %.6f; balance %.1e of the calcite dissolved\n", dissolved, water, out, d / dissolved
  exit (nn > 1 && eca <= tolca && eph <= tolph && abs(d / dissolved) <= tolbal) ? 0 : 1
}' calcite.post.res calcite_cont_flux.dat
