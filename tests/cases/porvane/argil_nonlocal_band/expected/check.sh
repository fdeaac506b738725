# A softening plane-strain column (rock model, criterion code 6) shortened at its top, on a
# coarse mesh (10 rows, this folder) and a fine one (20 rows, fine/), with the non-local
# averaging of the hardening measure (internal length 0.15 m); local/coarse and local/fine are
# the same problems without it.  The load is the mean vertical stress of the top element (MPa),
# taken from the results listing at top displacements of 3 to 8 mm by linear interpolation
# between the results blocks (the peak lies near 1.5 mm; the penalty meets the prescribed top
# displacement within 0.1 um).
# Checks (see README.md):
#   - with the averaging the two meshes give the same load after the peak within 3 %;
#   - the load has fallen after the peak: at 8 mm below 0.75 of the largest load;
#   - without the averaging the two meshes differ by more than 25 % at 8 mm.
fail=0
for d in fine local/coarse local/fine; do
  (cd "$d" && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual) || { echo "the run in $d failed"; fail=1; }
done
[ $fail = 0 ] || exit 1

# The loads at 3, 4, ..., 8 mm, then the largest load, of the run in folder $1 with $2 nodes.
loads() {
  awk -v NNODE="$2" -v NDIM=2 -f "$PORVANE_TOOLS/mech_listing.awk" -f /dev/stdin "$1/anl_gri.dat" "$1/anl_out.out" <<'AWK'
END {
  top = 0
  for (b = 1; b <= NB; b++) {
    d[b] = -UB[b, LAST, 2]; f[b] = 0
    for (p = 1; p <= 4; p++) f[b] -= SB[b, NEL, p, 2] / 4
    if (f[b] > top) top = f[b]
  }
  for (k = 3; k <= 8; k++) {
    x = k * 1e-3; v = "none"
    for (b = 2; b <= NB; b++)
      if (d[b - 1] <= x + 1e-7 && d[b] >= x - 1e-7) {
        v = f[b - 1] + (f[b] - f[b - 1]) * (x - d[b - 1]) / (d[b] - d[b - 1]); break
      }
    printf "%s ", v
  }
  printf "%s\n", top
}
AWK
}

awk -v c="$(loads . 22)" -v f="$(loads fine 42)" -v lc="$(loads local/coarse 22)" -v lf="$(loads local/fine 42)" 'BEGIN {
  split(c, C); split(f, F); split(lc, LC); split(lf, LF)
  for (k = 1; k <= 7; k++) if (C[k] == "none" || F[k] == "none" || LC[k] == "none" || LF[k] == "none") { print "argil_nonlocal_band: a displacement was not reached"; exit 1 }
  worst = 0
  for (k = 1; k <= 6; k++) { e = (C[k] - F[k]) / F[k]; if (e < 0) e = -e; if (e > worst) worst = e }
  fall = C[6] / C[7]
  local = (LC[6] - LF[6]) / LF[6]; if (local < 0) local = -local
  printf "argil_nonlocal_band: load at 8 mm %.4f (coarse) %.4f (fine) MPa, largest difference after the peak %.2f %% (tol 3 %%); at 8 mm %.2f of the largest load (below 0.75); without the averaging %.4f and %.4f, %.0f %% apart (above 25 %%)\n", C[6], F[6], 100 * worst, fall, LC[6], LF[6], 100 * local
  exit (worst <= 0.03 && fall < 0.75 && local > 0.25) ? 0 : 1
}'
