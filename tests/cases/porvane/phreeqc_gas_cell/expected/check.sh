# The chemistry's blocks of gas.post.res against the equilibrium computed independently
# (expected/reference.ref, from tools/make_chemistry_cases.py): every value of every node at
# both output times (1 and 2 s), within half a unit of its sixth written digit (relative 5e-6),
# a saturation index or an absent total within 1e-9 of 0.
set -u
awk -v REL=5e-6 -v ABS=1e-9 -v TIMES=2 -f "$PORVANE_TOOLS/chem_post_values.awk" \
  "$1/expected/reference.ref" gas.post.res
