// Strains from nodal displacements: one point (calc_strain) and every point of the mesh
// (strains_all_points), and the rotation of an engineering-strain vector into rotated axes
// (rot_strain_matrix).
#pragma once

#include <vector>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "elements/element_dims.hpp"

namespace porvane {

// Strain (engineering shears, tension positive) of one point into s(nstress), in the order
// xx, yy, zz, xy, yz, zx, from the element displacements ue(ndim*n) (component a of node k
// at (k-1)*ndim + a).  2-D ltype 2, 5, 12 and 3-D ltype 3, 33 use the stored matrix b_point
// (nbrows, ndim*mnnel); the other types use the gradients of the column, with the hoop strain
// (component 3 in 2-D, 2 in 1-D) the mean nodal radial displacement over the radius of the
// point when iaxisym > 0; joints use their relative displacements; segments give zero.
// Every 1-D element is the two-node bar.
void calc_strain(const ElementDims& d, int n, FView<const double, 1> column, int ltype,
                 FView<const double, 1> ue, FView<double, 1> s, FView<const double, 2> b_point);

// Scratch of strains_all_points, sized once for the run: the strain-displacement matrices and
// the displacements of one element.
struct StrainScratch {
  std::vector<double> bmat;  // nbrows * ndim*mnnel * mnval
  std::vector<double> ue;    // ndim * mnnel
  explicit StrainScratch(const ElementDims& d)
      : bmat(static_cast<size_t>(d.nbrows) * d.ndim * d.mnnel * d.mnval),
        ue(static_cast<size_t>(d.ndim) * d.mnnel) {}
};

// eps(nstress, mnval, nelstr): the strain of every point of every element from the nodal
// unknowns u (ndf per node, the displacements first), with tensor (halved) shears; points
// beyond an element's count stay 0.  Stops the run when a point of an axisymmetric element
// of the stored-matrix types lies on the axis.
void strains_all_points(const ElementDims& d, Channels& ch, int ndf, FView<const double, 1> u,
                        FView<const int, 1> nvalel, FView<const int, 1> nnel,
                        FView<const int, 2> lnods, FView<const int, 1> ltype,
                        FView<const double, 3> gradn, FView<double, 3> eps,
                        StrainScratch& scratch);

// The two invariants of a six-component vector v(:, p, e) at every point p = 1..nvalel(e) of
// every element, compression counted positive (w = -v):
//     out(1, p, e) = w1 + w2 + w3,
//     out(2, p, e) = sqrt(2/3 ((w1-w2)^2 + (w2-w3)^2 + (w3-w1)^2) + w4^2 + w5^2 + w6^2),
// every other slot 0.  For a strain with tensor shears the first is the volumetric strain;
// for a stress it is three times the mean stress.  v (nstress, mnval, nelstr),
// out (2, mnval, nelstr).
void stress_invariants(FView<const double, 3> v, FView<const int, 1> nvalel,
                       FView<double, 3> out);

// T(6, 6): carries an engineering-strain vector (xx, yy, zz, xy, yz, zx) from the global axes
// into the axes rotated by A about z (from x towards y) and then by B about the new y axis:
// x' = (cA cB, sA cB, -sB), y' = (-sA, cA, 0), z' = (cA sB, sA sB, cB); eps' = T eps.  Every
// entry of T is written.  Strains only: the shear columns carry no factor 2 on normal rows.
void rot_strain_matrix(FView<double, 2> T, double A, double B);

}  // namespace porvane
