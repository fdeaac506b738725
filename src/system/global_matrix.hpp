// The global Newton-Raphson matrix gmat and the add operations through which every term of
// the system reaches it.
//
// Two storages, chosen by isolve:
//  - band storage (isolve = 3): gmat(ldgmat, numnu) in the general band layout of LAPACK with
//    kl = ku = mbndl; its first mbndl rows are left for the fill-in of the factorisation, and
//    A(J, M) lies at row 2*mbndl + 1 + J - M of column M.  The add operations write gmat
//    directly.
//  - block-sparse storage (isolve = 5): gmat(ndf, ndf*nz), block k in columns
//    (k-1)*ndf+1 .. k*ndf coupling row node n (iasp(n) <= k < iasp(n+1)) with column node
//    jasp(k); entry (r, c) of a block couples unknown r of the row node with unknown c of the
//    column node.  The element-level add operations write the element matrix emat
//    (mnnel*ndf square, local numbering by element-node position), which the element loop
//    scatters once per element with scatter_emat_sparse.
//
// In band storage an entry farther than mbndl from the diagonal is a fault of the program
// (std::logic_error): the grid reader's mxdifn check rules it out.
//
// Unknown f of node n is equation (n-1)*ndf + f.  Every operation takes the column dof (the
// unknown the term is differentiated by) before the row dof (the balance that receives it).
// Node lists hold global node numbers in the element's node order; positions in a node list
// count from 1.  Element matrices are column-major with the element-node position first and
// the component second ((node-1)*ndim + component).  No operation touches the right-hand side.
//
// While the value-only switch (ivalueonly = 1) is set, the add operations skip their matrix
// terms: the caller evaluates residuals without assembling a Newton-Raphson matrix.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "base/fview.hpp"
#include "system/system_sizes.hpp"

namespace porvane {

class GlobalMatrix {
 public:
  // gmat has ldgmat*ncgmat values, emat mnnel*ndf squared (may be empty with band storage),
  // iasp numnp+1 and jasp nz values (both may be empty with band storage).
  GlobalMatrix(const SystemSizes& sizes, std::span<double> gmat, std::span<double> emat,
               std::span<const int> iasp = {}, std::span<const int> jasp = {});

  const SystemSizes& sizes() const { return s_; }
  FView<double, 2> gmat() const { return gmat_; }
  FView<double, 2> emat() const { return emat_; }

  // The value-only switch: 1 while residuals are evaluated without a matrix, 0 otherwise.
  void set_ivalueonly(int v) { ivalueonly_ = v; }
  int ivalueonly() const { return ivalueonly_; }

  // A(J_i, M_j) += d*a_i + e*b_i for all element nodes i (row) and j (column).
  void assemble_vec2(int n, std::span<const int> nodes, double d, std::span<const double> a,
                     double e, std::span<const double> b, int coldof, int rowdof);
  // A(J_i, M_j) += d*a_i.
  void assemble_vec(int n, std::span<const int> nodes, double d, std::span<const double> a,
                    int coldof, int rowdof);
  // A(J_i, M_j) += d*s_j*K(i, j): one factor per column node.
  void assemble_colscaled(int n, std::span<const int> nodes, double d, std::span<const double> s,
                          FView<const double, 2> K, int coldof, int rowdof);
  // A(J_i, M_j) += c*K(i, j).
  void assemble_mat(int n, std::span<const int> nodes, double c, FView<const double, 2> K,
                    int coldof, int rowdof);
  // A(J_k, M_k) += c1, then A(J_k, M_j) += c2 for every element node j; k a position.
  void assemble_nodal(int k, int n, std::span<const int> nodes, double c1, double c2, int coldof,
                      int rowdof);
  // A((i,a), (j,b)) += S((i-1)*ndim + a, (j-1)*ndim + b): displacement rows and columns.
  void assemble_disp_block(int n, std::span<const int> nodes, FView<const double, 2> S);
  // A((i,a), (j,sdof)) -= C((i-1)*ndim + a, j): displacement rows, scalar column, subtracted.
  void assemble_disp_coupling(int n, std::span<const int> nodes, FView<const double, 2> C,
                              int sdof);
  // A((i,sdof), (j,b)) += g*C((j-1)*ndim + b, i): scalar row, displacement columns, C read
  // transposed (same shape as in assemble_disp_coupling).
  void assemble_scalar_coupling(int n, std::span<const int> nodes, double g,
                                FView<const double, 2> C, int sdof);
  // A((i,e+r), (j,e+c)) += K((i-1)*m + r, (j-1)*m + c), r, c = 1..m: the block of the m dofs
  // that follow the first e dofs of every node.
  void assemble_bc_node(int m, int e, int n, std::span<const int> nodes, FView<const double, 2> K);
  // A((node,a), (node,b)) += c*K(a, b), a, b = 1..ndim, written straight into gmat in both
  // storages (called after the element loop, when no element matrix is pending).
  void assemble_disp_nodal(int node, double c, FView<const double, 2> K);
  // A(J_i, M_k) += c*a_i down the column of node position k.
  void assemble_column(int k, int n, std::span<const int> nodes, double c,
                       std::span<const double> a, int coldof, int rowdof);
  // A(J_krow, M_kcol) += c, both given as positions in the node list.
  void assemble_entry(int krow, int kcol, std::span<const int> nodes, double c, int coldof,
                      int rowdof);

