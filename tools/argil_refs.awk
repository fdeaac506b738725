# Closed forms of the rock model's end-to-end cases, as awk functions for their checks (with
# mech_listing.awk or mech_reactions.awk); compression positive.
#
# oedometer_references(E, nu, n, nup, G): the three squares of argillite_oedometer, the
# bedding of square el turned by alpha = (el - 1) pi/4, strained by the vertical strain alone.
# With E' = E/n and Delta = 1 - nu - 2 n nup^2 the stiffnesses in the material axes are D11, D12,
# D13, D33 and G (set as globals); oed[el, k] is stress k (xx, yy, zz, xy) per unit vertical
# strain, with c = cos(alpha), s = sin(alpha):
#   yy: c^4 D33 + s^4 D11 + 2 s^2 c^2 (D13 + 2 G)
#   xx: s^2 c^2 (D11 + D33 - 4 G) + (s^4 + c^4) D13
#   zz: s^2 D12 + c^2 D13
#   xy: s c (s^2 (D11 - D13 - 2 G) - c^2 (D33 - D13 - 2 G))
function oedometer_references(E, nu, n, nup, G,   d, el, a, c, s) {
  d = 1 - nu - 2 * n * nup ^ 2
  D11 = E * (1 - n * nup ^ 2) / ((1 + nu) * d); D12 = E * (nu + n * nup ^ 2) / ((1 + nu) * d)
  D13 = E * nup / d; D33 = E / n * (1 - nu) / d
  pi = atan2(0, -1)
  for (el = 1; el <= 3; el++) {
    a = (el - 1) * pi / 4; c = cos(a); s = sin(a)
    oed[el, 2] = c ^ 4 * D33 + s ^ 4 * D11 + 2 * s ^ 2 * c ^ 2 * (D13 + 2 * G)
    oed[el, 1] = s ^ 2 * c ^ 2 * (D11 + D33 - 4 * G) + (s ^ 4 + c ^ 4) * D13
    oed[el, 3] = s ^ 2 * D12 + c ^ 2 * D13
    oed[el, 4] = s * c * (s ^ 2 * (D11 - D13 - 2 * G) - c ^ 2 * (D33 - D13 - 2 * G))
  }
}

# triaxial_references(): the two samples of argillite_triaxial (phi 30 degrees, c 1 MPa, the
# radial stress s3 = 2 MPa, E = 1000 MPa) on the compression meridian: peak[m] the axial stress
# at the peak and ratio[m] = n3/n1 the radial over the axial plastic strain increment, m = 1
# for code 4 (Drucker-Prager through the compression meridian: J - a p - b c = 0) and m = 2 for
# code 1 (Mohr-Coulomb J K - p sin(phi) - c cos(phi) = 0 with K rounded beyond thetaT = 25
# degrees as A - B sin(3 theta), the value and slope of K at thetaT).
function triaxial_references(   q, tt, kt, dk, B, A) {
  pi = atan2(0, -1); r3 = sqrt(3); phi = pi / 6; sp = sin(phi); cp = cos(phi); E = 1000; s3 = 2
  a = 6 * sp / (r3 * (3 - sp)); b = 6 * cp / (r3 * (3 - sp))
  q = (a * s3 + b) / (1 / r3 - a / 3); peak[1] = s3 + q
  ratio[1] = (-1 / (2 * r3) - a / 3) / (1 / r3 - a / 3)
  tt = 25 * pi / 180
  kt = cos(tt) - sin(tt) * sp / r3; dk = -sin(tt) - cos(tt) * sp / r3
  B = -dk / (3 * cos(3 * tt)); A = kt + B * sin(3 * tt); K = A - B
  q = (s3 * sp + cp) / (K / r3 - sp / 3); peak[2] = s3 + q
  ratio[2] = (-K / (2 * r3) - sp / 3) / (K / r3 - sp / 3)
}

# triaxial_stress_errors(b, ea): the stresses of every point of block b of the listing
# (mech_listing.awk) against the closed form at the axial strain ea, folded into the globals
# ea1 (the axial stress 2 + E ea up to the peak, relative), ea3 (the radial and hoop stress
# s3, MPa) and es (the shears 0, MPa); triaxial_references() first.  Elements 1-3 are sample 1,
# 4-6 sample 2.
function triaxial_stress_errors(b, ea,   el, m, ref, p, k, x) {
  for (el = 1; el <= NEL; el++) {
    m = el <= 3 ? 1 : 2
    ref = 2 + E * ea; if (ref > peak[m]) ref = peak[m]
    for (p = 1; p <= NPT[el]; p++) {
      x = abs(-SB[b, el, p, 2] - ref) / ref; if (x > ea1) ea1 = x
      for (k = 1; k <= 3; k += 2) { x = abs(-SB[b, el, p, k] - s3); if (x > ea3) ea3 = x }
      for (k = 4; k <= 6; k++) { x = abs(SB[b, el, p, k]); if (x > es) es = x }
    }
  }
}
