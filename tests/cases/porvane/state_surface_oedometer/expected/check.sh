# Oedometer of an unsaturated soil with the state surface of ICL 4 variant 1; the reference
# and its tolerances are those of tools/state_surface_oedometer.awk.
awk -v NNODE=8 -v NDIM=2 -v NAME=state_surface_oedometer -f "$PORVANE_TOOLS/mech_listing.awk" \
  -f "$PORVANE_TOOLS/state_surface_oedometer.awk" sso_gri.dat sso_out.out
