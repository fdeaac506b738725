#include "base/lapack.hpp"

// The Fortran entry points of the LAPACK library (every argument by address).
extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work,
             const int* lwork, int* info);
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda,
             const int* ipiv, double* b, const int* ldb, int* info, unsigned long trans_len);
void dgbtrf_(const int* m, const int* n, const int* kl, const int* ku, double* ab,
             const int* ldab, int* ipiv, int* info);
void dgbtrs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs,
             const double* ab, const int* ldab, const int* ipiv, double* b, const int* ldb,
             int* info, unsigned long trans_len);
}

namespace porvane::lapack {

int dgetrf(int m, int n, double* a, int lda, int* ipiv) {
  int info = 0;
  dgetrf_(&m, &n, a, &lda, ipiv, &info);
  return info;
}

int dgetri(int n, double* a, int lda, const int* ipiv, double* work, int lwork) {
  int info = 0;
  dgetri_(&n, a, &lda, ipiv, work, &lwork, &info);
  return info;
}

int dgetrs(char trans, int n, int nrhs, const double* a, int lda, const int* ipiv, double* b,
           int ldb) {
  int info = 0;
  dgetrs_(&trans, &n, &nrhs, a, &lda, ipiv, b, &ldb, &info, 1);
  return info;
}

int dgbtrf(int m, int n, int kl, int ku, double* ab, int ldab, int* ipiv) {
  int info = 0;
  dgbtrf_(&m, &n, &kl, &ku, ab, &ldab, ipiv, &info);
  return info;
}

int dgbtrs(char trans, int n, int kl, int ku, int nrhs, const double* ab, int ldab,
           const int* ipiv, double* b, int ldb) {
  int info = 0;
  dgbtrs_(&trans, &n, &kl, &ku, &nrhs, ab, &ldab, ipiv, b, &ldb, &info, 1);
  return info;
}

}  // namespace porvane::lapack
