# Compares the nodal blocks of a GiD post-processing results file with reference values: every
# value of every block named in the reference, at every output time, within a relative
# tolerance (an absolute one for a reference value of 0).
#   awk -v REL=2e-6 -v ABS=1e-9 -v TIMES=3 -f chem_post_values.awk reference.ref root.post.res
# The reference holds lines "<block name>|<value>" (the name as the results file writes it,
# without its quotes, "Conc OH-(mol/kg_water)|1e-8"); lines beginning with "#" are comments.
# TIMES is the number of output times every named block must show.  Exit status 1 on the first
# fault of each block, with a line naming the block, the time, the node and the value.
function abs(x) { return x < 0 ? -x : x }
FNR == NR && /^#/ { next }
FNR == NR { split($0, f, "|"); want[f[1]] = f[2] + 0; next }
/^Result/ {
  name = $0; sub(/^Result */, "", name); sub(/ *Isochrones.*/, "", name); gsub(/"/, "", name)
  t = $0; sub(/.*Isochrones */, "", t); t = (t + 0) ""
  key = (name in want) ? name : ""
  if (key != "") { count[key]++; if (!(t in seen)) { seen[t] = 1; nt++ } }
  next
}
/^End Values/ { key = ""; next }
key != "" && $1 ~ /^[0-9]+$/ {
  v = $2 + 0; w = want[key]
  if ((w == 0 && abs(v) > ABS) || (w != 0 && abs(v - w) > REL * abs(w))) {
    if (!(key in reported)) printf "%s at t = %s node %s: %s, not %s\n", key, t, $1, $2, w
    reported[key] = 1; bad = 1
  }
  next
}
END {
  for (k in want) if (count[k] != TIMES) { printf "%s: %d output times, not %d\n", k, count[k], TIMES; bad = 1 }
  exit bad
}
