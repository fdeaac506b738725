# Calcite dissolved from the column by the inflowing water, at every output time t of
# front.post.res (the first step, 5e5 s, then about every 2.5e6 s to 1e7 s), against the sharp front of local
# equilibrium (expected/reference.ref, from tools/make_transport_cases.py: c_eq, the calcite
# volume fraction at equilibrium V_eq, the porosity of the dissolved zone phi1, the front
# velocity v_f, the Darcy flux q, the viscosity mu, the permeability k0 and porosity phi0 of
# the Kozeny law).  x_f = v_f t is the front; an element or node lies behind it when it is at
# least one element length (dx = 10 mm) short of x_f, ahead of it when at least dx beyond.
#   1. the dissolved length, sum over the elements of dx (phi - phi0) / V_eq, is x_f within
#      1e-5 m (the porosities are written to 6 digits: 10 elements x 5e-7 / V_eq x dx = 5e-6 m;
#      the thin boundary layer of dispersion at the front stores less than 1e-6 m);
#   2. the porosity gained is the calcite volume lost: the same length from the nodes' calcite
#      volume fractions (their shares of the bars) within 5e-6 m;
#   3. behind the front the calcite is gone and the porosity is phi1, ahead of it calcite and
#      water are at equilibrium (V_eq, Ca+2 = CO3-2 = c_eq / 1000 mol/kg) and the porosity is
#      phi0;
#   4. the permeability of every element behind or ahead of the front is k0 times the Kozeny
#      factor of its porosity (relative 2e-5: six digits).  The results of a step are written
#      after the porosity update that follows it and before the next step takes the new
#      permeabilities, so at the front, where the porosity changed during the step, the
#      permeability lies between k0 and the Kozeny value of the porosity written;
#   5. the pressure drop over every element is q mu dx / k of that element (relative 3e-4:
#      six digits of a drop of about 5e-3 MPa in 0.3 MPa): the flow takes the new
#      permeability;
#   6. (below) the Python readers of docs/OUTPUT.md read the file whole.
awk -v dx=0.01 '
function abs(x) { return x < 0 ? -x : x }
FNR == NR && /^#/ { next }
FNR == NR { ceq = $1; veq = $2; phi1 = $3; vf = $4; q = $5; mu = $6; k0 = $7; phi0 = $8; next }
/^Result/ {
  t = $0; sub(/.*Isochrones */, "", t); t = (t + 0) ""
  name = $0; sub(/^Result */, "", name); sub(/ *Isochrones.*/, "", name); gsub(/"/, "", name)
  key = name == "Liquid_Pressure" ? "P" : name == "Porosity" ? "phi" : name == "Permeability" ? "k" : \
        name ~ /^VolF Calcite/ ? "V" : name ~ /^Conc Ca\+2/ ? "ca" : name ~ /^Conc CO3-2/ ? "co3" : ""
  if (!(t in seen)) { seen[t] = 1; times[++nt] = t }
  next
}
/^End Values/ { key = ""; next }
key != "" && $1 ~ /^[0-9]+$/ { val[key, t, $1 + 0] = $2 + 0; if (key == "phi" && $1 + 0 > ne) ne = $1 + 0; next }
END {
  if (nt < 5) { print nt " output times"; exit 1 }
  nn = ne + 1
  for (i = 1; i <= nt; i++) {
    t = times[i]; xf = vf * t; xd = 0; xm = 0; worst_k = 0; worst_p = 0; prof = 0
    for (e = 1; e <= ne; e++) {
      phi = val["phi", t, e]; xd += dx * (phi - phi0) / veq
      xc = (e - 0.5) * dx
      if (xc <= xf - dx && abs(phi - phi1) > 2e-6) { printf "t = %s: element %d behind the front, porosity %s\n", t, e, phi; prof = 1 }
      if (xc >= xf + dx && abs(phi - phi0) > 1e-6) { printf "t = %s: element %d ahead of the front, porosity %s\n", t, e, phi; prof = 1 }
      f = phi^3 * (1 - phi0)^2 / ((1 - phi)^2 * phi0^3)
      k = val["k", t, e] / k0
      if (xc <= xf - dx || xc >= xf + dx) { r = abs(k / f - 1); if (r > worst_k) worst_k = r }
      else if (k < 1 - 2e-5 || k > f * (1 + 2e-5)) { printf "t = %s: element %d at the front, porosity %s, permeability %s\n", t, e, phi, val["k", t, e]; prof = 1 }
      dp = val["P", t, e] - val["P", t, e + 1]
      r = abs(dp / (q * mu * dx / val["k", t, e]) - 1); if (r > worst_p) worst_p = r
    }
    for (n = 1; n <= nn; n++) {
      w = (n == 1 || n == nn) ? dx / 2 : dx
      v = val["V", t, n]; xm += w * (veq - v) / veq
      x = (n - 1) * dx
      if (x <= xf - dx && v > 1e-9) { printf "t = %s: node %d behind the front, calcite %s\n", t, n, v; prof = 1 }
      if (x >= xf + dx && (abs(v - veq) > 1e-8 || abs(val["ca", t, n] - ceq / 1000) > 1e-10 ||
                           abs(val["co3", t, n] - ceq / 1000) > 1e-10)) {
        printf "t = %s: node %d ahead of the front, calcite %s, Ca+2 %s, CO3-2 %s\n", t, n, v, val["ca", t, n], val["co3", t, n]; prof = 1
      }
    }
    printf "t = %s s: front %.6f m, dissolved length %.6f m from the porosity, %.6f m from the calcite; permeability %.1e, pressure drops %.1e off\n", t, xf, xd, xm, worst_k, worst_p
    if (abs(xd - xf) > 1e-5 || abs(xm - xd) > 5e-6 || worst_k > 2e-5 || worst_p > 3e-4 || prof) bad = 1
  }
  if (vf * times[nt] < 2 * dx) { print "the front has not crossed two elements"; bad = 1 }
  exit bad
}' "$1/expected/reference.ref" front.post.res
status=$?
# 6. The Python readers of docs/OUTPUT.md read this results file whole (block names between
#    double quotes, with blanks in them) and a history table of the cases, as the line-by-line
#    reading of tools/check_doc_readers.py does.
python3 "$PORVANE_TOOLS/check_doc_readers.py" "$PORVANE_TOOLS/../docs/OUTPUT.md" front.post.res \
  "$1/../grid_free/expected/fort.50" || status=1
exit $status
