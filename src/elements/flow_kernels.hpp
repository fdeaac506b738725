// Element kernels of the balance equations: weighted gradient products of node pairs,
// conductance matrices, element flux vectors, the element gravity vector and the mechanical
// dispersion tensor.  None of them allocates; all work on views of the caller's arrays.
//
// Layouts (see element_dims.hpp):
//   gradn_e   (ngradn1, ngradn2)   the columns of one element
//   volgp_e   (mnval)              its point volumes
//   gradprod  (ndim*ndim, npairs, mnval); one block (ndim*ndim, npairs) per point; slot
//             pair_slot(i, j, n) of a block, entry (a-1)*ndim + b = w_p dN_i/dx_a dN_j/dx_b
//   tensors   (ndim, ndim), by columns: C(a, b)
//   element matrices (n, n), by columns with the element's node count as leading dimension
#pragma once

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "elements/element_dims.hpp"

namespace porvane {

// Products of one point: block (ndim*ndim, npairs) from the point's column and weight.
// Every 1-D element is treated as the two-node bar.  Types without products leave the
// block as it was.
void point_gradient_products(int ndim, int n, FView<const double, 1> column, double w,
                             int ltype, FView<double, 2> block);

// Per element and iteration: the products of points 1..npts into blocks 1..npts of gradprod,
// then the strain-displacement matrices of the types that keep them (2-D ltype 2, 5, 9, 12,
// 14, 16; 3-D ltype 3, 33) into bmat(nbrows, ndim*mnnel, mnval).  Stops the run when a point
// of an axisymmetric element lies on the axis (message on d.genout_unit).
void shape_functions_ip(const ElementDims& d, Channels& ch, int n, int npts,
                        FView<const double, 2> gradn_e, FView<const double, 1> volgp_e, int ltype,
                        FView<double, 3> gradprod, FView<double, 3> bmat);

// Adds blocks 2..npts of gradprod into block 1 (all npairs slots): the element sum that the
// flow and heat terms pass to the conductance matrices.
void sum_gradprod_blocks(FView<double, 3> gradprod, int npts);

// M(i, j) = sum over points of w grad N_i . C . grad N_j for i != j from the products P
// (ndim*ndim, npairs), and M(i, i) = minus the sum of the row's other entries.  Only the
// leading n x n entries of M (n, n) are written; another ndim leaves M untouched.
void conductance_matrix(int ndim, int n, FView<const double, 2> C, FView<const double, 2> P,
                        FView<double, 2> M);
// The same with C the identity.
void conductance_matrix_pre(int ndim, int n, FView<const double, 2> P, FView<double, 2> M);

// Darcy-type flux of an element: q = -(kappa/mu) K (grad u - rho grav), grad u the element-mean
// gradient of the nodal values u(n); q(ndim) is zeroed first.  grav holds at least ndim values.
void gravity_flux_terms(int ndim, int n, FView<const double, 2> gradn_e, int ltype, double kappa,
                        double mu, double rho, FView<const double, 2> K,
                        FView<const double, 1> grav, FView<const double, 1> u,
                        FView<double, 1> q);
// q = -s grad u; q is not zeroed first (a type without a rule leaves it as it was).
void gravity_flux_terms_post(int ndim, int n, FView<const double, 2> gradn_e, int ltype,
                             double s, FView<const double, 1> u, FView<double, 1> q);
// q = -K grad u (no gravity); q is zeroed first.  The element-mean gradient is taken over the
// same points as gravity_flux_terms, except the centre column of 2-D ltype 5 and 3-D ltype 3.
void flux_terms_post(int ndim, int n, FView<const double, 2> gradn_e, int ltype,
                     FView<const double, 2> K, FView<const double, 1> u, FView<double, 1> q);

// Element gravity vector G(n): G_i = sum over points of w_p grad N_i . (-K grav).
void gravity_vector(int ndim, int n, FView<const double, 2> gradn_e, int ltype,
                    FView<const double, 1> volgp_e, FView<const double, 2> K,
                    FView<const double, 1> grav, FView<double, 1> G, int npts);

// Mechanical dispersion tensor D(ndim, ndim) = dt |q| I + (dl - dt) q q^T / |q| of the flux
// q(ndim); qn = |q|.  When |q|^2 < 1e-15, D is left as it was and qn = |q|^2.
void dispersion_tensor(int ndim, double dl, double dt, FView<double, 2> D,
                       FView<const double, 1> q, double& qn);

}  // namespace porvane