  // The unit diagonal of every unknown of the node at position k of an excavated element:
  // set to 1 in emat (block-sparse storage; the scatter then adds it, so a node shared by two
  // excavated elements receives 2), added to gmat in band storage, so that both storages give
  // the same matrix and no row of an inactive node is left empty.
  void assemble_unit_diagonal(int k, std::span<const int> nodes);

  // Block-sparse storage: adds emat into the blocks of gmat, for every pair of element nodes
  // (a node listed twice adds both of its positions).  A pair outside the pattern adds
  // nothing; when its block holds a non-zero term, that is a fault of the program
  // (std::logic_error), not a term to lose.
  void scatter_emat_sparse(std::span<const int> nodes, int n);
  // The same, restricted to the element nodes first_row <= node <= last_row as row nodes: the
  // blocks of the other rows are left as they are.  Threads owning disjoint ranges of row nodes
  // add the same element matrices together, each block receiving its additions in the same
  // order as from the whole scatter.
  void scatter_emat_sparse(std::span<const int> nodes, int n, int first_row, int last_row);
  // A range of row nodes, empty when first > last.
  struct RowRange {
    int first = 1, last = 0;
  };
  // Part `part` of `parts` (counted from 0) of the row nodes `rows`, split into consecutive
  // ranges of about the same number of blocks.
  RowRange row_part(RowRange rows, int part, int parts) const;

  // Zeroes gmat (before an assembly) and emat (before an element).
  void zero_gmat();
  void zero_emat();

  // The matrix entry A(J, M) as stored (0 outside the band or the pattern); for checks.
  double entry(int J, int M) const;

 private:
  // Adds v at (row dof of the element node at position p, column dof of the one at q).
  void add(FView<const int, 1> nd, int p, int rowdof, int q, int coldof, double v);
  // Band storage: adds v to A(J, M).
  void add_band(int J, int M, double v);
  // Block position of column node col in the row of node row, 0 when outside the pattern.
  int find_block(int row, int col) const;

  SystemSizes s_;
  FView<double, 2> gmat_;
  FView<double, 2> emat_;
  FView<const int, 1> iasp_;
  FView<const int, 1> jasp_;
  int ivalueonly_ = 0;
};

// Additions to the right-hand side kept in the order they were made, to be made later: an
// element assembled ahead of its turn keeps its additions here, and they reach grhs in the
// element order, one by one, so that every entry receives the same sums in the same order as
// when the elements are assembled one after the other.  (A subtraction is kept as the addition
// of the negated value, which gives the same result bit for bit.)
class RhsJournal {
 public:
  void clear() {
    eq_.clear();
    v_.clear();
    lowest_ = std::numeric_limits<std::size_t>::max();
    highest_ = 0;
  }
  // grhs[eq] += v, later (eq counts from 0).
  void add(std::size_t eq, double v) {
    eq_.push_back(eq);
    v_.push_back(v);
    lowest_ = std::min(lowest_, eq);
    highest_ = std::max(highest_, eq);
  }
  void apply(std::span<double> grhs) const {
    for (std::size_t i = 0; i < eq_.size(); ++i) grhs[eq_[i]] += v_[i];
  }
  // Only the additions to the equations first_eq <= eq < end_eq (a range of rows owned by one
  // thread), in their order.
  void apply(std::span<double> grhs, std::size_t first_eq, std::size_t end_eq) const {
    if (eq_.empty() || highest_ < first_eq || lowest_ >= end_eq) return;
    if (first_eq <= lowest_ && highest_ < end_eq) return apply(grhs);
    for (std::size_t i = 0; i < eq_.size(); ++i)
      if (eq_[i] >= first_eq && eq_[i] < end_eq) grhs[eq_[i]] += v_[i];
  }

 private:
  std::vector<std::size_t> eq_;
  std::vector<double> v_;
  std::size_t lowest_ = std::numeric_limits<std::size_t>::max(), highest_ = 0;  // of eq_
};

// An element's writes into storage that other elements also write (nodal accumulators of the
// porosity update, nodal storage rates, the latest state of a hysteretic node), kept in their
// order and made later, in element order, like the right-hand side additions.  Only for values
// that no element reads while the system is assembled.
class SharedWrites {
 public:
  void clear() { w_.clear(); }
  // x += v later (a subtraction is kept as the addition of the negated value).
  void add(double& x, double v) { w_.push_back({&x, v, false}); }
  // x = v later.
  void set(double& x, double v) { w_.push_back({&x, v, true}); }
  void apply() const {
    for (const Write& w : w_) {
      if (w.set)
        *w.at = w.v;
      else
        *w.at += w.v;
    }
  }

 private:
  struct Write {
    double* at;
    double v;
    bool set;
  };
  std::vector<Write> w_;
};

}  // namespace porvane
