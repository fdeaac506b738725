# Axisymmetric patch test (x the radius): two disconnected patches of distorted elements
# (types 1 and 2) between r = 0.9 and r = 6.1, the boundary nodes given u_r = a r, u_z = b z
# (a = 1e-3, b = -5e-4) by a penalty, the interior nodes free.  Reference: e_rr = e_tt = a,
# e_zz = b at every point, the stress D eps uniform (it satisfies the radial equilibrium since
# s_rr = s_tt), the interior nodes at (a r, b z).  Tolerance 1e-6 of the largest value.  The
# stiffness is the derivative of the residual: the linear problem converges in at most two
# Newton-Raphson iterations.
awk -v NNODE=18 -v NDIM=2 -v AXI=1 -v E=100 -v NU=0.3 -v G="1e-3 0 0 -5e-4" -v NAME=patch_mech_axisym \
  -f "$PORVANE_TOOLS/mech_listing.awk" -f "$PORVANE_TOOLS/mech_patch.awk" pat_gri.dat pat_out.out
status=$?
iterations=$(awk '/Total number of N-R iterations/ { print $NF }' pat_gen.out)
echo "patch_mech_axisym: ${iterations:-no} Newton-Raphson iterations (at most 2)"
[ -n "$iterations" ] && [ "$iterations" -le 2 ] || status=1
exit $status
