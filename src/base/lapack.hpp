// The LU factorisations and solutions of LAPACK that the system uses, with LAPACK's own
// argument conventions (column-major storage, leading dimensions, pivots counted from 1).
// Each returns LAPACK's INFO: 0 on success, -i when argument i was illegal, i > 0 when
// U(i,i) is exactly zero (the factors are then unfit for a solution).
#pragma once

namespace porvane::lapack {

// LU factorisation of a general m-by-n matrix with partial pivoting.
int dgetrf(int m, int n, double* a, int lda, int* ipiv);
// Inverse of a matrix from its dgetrf factors; work has lwork >= n entries.
int dgetri(int n, double* a, int lda, const int* ipiv, double* work, int lwork);
// Solution of A X = B (trans 'N') or A^T X = B (trans 'T') from the dgetrf factors.
int dgetrs(char trans, int n, int nrhs, const double* a, int lda, const int* ipiv, double* b,
           int ldb);
// LU factorisation of a band matrix with kl sub- and ku super-diagonals in LAPACK band
// storage: ab(ldab, n) with ldab >= 2*kl+ku+1, A(i,j) in ab(kl+ku+1+i-j, j).
int dgbtrf(int m, int n, int kl, int ku, double* ab, int ldab, int* ipiv);
// Solution with the dgbtrf factors.
int dgbtrs(char trans, int n, int kl, int ku, int nrhs, const double* ab, int ldab,
           const int* ipiv, double* b, int ldb);

// The same factorisation and inverse for a small matrix (n <= 8), formed here in the order of
// the unblocked LAPACK algorithm (partial pivoting on the first largest entry of a column,
// right-looking update), with no state outside the arguments: threads may call them at once,
// which the library's memory pool makes costly.  small_dgetri solves A X = I with the factors
// column by column; it returns n + 1 for a matrix above the size limit, else 0.
int small_dgetrf(int n, double* a, int lda, int* ipiv);
int small_dgetri(int n, double* a, int lda, const int* ipiv);

// While an object of this type lives, the library runs every call on the thread that makes
// it.  A parallel loop whose threads call the library holds one (created and destroyed on the
// thread that starts the loop, outside it), so that the library never starts threads of its
// own beside the loop's.  With OpenBLAS (pthreads build) this sets its thread count to 1 and
// restores it afterwards; the small factorisations it is called for run on the calling thread
// in any case, so no result changes.  With a library without threads it does nothing.
class SerialCalls {
 public:
  SerialCalls();
  ~SerialCalls();
  SerialCalls(const SerialCalls&) = delete;
  SerialCalls& operator=(const SerialCalls&) = delete;

 private:
  int saved_ = 0;  // the library's thread count before, 0 when unchanged
};

// Holds the library to one thread for the rest of the process and ends the threads it
// started when it was loaded (OpenBLAS, pthreads build: they spin for a while after the start
// and after every call they share, taking processors from the run's own threads).  The run
// calls it when it starts: its band solutions are faster on one thread (the library's threads
// gain nothing on a band of a few hundred and lose many times on a busy machine), and its
// parallel loops are its own.  Nothing else changes: the library makes every call on the
// calling thread.  With a library without threads it does nothing.
void serial_library();

// The number of threads the library would use for a large call now (1 for a library without
// threads of its own).
int library_threads();

}  // namespace porvane::lapack
