# Reads the last results block of a listing: P[n] (first nodal column) for the nodes, and the
# liquid flux components QX[e], QY[e] of the elements; LAST = number of nodes, NEL = elements.
/RESULTS AT TIME:/ { sec = "node"; LAST = 0; NEL = 0; next }
sec == "node" && $1 == "node" { next }
sec == "node" && $1 ~ /^[0-9]+$/ && NF >= 2 { P[$1] = $2 + 0; LAST = $1; next }
sec == "node" && /Phase flux vectors/ { sec = "flux"; next }
sec == "flux" && $1 == "element" { next }
sec == "flux" && $1 ~ /^[0-9]+$/ { QX[$1] = $2 + 0; QY[$1] = $3 + 0; NEL = $1; next }
sec == "flux" { sec = "" }
function abs(x) { return x < 0 ? -x : x }
# Liquid viscosity (MPa s) and density (kg/m3) of the laws with their default parameters.
function mu(t) { return 2.1e-12 * exp(1808.5 / (t + 273.15)) }
function rho(p, t) { return 1002.6 * exp(4.5e-4 * (p - 0.1) - 3.4e-4 * t) }
# Hydrostatic pressure at depth d below a point held at p0 (exact for rho(p)).
function hydro(p0, d, t,   r0) { r0 = rho(p0, t); return p0 - log(1 - 4.5e-4 * 9.81e-6 * r0 * d) / 4.5e-4 }
