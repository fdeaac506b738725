# Helpers of the checks of the CASM cases, read after mech_listing.awk.
# point_invariants(el, p, shift): invariants of the stress of point p of element el as the model
# sees it, compression positive with shift (a pore pressure) taken from the normal components:
# P the mean stress, Q = sqrt(3 J2), ETA = Q/P, THETA the Lode angle in radians (-pi/6 in
# triaxial compression, two equal minor principal stresses; +pi/6 in extension), from the
# ordered principal stresses (well conditioned at the meridians, unlike the arcsine of J3).
# The shear components of the points of these samples vanish; the check bounds them apart.
# worst(name, err) keeps the largest err of every name in WORST[name].
function point_invariants(el, p, shift,    a, b, c, t, j2) {
  a = -S[el, p, 1] - shift; b = -S[el, p, 2] - shift; c = -S[el, p, 3] - shift
  P = (a + b + c) / 3
  j2 = ((a - b) ^ 2 + (b - c) ^ 2 + (c - a) ^ 2) / 6 + S[el, p, 4] ^ 2 + S[el, p, 5] ^ 2 + S[el, p, 6] ^ 2
  Q = sqrt(3 * j2)
  ETA = P != 0 ? Q / P : 0
  if (a < b) { t = a; a = b; b = t }
  if (b < c) { t = b; b = c; c = t }
  if (a < b) { t = a; a = b; b = t }
  THETA = a > c ? atan2(2 * b - a - c, sqrt(3) * (a - c)) : 0
}
function worst(name, err) { if (!(name in WORST) || err > WORST[name]) WORST[name] = err }
