# 1. The closed cell keeps every component: the sums over the three nodes of the triangle of
#    the totals U c (H: H+ - OH- + HCO3-, Ca: Ca+2, C: CO3-2 + HCO3-, mol/kg_water) at the end
#    of the run equal those at the end of the first interval (the chemistry restart file of
#    the first piece, below) and, for Ca, the start 1e-3 + 2e-3 + 2e-3; the saturation is the
#    same at the three nodes, so the sums weigh the nodes alike.  Ca, whose total is its
#    unknown, is kept to round-off; H and C, whose totals hold the secondary species, to the
#    Newton-Raphson tolerance of the step (2e-8 of the sum; 1e-9 allowed).  And the ions did diffuse:
#    Ca+2 at node 1 rose by more than 1e-4.
# 2. The same problem in two pieces, the second continuing from the restart files the first
#    left at the end of the first interval: every output as the uninterrupted run wrote it.
set -u
case_dir=$1
fail=0
[ -f cell_chem_save.dat ] || { echo "missing output file: cell_chem_save.dat"; exit 1; }

# Sums of the components over nodes 1 to 3 of a chemistry restart file: a node record holds
# the node, the three unknowns, the five concentrations (H+, Ca+2, CO3-2, OH-, HCO3-).
sums() {
  awk 'NR > 1 && $1 >= 1 && $1 <= 3 {
    h += $5 - $8 + $9; ca += $6; c += $7 + $9
    if ($1 == 1) ca1 = $6
  }
  END { printf "%.17e %.17e %.17e %.17e\n", h, ca, c, ca1 }' "$1"
}

. "$PORVANE_TOOLS/split_run.sh"
split_run "$case_dir" cell root.dat cell_gri.dat cell_chem.dat cell_chem_ini.dat || fail=1

read -r h1 ca1 c1 _ < <(sums first/cell_chem_save.dat)
read -r h2 ca2 c2 node1 < <(sums cell_chem_save.dat)
awk -v h1="$h1" -v h2="$h2" -v ca1="$ca1" -v ca2="$ca2" -v c1="$c1" -v c2="$c2" -v n1="$node1" '
function off(a, b, tol) { d = a - b; if (d < 0) d = -d; return d > tol }
BEGIN {
  bad = 0
  if (off(ca2, 5e-3, 1e-17) || off(ca1, 5e-3, 1e-17)) { print "Ca not kept: " ca1 " " ca2; bad = 1 }
  if (off(h1, h2, 1e-9)) { print "H not kept: " h1 " " h2; bad = 1 }
  if (off(c1, c2, 1e-9)) { print "C not kept: " c1 " " c2; bad = 1 }
  if (!(n1 > 1.1e-3)) { print "Ca+2 at node 1 did not rise: " n1; bad = 1 }
  exit bad
}' || { echo "components of the closed cell"; fail=1; }

same_as_pieces cell_out.out cell.flavia.res cell_save.dat cell_chem_save.dat || fail=1
exit $fail
