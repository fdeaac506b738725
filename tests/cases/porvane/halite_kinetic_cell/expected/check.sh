# Halite dissolving at the constant rate k of its law in the closed cell, at every output time t
# of cell.post.res (1, 2, 4, 6, 8 and 10 s), against expected/reference.ref (k, the halite at the
# start n0, its molar volume, the liquid total of Na and Cl at the start c0, the porosity):
#   1. the rate is k at every node;
#   2. the halite, the immobile total of its component, is n0 - k t: what the rate dissolved;
#   3. its volume fraction is that total times the molar volume;
#   4. the dissolved sodium and chloride are in the water: porosity * saturation * (liquid
#      total - c0) = k t, the saturation that of the element results;
#   5. no component has a liquid part where it holds none (Halite) or an immobile part (Na, Cl).
# The values are written to six digits: a relative tolerance of 5e-6 (half a unit of the sixth
# digit of a mantissa of 0.1) on the rate, the halite and its volume, 1.5e-5 on the water's
# totals (three written values).
set -u
case_dir=$1
awk '
function abs(x) { return x < 0 ? -x : x }
function near(a, b, rel) { return abs(a - b) <= rel * abs(b) }
FNR == NR && /^#/ { next }
FNR == NR { k = $1; n0 = $2; vm = $3; c0 = $4; phi = $5; next }
/^Result/ {
  t = $0; sub(/.*Isochrones */, "", t); t = (t + 0) ""
  name = $0; sub(/^Result */, "", name); sub(/ *Isochrones.*/, "", name); gsub(/"/, "", name)
  key = name ~ /^Liq_Sat_Deg/ ? "S" : name ~ /^Rate dissolution/ ? "rate" : \
        name ~ /^VolF Halite/ ? "V" : name ~ /^Liq Comp Na / ? "na" : name ~ /^Liq Comp Cl / ? "cl" : \
        name ~ /^Liq Comp Halite / ? "lh" : name ~ /^Imm Comp Halite / ? "n" : \
        name ~ /^Imm Comp (Na|Cl) / ? "zero" : ""
  if (key != "" && !(t in seen)) { seen[t] = 1; times[++nt] = t }
  next
}
/^End Values/ { key = ""; next }
key != "" && $1 ~ /^[0-9]+$/ { if (key == "zero" || key == "lh") { if ($2 + 0 != 0) { printf "t = %s: %s %s at %d\n", t, name, $2, $1; bad = 1 } } else val[key, t, $1 + 0] = $2 + 0; if (key == "rate") nodes[$1 + 0] = 1; next }
END {
  if (nt != 6) { print nt " output times"; exit 1 }
  for (i = 1; i <= nt; i++) {
    t = times[i]; kt = k * t; s = val["S", t, 1]
    for (n in nodes) {
      if (!near(val["rate", t, n], k, 5e-6)) { printf "t = %s node %d: rate %s\n", t, n, val["rate", t, n]; bad = 1 }
      if (!near(n0 - val["n", t, n], kt, 5e-6 * n0 / kt)) { printf "t = %s node %d: halite %s, not %s\n", t, n, val["n", t, n], n0 - kt; bad = 1 }
      if (!near(val["V", t, n], vm * val["n", t, n], 5e-6)) { printf "t = %s node %d: halite volume %s\n", t, n, val["V", t, n]; bad = 1 }
      for (j = 1; j <= 2; j++) {
        c = val[j == 1 ? "na" : "cl", t, n]
        if (!near(phi * s * (c - c0), kt, 1.5e-5)) { printf "t = %s node %d: %s in the water %s, not %s\n", t, n, j == 1 ? "Na" : "Cl", phi * s * (c - c0), kt; bad = 1 }
      }
    }
  }
  exit bad
}' "$case_dir/expected/reference.ref" cell.post.res
