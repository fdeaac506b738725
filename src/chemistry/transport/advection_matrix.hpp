// Element terms of the component transport equations shared by both chemistries.
#pragma once

#include "base/channels.hpp"
#include "base/fview.hpp"

namespace porvane::chem::transport {

// Advection matrix of one element for a flux vector q(ndim) constant over the element:
// M(i, j) = integral over the element of N_j (q . grad N_i), so that the advective term of
// node i is sum_j M(i, j) c(j).  shape (ngradn1, points) holds, per integration point, the
// derivatives dN_k/dx_d (ndim per node, node after node) followed by the values N_k; V is the
// element volume (area in two dimensions) and weights(p) the volume of point p.  M is
// (nnel, nnel), by columns.
//
// Elements: the 2-node bar (ndim 1, ltype 1), the 3-node triangle (ndim 2, ltype 1), the
// 4-node quadrilateral with four points (ndim 2, ltype 5) and the 4-node tetrahedron (ndim 3,
// ltype 1).  The linear elements take the first point's gradients, every column then being the
// same vector; the quadrilateral is summed over its four points.  Any other element stops the
// run with its message on channel unit.
void advection_matrix(Channels& ch, int ndim, int nnel, int ltype, FView<const double, 1> q,
                      FView<const double, 2> shape, FView<double, 2> M, double V,
                      FView<const double, 1> weights, int unit);

}  // namespace porvane::chem::transport
