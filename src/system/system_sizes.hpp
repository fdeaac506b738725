// Extents of the global Newton-Raphson system: the numbering of the unknowns, the band sizes
// of band storage and the block room of block-sparse storage.  The general-data reader
// derives them once; the storage, the pattern builder and the solvers read them.
#pragma once

#include "base/general_data.hpp"

namespace porvane {

// Solver choices of the general data.
inline constexpr int isolve_band_lu = 3;
inline constexpr int isolve_cgs_sparse = 5;

struct SystemSizes {
  int numnp = 0;   // nodes
  int ndf = 1;     // unknowns per node
  int numnu = 0;   // numnp*ndf: order of the system
  int ndim = 2;    // space dimension (displacement components of a node)
  int mnnel = 0;   // largest node count of an element (extent of emat)
  int isolve = isolve_band_lu;
  // Band storage (isolve = 3); all 0 with block-sparse storage.
  int mxdifn = 0;  // largest node-number difference within an element
  int mbandt = 0;  // geometrical band width 2*mxdifn+1
  int mbndg = 0;   // full band width ndf*(mbandt+1)-1
  int mbndh = 0;   // half width with the diagonal (mbndg+1)/2
  int mbndl = 0;   // sub- and super-diagonals (mbndg-1)/2
  // Both storages.
  int ldgmat = 0;  // rows of gmat
  int ncgmat = 0;  // columns of gmat
  int nz = 0;      // blocks allowed in block-sparse storage (0 with band storage)
  int ncgsvec = 1; // work vectors of the iterative solver (ndf+10 with block-sparse storage)

  bool band() const { return isolve != isolve_cgs_sparse; }
  bool block_sparse() const { return isolve == isolve_cgs_sparse; }
  long long gmat_size() const { return static_cast<long long>(ldgmat) * ncgmat; }
  long long emat_size() const {
    return static_cast<long long>(mnnel) * ndf * mnnel * ndf;
  }

  // The sizes that the general-data reader derived.
  static SystemSizes from(const Dimensions& d) {
    SystemSizes s;
    s.numnp = d.numnp;
    s.ndf = d.ndf;
    s.numnu = static_cast<int>(d.numnu);
    s.ndim = d.ndim;
    s.mnnel = d.mnnel;
    s.isolve = d.isolve;
    if (d.isolve != isolve_cgs_sparse) {
      s.mxdifn = d.mxdifn;
      s.mbandt = d.mbandt;
    }
    s.mbndg = static_cast<int>(d.mbndg);
    s.mbndh = static_cast<int>(d.mbndh);
    s.mbndl = static_cast<int>(d.mbndl);
    s.ldgmat = static_cast<int>(d.ldgmat);
    s.ncgmat = static_cast<int>(d.ncgmat);
    s.nz = static_cast<int>(d.nz);
    s.ncgsvec = d.ncgsvec;
    return s;
  }

  // Band storage for the band LU solver.
  static SystemSizes band_storage(int numnp, int ndf, int ndim, int mnnel, int mxdifn) {
    SystemSizes s;
    s.numnp = numnp;
    s.ndf = ndf;
    s.numnu = numnp * ndf;
    s.ndim = ndim;
    s.mnnel = mnnel;
    s.isolve = isolve_band_lu;
    s.mxdifn = mxdifn;
    s.mbandt = 2 * mxdifn + 1;
    s.mbndg = ndf * (s.mbandt + 1) - 1;
    s.mbndh = (s.mbndg + 1) / 2;
    s.mbndl = (s.mbndg - 1) / 2;
    s.ldgmat = s.mbndg + s.mbndl + 1;
    s.ncgmat = s.numnu;
    s.nz = 0;
    s.ncgsvec = 1;
    return s;
  }

  // Block-sparse storage of nz blocks of ndf x ndf for the iterative solver.
  static SystemSizes block_sparse_storage(int numnp, int ndf, int ndim, int mnnel, int nz) {
    SystemSizes s;
    s.numnp = numnp;
    s.ndf = ndf;
    s.numnu = numnp * ndf;
    s.ndim = ndim;
    s.mnnel = mnnel;
    s.isolve = isolve_cgs_sparse;
    s.ldgmat = ndf;
    s.ncgmat = ndf * nz;
    s.nz = nz;
    s.ncgsvec = ndf + 10;
    return s;
  }
};

}  // namespace porvane
