# Patch test, plane strain: four disconnected patches of distorted elements (types 1, 2, 5 and
# 12), every boundary node given the displacement of the linear field u = G x by a penalty,
# the interior nodes free.  Reference: the field is reproduced exactly (interior nodes at G x,
# every point at the uniform stress D eps).  Tolerance 1e-6 of the largest value.
awk -v NNODE=52 -v NDIM=2 -v E=100 -v NU=0.3 -v G="1e-3 4e-4 -2e-4 -6e-4" -v NAME=patch_mech_2d \
  -f "$PORVANE_TOOLS/mech_listing.awk" -f "$PORVANE_TOOLS/mech_patch.awk" pat_gri.dat pat_out.out
