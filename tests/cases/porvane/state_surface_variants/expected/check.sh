# The oedometer of state_surface_oedometer with the state surface of ICL 4 variant 2 (here,
# with its internal water storage without leakage), 3 (v3/) and 5 (v5/), each against the
# reference of variant 1 and its tolerances (tools/state_surface_oedometer.awk).
fail=0
check() {
  awk -v NNODE=8 -v NDIM=2 -v NAME="state_surface_variants: $2" -f "$PORVANE_TOOLS/mech_listing.awk" \
    -f "$PORVANE_TOOLS/state_surface_oedometer.awk" "$1/sso_gri.dat" "$1/sso_out.out" || fail=1
}
check . "variant 2"
for v in 3 5; do
  bash "$PORVANE_TOOLS/run_problem.sh" "v$v" state_surface_variants && check "v$v" "variant $v" || fail=1
done
exit $fail
