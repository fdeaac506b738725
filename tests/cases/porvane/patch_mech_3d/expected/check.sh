# Patch test, solids: three disconnected patches (48 distorted tetrahedra of type 1, eight
# parallelepiped hexahedra of type 3, six straight-sided ten-node tetrahedra of type 33), every
# boundary node given the displacement of the linear field u = G x by a penalty, the interior
# nodes free.  Reference: the field is reproduced exactly (interior nodes at G x, every point
# at the uniform stress D eps).  Tolerance 1e-6 of the largest value.
awk -v NNODE=81 -v NDIM=3 -v E=100 -v NU=0.3 -v G="1e-3 2e-4 -1e-4 -3e-4 -6e-4 3e-4 3e-4 5e-4 4e-4" \
  -v NAME=patch_mech_3d -f "$PORVANE_TOOLS/mech_listing.awk" -f "$PORVANE_TOOLS/mech_patch.awk" pat_gri.dat pat_out.out
