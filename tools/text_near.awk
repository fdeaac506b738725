# Compares a produced text with its reference: the same lines, each with the same layout (every
# digit in the same column) and the same words, and every number within a relative tolerance.
#   awk -v TOL=1e-14 -f text_near.awk <produced> <reference>
# For texts whose numbers of 16 and more digits come from the math library's exponentials,
# logarithms and powers, whose last bit differs from one CPU family to another.
function abs(x) { return x < 0 ? -x : x }
function number(t) { return t ~ /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/ }
FNR == NR { got[FNR] = $0; ngot = FNR; produced = FILENAME; next }
{ want[FNR] = $0; nwant = FNR }
END {
  if (ngot != nwant) { printf "%s: %d lines, the reference has %d\n", produced, ngot, nwant; exit 1 }
  bad = 0
  for (i = 1; i <= nwant; i++) {
    a = got[i]; b = want[i]
    if (a == b) continue
    la = a; lb = b
    gsub(/[0-9]/, "9", la); gsub(/[0-9]/, "9", lb)
    n = split(a, ta, " ")
    if (la != lb || n != split(b, tb, " ")) {
      printf "%s line %d, layout:\n  want %s\n  got  %s\n", produced, i, b, a; bad = 1; continue
    }
    for (k = 1; k <= n; k++) {
      if (ta[k] == tb[k]) continue
      x = ta[k] + 0; y = tb[k] + 0
      if (number(ta[k]) && number(tb[k]) && abs(x - y) <= TOL * (abs(x) > abs(y) ? abs(x) : abs(y))) continue
      printf "%s line %d, value %d: %s, the reference %s (tolerance %g relative)\n", produced, i, k, ta[k], tb[k], TOL
      bad = 1
    }
  }
  exit bad
}
