// Extents of the element data and the views into it.
//
// The element library works on the work arrays of the run through views (FView: column-major,
// counted from 1).  Their layouts:
//
//   coord(ndim, numnp)                 first (current) coordinate set
//   lnods(mnnel, numel)                node numbers of every element, in element order
//   ltype(numel), nnel(numel), nvalel(numel), imatel(numel)
//   gradn(ngradn1, ngradn2, numel)     per element one column per integration point (column j =
//                                      point j), the element-centre column after the points for
//                                      2-D ltype 5 (column 5) and 3-D ltype 3 (column 9)
//   volgp(mnval, numel)                volume of every integration point
//   gradprod(ndim*ndim, npairs, mnval) weighted gradient products: block p (point p) of npairs
//                                      slots of ndim*ndim values; flat offset of block p is
//                                      (p-1)*npairs*ndim*ndim
//   bmat(nbrows, ndim*mnnel, mnval)    strain-displacement matrix of every point, stored by
//                                      columns; flat offset of point p is
//                                      (p-1)*nbrows*ndim*mnnel
//
// Within a gradn column: slot (k-1)*ndim+a = dN_k/dx_a; then, for types with more than one
// point, N_1..N_n; then type-specific values; slot ngradn1 = radius of the point when
// iaxisym > 0.
#pragma once

#include "base/fview.hpp"
#include "base/general_data.hpp"

namespace porvane {

// Number of stress and strain components (xx, yy, zz, xy, yz, zx).
inline constexpr int nstress = 6;
// 2*pi as the axisymmetric volumes use it.
inline constexpr double two_pi = 6.283185307179586;

// The general-data scalars that the element routines read.
struct ElementDims {
  int ndim = 2;
  int iaxisym = 0;
  int numnp = 0;
  int numel = 0;
  int mnnel = 0;    // stride of the node list of an element
  int mnval = 1;    // integration points per element, maximum
  int nummat = 0;
  int ngradn1 = 0;  // values per gradn column
  int ngradn2 = 0;  // gradn columns per element
  int npairs = 0;   // mnnel*(mnnel-1)/2
  int nbrows = 0;   // rows of a strain-displacement matrix: 4 in 2-D, ndim*(ndim+1)/2 otherwise
  int genout_unit = ChannelNumbers::genout_unit;  // channel of the echo listing <root>_gen.out
};

// The extents as the general-data reader derives them (a value of 0 for mnval is taken as 1).
ElementDims make_element_dims(int ndim, int iaxisym, int numnp, int numel, int mnnel, int mnval,
                              int nummat, int genout_unit = ChannelNumbers::genout_unit);

// The same from the general data of the run (nshp, nshpip, nnpair and nstrel are the names
// the general-data reader gives ngradn1, ngradn2, npairs and nbrows).
ElementDims element_dims(const RunData& rd);

// Nodes and integration points of an element type; 0 nodes and 1 point for a type that the
// dimension does not know.  Every 1-D element is a two-node bar with one point.
int element_nodes(int ndim, int ltype);
int element_points(int ndim, int ltype);

// The columns of one element in gradn: (ngradn1, ngradn2).
template <class T>
inline FView<T, 2> element_gradn(FView<T, 3> gradn, idx_t e) {
  return FView<T, 2>(&gradn(1, 1, e), gradn.extent(1), gradn.extent(2));
}
// The column of point p of an element: (ngradn1).
template <class T>
inline FView<T, 1> gradn_column(FView<T, 2> gradn_e, idx_t p) {
  return FView<T, 1>(&gradn_e(1, p), gradn_e.extent(1));
}
// The integration-point volumes of one element: (mnval).
template <class T>
inline FView<T, 1> element_volgp(FView<T, 2> volgp, idx_t e) {
  return FView<T, 1>(&volgp(1, e), volgp.extent(1));
}
// Block p of gradprod: (ndim*ndim, npairs).
template <class T>
inline FView<T, 2> gradprod_block(FView<T, 3> gradprod, idx_t p) {
  return FView<T, 2>(&gradprod(1, 1, p), gradprod.extent(1), gradprod.extent(2));
}
// The strain-displacement matrix of point p: (nbrows, ndim*mnnel).
template <class T>
inline FView<T, 2> bmat_point(FView<T, 3> bmat, idx_t p) {
  return FView<T, 2>(&bmat(1, 1, p), bmat.extent(1), bmat.extent(2));
}

// Slot of node pair (i, j), i < j, of an element of n nodes in the row-major upper triangle.
inline constexpr int pair_slot(int i, int j, int n) { return (i - 1) * n - i * (i - 1) / 2 + (j - i); }

}  // namespace porvane
