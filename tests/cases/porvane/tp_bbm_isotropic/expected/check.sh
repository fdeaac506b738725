# Three unit cubes (type 3) whose nodes all follow u = -(eps_v/3) x (penalty 1e10), eps_v = 0.05
# over 40 steps, from the isotropic effective stress 0.1 MPa on the normal compression line, gas
# and liquid pressure 0.1 MPa, initial void ratio 1 (porosity 0.5).
# Reference: the normal compression line of the model with the void ratio following the strain,
# 1 + e = (1 + e0) exp(-eps_v) and de = -lambda d ln p:
#     p' = 0.1 exp((1 + e0)(1 - exp(-eps_v))/lambda), lambda = 0.2, e0 = 1: 0.1628576 MPa,
# total stress -(p' + 0.1) on the normal components, no shear, at every point.
# Tolerance on p': relative 3e-4 (see README.md); on the shears 1e-8 MPa.
awk -v NNODE=16 -v NDIM=3 -v CASE=tp_bbm_isotropic -v TOL=3e-4 -f "$PORVANE_TOOLS/mech_listing.awk" \
    -f "$PORVANE_TOOLS/isotropic_ncl.awk" tpi_gri.dat tpi_out.out
