# Temperatures of the last listing block (t = 1e4 s) against the erfc solution of a
# semi-infinite bar whose end is raised from 20 to 30 C at t = 0:
#   T(x, t) = 20 + 10 erfc(x / (2 sqrt(kappa t))),  kappa = lambda / (rho_s c_s) = 1e-6 m2/s.
# Node n lies at x = (ceil(n/2) - 1) * 0.025 m.  Tolerance 0.1 C (1 % of the rise).
# Two runs: backward Euler (this folder) and the quasi-explicit scheme (explicit/, run here:
# epsilon = theta = 0, mxdifn = 0, steps of at most 100 s, below the stability limit
# h^2/(2 kappa) = 312 s), whose couplings between nodes are all at the start of the step.
(cd explicit && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) ||
  { echo "heat_erfc: the quasi-explicit run stopped"; head -5 explicit/stderr.actual; exit 1; }
fail=0
for run in .:implicit explicit:quasi-explicit; do
IFS=: read -r dir scheme <<<"$run"
grep -q "Quasi-explicit scheme is used" "$dir/heat_gen.out" || [ "$scheme" = implicit ] ||
  { echo "heat_erfc: explicit/ did not run the quasi-explicit scheme"; fail=1; }
awk -v tol=0.1 -v scheme="$scheme" '
function erfc(z,   t, y) {  # Abramowitz and Stegun 7.1.26, |error| < 1.5e-7
  t = 1 / (1 + 0.3275911 * z)
  y = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))))
  return y * exp(-z * z)
}
/RESULTS AT TIME:/ { n = 0; inblock = 1; next }
inblock && $1 == "node" { next }
inblock && NF == 2 && $1 ~ /^[0-9]+$/ { T[$1] = $2 + 0; last = $1; next }
inblock { inblock = 0 }
END {
  if (last == 0) { print "no results block"; exit 1 }
  max = 0
  for (i = 1; i <= last; i++) {
    x = (int((i + 1) / 2) - 1) * 0.025
    ref = 20 + 10 * erfc(x / (2 * sqrt(1e-6 * 1e4)))
    e = T[i] - ref; if (e < 0) e = -e
    if (e > max) { max = e; at = x }
  }
  printf "heat_erfc, %s: max |T - T_erfc| = %.4f C at x = %.3f m (tolerance %.2f C)\n", scheme, max, at, tol
  exit (max <= tol) ? 0 : 1
}' "$dir/heat_out.out" || fail=1
done
exit $fail
