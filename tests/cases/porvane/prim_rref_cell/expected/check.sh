# The chemistry's blocks of cell.post.res against the equilibrium computed by hand
# (expected/reference.ref, from tools/make_chemistry_cases.py): every value of every node at
# each of the three output times (1, 2 and 4 s), within half a unit of its sixth written digit
# (relative 5e-6), a saturation index within 1e-9 of 0.
set -u
awk -v REL=5e-6 -v ABS=1e-9 -v TIMES=3 -f "$PORVANE_TOOLS/chem_post_values.awk" \
  "$1/expected/reference.ref" cell.post.res
