# The tracer at 25000 s and 50000 s against the solution of a flux (third-type) inlet on a
# semi-infinite column (expected/reference.ref, from tools/make_transport_cases.py).  The
# chemical unknown is the liquid total of the tracer, mol per m3 of water: 1e-7 in the resident
# water, 1 in the inflowing one.  Tolerance 0.006 on the relative concentration: the scheme of
# the run, solved on this mesh and step, is 0.0050 off the analytical solution (0.0013 with the
# mesh and step halved: second order).
awk -v lo=1e-7 -v hi=1 -v tol=0.006 -v v=1e-5 -f "$PORVANE_TOOLS/tracer_column.awk" \
  "$1/expected/reference.ref" tracer_out.out
