// Mechanical element kernels of one integration point: strain-displacement matrices, the
// stiffness, the coupling with a nodal scalar, the internal forces and the equivalent nodal
// vector of a uniform body force.  None of them allocates.
//
// Layouts (see element_dims.hpp):
//   column    (ngradn1)                  the point's gradn column
//   b_point   (nbrows, ndim*mnnel)       the point's strain-displacement matrix, by columns;
//             rows xx, yy, zz, xy in 2-D (zz the hoop or out-of-plane strain), xx, yy, zz,
//             xy, yz, zx in 3-D; column (k-1)*ndim + a = displacement component a of node k
//   dmat      (nstress, nstress)         stress-strain matrix of the point, by columns
//   K         (ndim*n, ndim*n)           by columns, leading dimension ndim*n
//   C         (ndim*n, n)                coupling matrix, column j = scalar of node j
//   F, Q      (ndim*n)                   node-major: (k-1)*ndim + a
//   stress-like vectors (nstress) in the order xx, yy, zz, xy, yz, zx
//
// Axisymmetry: the radial displacement component is component iaxisym in 2-D (1: x is the
// radius, 2: y is the radius; any other positive value acts as 1), the only one in 1-D; every
// hoop term of these kernels, of the stored matrices and of calc_strain uses it.
#pragma once

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "elements/element_dims.hpp"

namespace porvane {

// The displacement component that carries the hoop terms (1 or 2).
inline int radial_component(const ElementDims& d) { return d.ndim == 2 && d.iaxisym == 2 ? 2 : 1; }

// Strain-displacement matrices of the npts points of an element into bmat(nbrows,
// ndim*mnnel, mnval): every 2-D type (volumetric averaging for ltype 5, the hoop row N_i/r
// when iaxisym > 0 except for joints, the relative-displacement matrix of the joint at point
// 1), the volumetric-averaged hexahedron (3-D ltype 3) and the ten-node tetrahedron (33).
// Nothing for 1-D or other 3-D types.  A radius below 1e-20 stops the run.
void shape_ni_over_r(const ElementDims& d, Channels& ch, int n, int npts,
                     FView<const double, 2> gradn_e, int ltype, FView<double, 3> bmat);

// Stiffness of one point, K = w B^T (D B): from the stored matrix (2-D ltype 2, 5, 9, 12, 14;
// 3-D 3, 33), from the node-pair gradient products gp_block (ndim*ndim, npairs) with zero
// row sums for the diagonal blocks (the other types, with hoop terms for 1-D and 2-D ltype
// 1, 3, 4, 6), or the joint rule (2-D ltype 16).  insym = 0 mirrors the upper triangle of the
// stored-matrix form.  K is overwritten.
void stiffness_matrix(const ElementDims& d, int n, int ltype, FView<const double, 2> dmat,
                      FView<const double, 2> gp_block, FView<const double, 2> b_point,
                      FView<const double, 1> column, double w, FView<double, 2> K, int insym);

// C(alpha, j) = w (B^T v)_alpha Nbar_j, plus hoop terms; joint rules for 2-D ltype 16 and
// 3-D ltype 23.  Types without a rule leave C unchanged.
void coupling_matrix(const ElementDims& d, int n, int ltype, FView<const double, 1> v,
                     FView<const double, 1> column, FView<const double, 2> b_point, double w,
                     FView<double, 2> C);

// F = w B^T sigma, plus the hoop share; joint rules for 2-D ltype 16 and 3-D ltype 23.
// Types without a rule leave F unchanged.
void internal_force_vector(const ElementDims& d, int n, int ltype, FView<const double, 1> sigma,
                           FView<const double, 1> column, FView<const double, 2> b_point,
                           double w, FView<double, 1> F);

// Q(component a of node k) = w q_a Nbar_k for a uniform vector q(ndim).  Types without a
// rule (2-D joint among them) leave Q unchanged.
void elem_nodal_vector(int ndim, int n, int ltype, FView<const double, 1> q,
                       FView<const double, 1> column, double w, FView<double, 1> Q);

}  // namespace porvane
