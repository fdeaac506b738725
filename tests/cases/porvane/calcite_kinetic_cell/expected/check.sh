# The closed cell keeps its calcium and its carbon: over the three nodes of the triangle (area
# 0.5 m2, a third to each node), the moles the transport and the chemistry store at the end of
# a step,
#   Ca = sum V/3 (1000 phi S [Ca+2] + VolF / 3.69e-5),
#   C  = sum V/3 (1000 phi S [CO3-2] + VolF / 3.69e-5),
# with the liquid concentrations (mol/kg of water) and the calcite volume fraction VolF of the
# node chemistries, the porosity phi of the last step (the second porosity value of the element
# in the restart file; the first is the porosity the update after that step left for the next)
# and the saturations S of the element's nodes, equal the moles of the start (porosity 0.3, the
# saturations of the run, node 1 of local chemistry 2, nodes 2 and 3 of local chemistry 1) to
# 1e-10 of them, while calcite dissolved at every node at its rate and the porosity rose.
set -u
[ -f cell_chem_save.dat ] && [ -f cell_save.dat ] || { echo "missing restart files"; exit 1; }
awk '
# The chemistry restart file: node, two unknowns, then the node chemistry: Ca+2 and CO3-2
# (values 3 and 4 of the record), ..., the calcite volume fraction (value 11).
FILENAME ~ /chem_save/ && FNR > 1 && NF > 12 { ca[$1] = $4; co3[$1] = $5; volf[$1] = $12; next }
# The restart file: the element record holds the saturations of its three nodes (values 1-3)
# and the porosities (values 6 and 7).
FILENAME !~ /chem_save/ && NF > 10 { s[1] = $2; s[2] = $3; s[3] = $4; phi = $7; phi_step = $8 }
END {
  share = 0.5 / 3
  vm = 3.69e-5
  for (n = 1; n <= 3; n++) {
    liquid = 1000 * 0.3 * s[n]
    start_ca += share * (liquid * (n == 1 ? 3e-4 : 1e-4) + (n == 1 ? 0.02 : 0.01) / vm)
    start_c += share * (liquid * (n == 1 ? 2e-4 : 1e-4) + (n == 1 ? 0.02 : 0.01) / vm)
    end_ca += share * (1000 * phi_step * s[n] * ca[n] + volf[n] / vm)
    end_c += share * (1000 * phi_step * s[n] * co3[n] + volf[n] / vm)
  }
  printf "calcium %.17g -> %.17g, carbon %.17g -> %.17g\n", start_ca, end_ca, start_c, end_c
  bad = 0
  if ((end_ca - start_ca)^2 > (1e-10 * start_ca)^2) { print "calcium not kept"; bad = 1 }
  if ((end_c - start_c)^2 > (1e-10 * start_c)^2) { print "carbon not kept"; bad = 1 }
  # The Monod rate 1e-3 VolF mol per m3 of medium and second, for 11 s: the volume fraction
  # 0.01 of node 2 falls by 0.01 * 1e-3 * 11 * 3.69e-5 = 4.059e-9 (within 1e-14, a quarter of a
  # per cent of it: its decline over the run is of the order of 1e-15).
  if ((volf[2] - 0.01 * (1 - 1e-3 * 11 * vm))^2 > (1e-14)^2) { print "calcite at node 2: " volf[2]; bad = 1 }
  if (!(phi > phi_step && phi_step > 0.3)) { print "porosity did not rise: " phi_step " " phi; bad = 1 }
  exit bad
}' cell_chem_save.dat cell_save.dat
