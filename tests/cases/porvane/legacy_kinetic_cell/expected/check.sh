# The closed cell keeps its calcium and its carbon: over the three nodes of the triangle (area
# 0.5 m2, a third to each node), the moles the transport stores at the end of a step,
#   Ca = sum V/3 (1000 phi S (Ca+2) + 2700 (1 - phi) CaCO3(s)),
#   C  = sum V/3 (1000 phi S (CO3-2) + 2700 (1 - phi) CaCO3(s)),
# with the porosity phi of the last step (the second porosity value of the element in the
# restart file; the first is the porosity the update after that step left for the next one)
# and the saturations S of the element's nodes, equal the moles of the start (porosity 0.3,
# saturation 1, node 1 of type 2, nodes 2 and 3 of type 1) to 1e-10 of them, while calcite
# dissolved at every node (its amount fell by more than 5e-5 mol/kg of solid at node 2) and the
# porosity rose.
set -u
[ -f cell_chem_save.dat ] && [ -f cell_save.dat ] || { echo "missing restart files"; exit 1; }
awk '
# The chemistry restart file: node, three unknowns, Ca+2, CO3-2, CaCO3(s), the rate.
FILENAME ~ /chem_save/ && FNR > 1 { ca[$1] = $5; co3[$1] = $6; cal[$1] = $7; next }
# The restart file: the element record holds the saturations of its three nodes (values 1-3)
# and the porosities (values 6 and 7).
FILENAME !~ /chem_save/ && NF > 10 { s[1] = $2; s[2] = $3; s[3] = $4; phi = $7; phi_step = $8 }
END {
  share = 0.5 / 3
  start_ca = share * (300 * (5e-4 + 2 * 1e-4) + 1890 * (2.0 + 2 * 1.0))
  start_c = share * (300 * (2e-4 + 2 * 1e-4) + 1890 * (2.0 + 2 * 1.0))
  for (n = 1; n <= 3; n++) {
    end_ca += share * (1000 * phi_step * s[n] * ca[n] + 2700 * (1 - phi_step) * cal[n])
    end_c += share * (1000 * phi_step * s[n] * co3[n] + 2700 * (1 - phi_step) * cal[n])
  }
  printf "calcium %.17g -> %.17g, carbon %.17g -> %.17g\n", start_ca, end_ca, start_c, end_c
  bad = 0
  if ((end_ca - start_ca)^2 > (1e-10 * start_ca)^2) { print "calcium not kept"; bad = 1 }
  if ((end_c - start_c)^2 > (1e-10 * start_c)^2) { print "carbon not kept"; bad = 1 }
  if (!(cal[2] < 1.0 - 5e-5)) { print "no calcite dissolved at node 2: " cal[2]; bad = 1 }
  if (!(phi > phi_step && phi_step > 0.3)) { print "porosity did not rise: " phi_step " " phi; bad = 1 }
  exit bad
}' cell_chem_save.dat cell_save.dat
