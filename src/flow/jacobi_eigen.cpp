/*
 * Diagonalises a small symmetric matrix by plane rotations, each of which zeroes one upper
 * off-diagonal entry, and accumulates the rotations into v. jacobi_eigen_try reports failure, and
 * jacobi_eigen turns failure into a fatal stop. sort_eigen then reorders d and v together, so that
 * each column stays paired with its eigenvalue.
 */
#include "flow/jacobi_eigen.hpp"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/channels.hpp"
#include "base/fatal.hpp"

namespace porvane::flow {

namespace {
// Bounds n so that the fixed work arrays b and z, indexed 1..n, fit; larger orders throw.
constexpr int max_n = 16;
}

bool jacobi_eigen_try(FView<double, 2> a, int n, FView<double, 1> d, FView<double, 2> v, int& nrot) {
  // Work vectors: b the diagonal at the end of each sweep, z the corrections of a sweep.
  if (n < 1 || n > max_n) throw std::logic_error("jacobi_eigen: matrix order out of range");
  std::array<double, max_n + 1> b{}, z{};
  for (int p = 1; p <= n; ++p) {
    for (int q = 1; q <= n; ++q) v(p, q) = 0.0;
    v(p, p) = 1.0;
    b[p] = d(p) = a(p, p);
    z[p] = 0.0;
  }
  nrot = 0;
  auto rotate = [](double& x, double& y, double s, double tau) {
    const double g = x, h = y;
    x = g - s * (h + g * tau);
    y = h + s * (g - h * tau);
  };
  for (int i = 1; i <= 50; ++i) {
    double sm = 0.0;
    for (int p = 1; p <= n - 1; ++p)
      for (int q = p + 1; q <= n; ++q) sm += std::abs(a(p, q));
    // Convergence needs the upper triangle to be exactly zero; the zeroing of negligible entries
    // below is what makes that reachable.
    if (sm == 0.0) return true;
    // For n = 3 and an off-diagonal sum of 0.9, the first three sweeps skip entries of magnitude
    // up to 0.2*0.9/9 = 0.02; later sweeps rotate any nonzero entry.
    const double tresh = i < 4 ? 0.2 * sm / (n * n) : 0.0;
    for (int p = 1; p <= n - 1; ++p) {
      for (int q = p + 1; q <= n; ++q) {
        const double g = 100.0 * std::abs(a(p, q));
        // After four sweeps, an entry whose hundredfold magnitude no longer changes either
        // diagonal value in floating point is set to zero without a rotation.
        if (i > 4 && std::abs(d(p)) + g == std::abs(d(p)) && std::abs(d(q)) + g == std::abs(d(q))) {
          a(p, q) = 0.0;
        } else if (std::abs(a(p, q)) > tresh) {
          double h = d(q) - d(p);
          double t;
          // When h dwarfs the entry, t = a/h avoids overflow in theta squared.
          if (std::abs(h) + g == std::abs(h)) {
            t = a(p, q) / h;
          } else {
            const double theta = 0.5 * h / a(p, q);
            // This is the smaller root of t^2 + 2 theta t - 1 = 0, so |t| <= 1.
            t = 1.0 / (std::abs(theta) + std::sqrt(1.0 + theta * theta));
            if (theta < 0.0) t = -t;
          }
          const double c = 1.0 / std::sqrt(1.0 + t * t);
          const double s = t * c;
          // With tau = s/(1+c), the update g - s(h + g tau) equals c g - s h.
          const double tau = s / (1.0 + c);
          h = t * a(p, q);
          // z collects the diagonal shifts of the sweep; after the sweep they are added to b, and
          // d is reset from b.
          z[p] -= h;
          z[q] += h;
          d(p) -= h;
          d(q) += h;
          a(p, q) = 0.0;
          // The loops address only stored upper entries, so the index order changes across j < p,
          // p < j < q and j > q.
          for (int j = 1; j <= p - 1; ++j) rotate(a(j, p), a(j, q), s, tau);
          for (int j = p + 1; j <= q - 1; ++j) rotate(a(p, j), a(j, q), s, tau);
          for (int j = q + 1; j <= n; ++j) rotate(a(p, j), a(q, j), s, tau);
          for (int j = 1; j <= n; ++j) rotate(v(j, p), v(j, q), s, tau);
          ++nrot;
        }
      }
    }
    for (int p = 1; p <= n; ++p) {
      b[p] += z[p];
      d(p) = b[p];
      z[p] = 0.0;
    }
  }
  double sm = 0.0;
  for (int p = 1; p <= n - 1; ++p)
    for (int q = p + 1; q <= n; ++q) sm += std::abs(a(p, q));
  return sm == 0.0;
}

void jacobi_eigen(Channels& ch, FView<double, 2> a, int n, FView<double, 1> d, FView<double, 2> v,
                  int& nrot) {
  if (!jacobi_eigen_try(a, n, d, v, nrot)) {
    const std::string count = std::to_string(nrot);
    fatal_stop(ch, Channels::console,
               {" Eigenvalues not converged in 50 Jacobi sweeps, rotations:", count});
  }
}

// Selection sort: each pass finds the largest remaining value and swaps it, and its column, into
// place.
void sort_eigen(FView<double, 1> d, FView<double, 2> v, int n) {
  for (int i = 1; i <= n - 1; ++i) {
    int k = i;
    double pk = d(i);
    for (int j = i + 1; j <= n; ++j) {
      if (d(j) >= pk) {
        k = j;
        pk = d(j);
      }
    }
    if (k != i) {
      d(k) = d(i);
      d(i) = pk;
      for (int j = 1; j <= n; ++j) std::swap(v(j, i), v(j, k));
    }
  }
}

}  // namespace porvane::flow
