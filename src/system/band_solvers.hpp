// Direct solvers of the band system gmat x = grhs, the solution overwriting grhs.
//
// Symbols: n the order of the system, m the half band width without the diagonal (2m+1
// diagonals), lda the leading dimension of the band array.  Two layouts occur:
//  - column layout (what the add operations build, LAPACK's): column j of the array holds
//    column j of the matrix, entry (i, j) at row 2m+1+i-j, rows 1..m left for the fill-in;
//  - row layout (SOLUT, band_solve_nopiv): column i of the array holds row i of the matrix,
//    entry (i, j) at row m+1+j-i.
// Applied to an array in column layout, the row-layout solvers solve the transposed system.
#pragma once

#include <span>

#include "system/system_sizes.hpp"

namespace porvane {

class Channels;

// Band LU with partial pivoting (LAPACK DGBTRF, then DGBTRS) of the assembled band matrix
// gmat(ldgmat, numnu) with kl = ku = mbndl; ipiv holds numnu pivots.  Returns 0 on success
// and 1 when the factorisation meets an exactly singular pivot: grhs is then zeroed (no
// correction) and the caller treats the solve as failed.
int band_lu_solve(const SystemSizes& sizes, std::span<double> gmat, std::span<double> grhs,
                  std::span<int> ipiv);

// Band elimination without pivoting in row layout: a(lda, n), lda >= 3m+2 (rows 2m+2..3m+1
// receive the multipliers), b(n).  mode 1 factorises only, mode 2 solves with the factors that
// a holds, any other value does both.  Wrong dimensions write a message to the console and
// stop the run.
void SOLUT(std::span<double> a, int n, int m, int lda, std::span<double> b, int mode,
           Channels& ch);

// Band elimination without pivoting in row layout with half band (lda-1)/2, the pivot rows
// scaled to a unit diagonal; factorises a(lda, n) in place and overwrites b(n).
void band_solve_nopiv(std::span<double> a, std::span<double> b, int n, int lda);

// The elimination of SOLUT in the layout a(lda, 2m+1), row i of the array holding row i of
// the matrix with entry (i, j) in column m+1+j-i, the multipliers kept in l(n, m).  ierr =
// 129 when lda < n and 3 when n < m (a and b untouched); unchanged on success.
void band_factor(std::span<double> a, int n, int m, int lda, std::span<double> b, int mode,
                 std::span<double> l, int& ierr);

// Prints the matrix held in column layout a(lda, n) with nb band rows (diagonal in row
// (nb+1)/2) as n full rows, ten values a line; w is a scratch row of n values, zeroed after.
void print_band_matrix(Channels& ch, int unit, int lda, int nb, int n, std::span<const double> a,
                       std::span<double> w);

}  // namespace porvane
