// Strain-displacement matrices at the integration points.
#include "base/fatal.hpp"
#include "elements/mech_kernels.hpp"

namespace porvane {

namespace {

// Any radius below 1e-20, negative ones included, stops the run.
double checked_radius(const ElementDims& d, Channels& ch, double r) {
  if (r < 1e-20)
    fatal_stop(ch, d.genout_unit,
               {"integration point on the symmetry axis", "cannot compute Ni/r "});
  return r;
}

// Column npts+1 of g is the element centre. For ltype 5 each normal row gets one third of the gap
// between the centre's and the point's volumetric terms. The x column's trace is then
// (gx+ax)+ax+(hx+ax) = gcx+hc when the radius is x, so the trace takes the centre value while the
// rest keeps the point's.
void plane_matrices(const ElementDims& d, Channels& ch, int n, int npts,
                    FView<const double, 2> g, int ltype, FView<double, 3> bmat) {
  const bool hoop = d.iaxisym > 0 && ltype != 16;
  const bool averaged = ltype == 5;
  const int radial = radial_component(d);
  const int centre = npts + 1;
  double rc = 0.0;
  // The centre radius is checked once, and only when both hoop and averaging are on.
  if (hoop && averaged) rc = checked_radius(d, ch, g(d.ngradn1, centre));
  for (int p = 1; p <= npts; ++p) {
    FView<double, 2> b = bmat_point(bmat, p);
    const double r = hoop ? checked_radius(d, ch, g(d.ngradn1, p)) : 0.0;
    for (int i = 1; i <= n; ++i) {
      const double gx = g(2 * i - 1, p), gy = g(2 * i, p);
      const double gcx = averaged ? g(2 * i - 1, centre) : gx;
      const double gcy = averaged ? g(2 * i, centre) : gy;
      double ax = (gcx - gx) / 3, ay = (gcy - gy) / 3;
      double h = 0.0, hc = 0.0;
      if (hoop) {
        h = g(2 * n + i, p) / r;
        // N_i/r at the centre of a bilinear quadrilateral.
        hc = averaged ? 0.25 / rc : h;
      }
      // Without averaging gcx = gx and hc = h, so ax and ay stay 0.
      if (radial == 1) ax += (hc - h) / 3;
      else ay += (hc - h) / 3;
      const double hx = radial == 1 ? h : 0.0, hy = radial == 2 ? h : 0.0;
      b(1, 2 * i - 1) = gx + ax;
      b(2, 2 * i - 1) = ax;
      b(3, 2 * i - 1) = hx + ax;
      b(4, 2 * i - 1) = gy;
      b(1, 2 * i) = ay;
      b(2, 2 * i) = gy + ay;
      b(3, 2 * i) = hy + ay;
      b(4, 2 * i) = gx;
    }
  }
  // The joint overwrites point 1 after the loop; its rows are relative displacements, not strains.
  if (ltype == 16) {
    // Relative displacements of the joint: rows 1-2 u(2) - u(1), rows 3-4 u(3) - u(4).
    FView<double, 2> b = bmat_point(bmat, 1);
    for (int c = 1; c <= 8; ++c)
      for (int r = 1; r <= 4; ++r) b(r, c) = 0.0;
    b(1, 1) = -1; b(1, 3) = 1;
    b(2, 2) = -1; b(2, 4) = 1;
    b(3, 5) = 1;  b(3, 7) = -1;
    b(4, 6) = 1;  b(4, 8) = -1;
  }
}

void hexahedron_matrices(int npts, FView<const double, 2> g, FView<double, 3> bmat) {
  const int centre = npts + 1;
  for (int p = 1; p <= npts; ++p) {
    FView<double, 2> b = bmat_point(bmat, p);
    for (int k = 1; k <= 8; ++k) {
      const int s = 3 * (k - 1);
      const double gx = g(s + 1, p), gy = g(s + 2, p), gz = g(s + 3, p);
      // This is the same one-third volumetric averaging for eight nodes, with no hoop terms.
      const double jx = (g(s + 1, centre) - gx) / 3;
      const double jy = (g(s + 2, centre) - gy) / 3;
      const double jz = (g(s + 3, centre) - gz) / 3;
      const double cx[6] = {gx + jx, jx, jx, gy, 0, gz};
      const double cy[6] = {jy, gy + jy, jy, gx, gz, 0};
      const double cz[6] = {jz, jz, gz + jz, 0, gy, gx};
      for (int r = 1; r <= 6; ++r) {
        b(r, s + 1) = cx[r - 1];
        b(r, s + 2) = cy[r - 1];
        b(r, s + 3) = cz[r - 1];
      }
    }
  }
}

void plain_solid_matrices(int n, int npts, FView<const double, 2> g, FView<double, 3> bmat) {
  for (int p = 1; p <= npts; ++p) {
    FView<double, 2> b = bmat_point(bmat, p);
    // Every column is zeroed first, so columns of slots beyond n read as zero.
    for (idx_t c = 1; c <= b.extent(2); ++c)
      for (int r = 1; r <= 6; ++r) b(r, c) = 0.0;
    for (int k = 1; k <= n; ++k) {
      const int s = 3 * (k - 1);
      const double gx = g(s + 1, p), gy = g(s + 2, p), gz = g(s + 3, p);
      b(1, s + 1) = gx; b(4, s + 1) = gy; b(6, s + 1) = gz;
      b(2, s + 2) = gy; b(4, s + 2) = gx; b(5, s + 2) = gz;
      b(3, s + 3) = gz; b(5, s + 3) = gy; b(6, s + 3) = gx;
    }
  }
}

}  // namespace

void shape_ni_over_r(const ElementDims& d, Channels& ch, int n, int npts,
                     FView<const double, 2> gradn_e, int ltype, FView<double, 3> bmat) {
  // 1-D and other 3-D types leave bmat untouched.
  if (d.ndim == 2) {
    plane_matrices(d, ch, n, npts, gradn_e, ltype, bmat);
  } else if (d.ndim == 3) {
    if (ltype == 3) hexahedron_matrices(npts, gradn_e, bmat);
    else if (ltype == 33) plain_solid_matrices(n, npts, gradn_e, bmat);
  }
}

}  // namespace porvane
