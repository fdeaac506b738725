/*
 * Builds the extents of the element arrays in one of two ways: from the separate general-data
 * scalars, or by copying what the run's stored dimensions already hold. It also maps element type
 * codes to node and integration-point counts for each dimension. make_element_dims derives
 * ngradn1, ngradn2, npairs and nbrows itself, while element_dims only copies their stored
 * counterparts. An unknown type gives 0 nodes and 1 point.
 */
#include "elements/element_dims.hpp"

namespace porvane {

ElementDims make_element_dims(int ndim, int iaxisym, int numnp, int numel, int mnnel, int mnval,
                              int nummat, int genout_unit) {
  ElementDims d;
  d.ndim = ndim;
  d.iaxisym = iaxisym;
  d.numnp = numnp;
  d.numel = numel;
  d.mnnel = mnnel;
  // A zero or negative point count becomes 1, so that ngradn2 and the mnval extents stay at least
  // 1.
  d.mnval = mnval < 1 ? 1 : mnval;
  d.nummat = nummat;
  if (ndim == 2)
    d.ngradn1 = 21;
  else
    d.ngradn1 = d.mnval > 1 ? 10 * ndim + 10 : 4 * ndim;
  // One more slot holds the radius of the point in axisymmetry.
  if (iaxisym > 0) d.ngradn1 += 1;
  // One column more than the points leaves room for a centre column; for example mnval 8 gives 9.
  d.ngradn2 = d.mnval > 1 ? d.mnval + 1 : 1;
  // Four nodes give 6 pairs.
  d.npairs = mnnel * (mnnel - 1) / 2;
  // 1-D gives 1 row and 3-D gives 6.
  d.nbrows = ndim == 2 ? 4 : ndim * (ndim + 1) / 2;
  d.genout_unit = genout_unit;
  return d;
}

ElementDims element_dims(const RunData& rd) {
  const Dimensions& dm = rd.dims;
  ElementDims d;
  d.ndim = dm.ndim;
  d.iaxisym = dm.iaxisym;
  d.numnp = dm.numnp;
  d.numel = dm.numel;
  d.mnnel = dm.mnnel;
  d.mnval = dm.mnval < 1 ? 1 : dm.mnval;
  d.nummat = dm.nummat;
  d.ngradn1 = dm.nshp;
  d.ngradn2 = dm.nshpip;
  d.npairs = dm.nnpair;
  d.nbrows = dm.nstrel;
  d.genout_unit = rd.units.genout_unit;
  return d;
}

int element_nodes(int ndim, int ltype) {
  if (ndim == 1) return 2;
  if (ndim == 2) {
    switch (ltype) {
      case 1: case 14: return 3;
      case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 16: return 4;
      case 8: return 2;
      case 12: return 6;
      default: return 0;
    }
  }
  if (ndim == 3) {
    switch (ltype) {
      case 1: return 4;
      case 2: case 23: case 25: case 26: return 6;
      case 3: return 8;
      case 8: return 2;
      case 33: return 10;
      default: return 0;
    }
  }
  return 0;
}

int element_points(int ndim, int ltype) {
  if (ndim == 2) {
    switch (ltype) {
      case 2: case 5: case 7: case 9: return 4;
      case 4: case 6: return 2;
      case 12: return 3;
      default: return 1;
    }
  }
  if (ndim == 3) {
    switch (ltype) {
      case 2: return 2;
      case 25: return 3;
      case 26: return 6;
      case 3: return 8;
      case 33: return 4;
      default: return 1;
    }
  }
  return 1;
}

}  // namespace porvane
