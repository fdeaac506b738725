// Eigenvalues and eigenvectors of a small real symmetric matrix by the cyclic Jacobi method
// (thresholded rotations in the first three sweeps), and their ordering.  The permeability
// update and the anisotropic rock model call them on 3 x 3 tensors, jacobi_eigen then
// sort_eigen, and rely on the descending order and on the eigenvectors being the matching
// columns of v.
#pragma once

#include "base/fview.hpp"

namespace porvane {
class Channels;
}

namespace porvane::flow {

// a(np, np): the leading n x n block is the symmetric input; only its diagonal and upper
// triangle are read, and the upper triangle is destroyed (zero on return); the diagonal and
// the lower triangle are not written.  d(n): eigenvalues; v(np, n): orthonormal eigenvectors,
// column k for d(k); nrot: the number of rotations.  Returns false when 50 sweeps do not
// converge.
bool jacobi_eigen_try(FView<double, 2> a, int n, FView<double, 1> d, FView<double, 2> v, int& nrot);

// The same, stopping the run with a message when it does not converge.
void jacobi_eigen(Channels& ch, FView<double, 2> a, int n, FView<double, 1> d, FView<double, 2> v,
                  int& nrot);

// Sorts d(1..n) into descending order (among equal values the last one found is taken first)
// and permutes the columns of v(np, n) alike.
void sort_eigen(FView<double, 1> d, FView<double, 2> v, int n);

}  // namespace porvane::flow
