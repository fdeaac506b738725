// The iterative solver beside the solvers a user could pick instead, on the systems of the
// solver benchmarks (bench_cgs): the conductance-like operator of bench_systems.hpp on the
// 2-D mesh of 400 x 400 nodes and the 3-D mesh of 50 x 50 x 50 nodes, with 1 and 4 unknowns
// per node.  Every solver is brought to the same accuracy, the largest |r_k|/|b_k| below
// 1e-8, measured here with a product of its own; an iterative solver of Eigen whose own
// measure (the norm of the residual over the norm of b) is met before that gets a tolerance
// ten times smaller until it is met, and only the solve that meets it is timed.
//
//   bench_solver_compare [--export DIR] [--repeat N] [--threads 1,8] [--direct] [--only NAME]
//
// --export writes each matrix (its non-zero entries) and right-hand side in Matrix Market
// coordinate and array form, DIR/<system>.mtx and DIR/<system>_b.mtx, for any other solver.
// The table goes to the standard output: the wall-clock time of Porvane's CGS with the block
// Jacobi preconditioner (its set-up included) at each thread count, and the time of each
// Eigen solver (its preconditioner's set-up included) divided by Porvane's at the same
// thread count: BiCGSTAB with the diagonal preconditioner, conjugate gradients where the
// matrix is symmetric, BiCGSTAB with the incomplete LU factorisation with threshold (one
// thread) and, with --direct, the sparse LU factorisation (one thread; memory grows fast in
// 3-D).  Times are the minimum and median of N runs (default 3).  Without Eigen 3 at
// configuration time only Porvane's column is measured.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "bench_systems.hpp"
#include "system/cgs_solver.hpp"

#ifdef PORVANE_HAVE_EIGEN
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#include <Eigen/SparseLU>
#endif

namespace porvane::bench {
namespace {

constexpr double accuracy = 1e-8;  // largest |r_k|/|b_k| every solver must reach

// The matrix in compressed rows, without the zero entries of its blocks.
struct Csr {
  int n = 0;
  std::vector<int> start, col;  // start of row i (0-based), column of each entry
  std::vector<double> val;
};

Csr to_csr(const SparseSystem& sys) {
  const int ndf = sys.s.ndf, numnp = sys.s.numnp;
  const auto g = sys.view();
  Csr a;
  a.n = sys.s.numnu;
  a.start.push_back(0);
  for (int node = 1; node <= numnp; ++node)
    for (int i = 1; i <= ndf; ++i) {
      for (int k = sys.pat.iasp[node - 1]; k < sys.pat.iasp[node]; ++k) {
        const int cnode = sys.pat.jasp[k - 1];
        for (int j = 1; j <= ndf; ++j) {
          const double v = g(i, (k - 1) * ndf + j);
          if (v == 0.0) continue;
          a.col.push_back((cnode - 1) * ndf + j - 1);
          a.val.push_back(v);
        }
      }
      a.start.push_back(static_cast<int>(a.val.size()));
    }
  return a;
}

// The largest |b_k - (A x)_k| / |b_k| (rows with b_k = 0 count when their residual is not 0).
double largest_relative_residual(const Csr& a, const std::vector<double>& b,
                                 const double* x) {
  double worst = 0.0;
  for (int i = 0; i < a.n; ++i) {
    double ax = 0.0;
    for (int e = a.start[i]; e < a.start[i + 1]; ++e) ax += a.val[e] * x[a.col[e]];
    const double r = std::fabs(b[i] - ax);
    if (!std::isfinite(r)) return std::numeric_limits<double>::infinity();
    if (b[i] != 0.0) worst = std::max(worst, r / std::fabs(b[i]));
    else if (r != 0.0) return std::numeric_limits<double>::infinity();
  }
  return worst;
}

void export_system(const std::string& dir, const std::string& name, const Csr& a,
                   const std::vector<double>& b) {
  std::filesystem::create_directories(dir);
  {
    std::ofstream f(dir + "/" + name + ".mtx");
    f << "%%MatrixMarket matrix coordinate real general\n";
    f << "% " << name << ": the solver benchmarks' operator, non-zero entries\n";
    f << a.n << ' ' << a.n << ' ' << a.val.size() << '\n';
    char line[64];
    for (int i = 0; i < a.n; ++i)
      for (int e = a.start[i]; e < a.start[i + 1]; ++e) {
        std::snprintf(line, sizeof line, "%d %d %.17g\n", i + 1, a.col[e] + 1, a.val[e]);
        f << line;
      }
  }
  std::ofstream f(dir + "/" + name + "_b.mtx");
  f << "%%MatrixMarket matrix array real general\n" << a.n << " 1\n";
  char line[32];
  for (double v : b) {
    std::snprintf(line, sizeof line, "%.17g\n", v);
    f << line;
  }
}

// Minimum and median wall-clock time of repeated runs, and what the last run reported.
struct Timing {
  double min = 0.0, median = 0.0;
  int iterations = 0;
  double residual = 0.0;  // largest |r_k|/|b_k| of the last run
  bool ok = false;        // the accuracy was reached
  std::string note;
};

double seconds_of(const std::function<void()>& run) {
  const auto t0 = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void summarise(std::vector<double>& times, Timing& t) {
  std::sort(times.begin(), times.end());
  t.min = times.front();
  t.median = times[times.size() / 2];
}

Timing time_porvane(SparseSystem& sys, const Csr& a, int nthreads, int repeat) {
  std::vector<double> work(static_cast<size_t>(sys.s.ncgsvec) * sys.s.numnu);
  auto w = CgsVectors::slices(work, sys.s);
  CgsSettings set;
  set.tolrres = accuracy;
  set.itersol = 100000;
  set.nthreads = nthreads;
  set.listing_unit = 7;
  Timing t;
  std::vector<double> times;
  for (int rep = 0; rep < repeat; ++rep) {
    int status = 0;
    CgsReport r;
    times.push_back(seconds_of([&] {
      r = CGS_SPARSE(sys.s, set, sys.view(), sys.b, w, sys.pat.iasp, sys.pat.jasp, status,
                     scratch_channels());
    }));
    t.iterations = r.iterations;
  }
  summarise(times, t);
  t.residual = largest_relative_residual(a, sys.b, w.x.data());
  t.ok = t.residual < accuracy;
  return t;
}

#ifdef PORVANE_HAVE_EIGEN
using RowMatrix = Eigen::SparseMatrix<double, Eigen::RowMajor>;
using ColMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor>;

RowMatrix to_eigen(const Csr& a) {
  std::vector<Eigen::Triplet<double>> entries;
  entries.reserve(a.val.size());
  for (int i = 0; i < a.n; ++i)
    for (int e = a.start[i]; e < a.start[i + 1]; ++e) entries.emplace_back(i, a.col[e], a.val[e]);
  RowMatrix m(a.n, a.n);
  m.setFromTriplets(entries.begin(), entries.end());
  m.makeCompressed();
  return m;
}

bool symmetric(const RowMatrix& m) {
  const RowMatrix t = m.transpose();
  return (m - t).norm() == 0.0;
}

// An iterative solver of Eigen: the loosest of its tolerances 1e-8, 1e-9, ... 1e-14 whose
// solution meets the accuracy, then `repeat` timed runs of set-up and solve with it.
template <class Solver>
Timing time_eigen_iterative(const RowMatrix& m, const Csr& a, const std::vector<double>& b,
                            int nthreads, int repeat) {
  Eigen::setNbThreads(nthreads);
  const Eigen::Map<const Eigen::VectorXd> rhs(b.data(), static_cast<Eigen::Index>(b.size()));
  Timing t;
  for (double tol = accuracy; tol >= 1e-14; tol /= 10) {
    Eigen::VectorXd x;
    Solver solver;
    solver.setTolerance(tol);
    solver.setMaxIterations(100000);
    solver.compute(m);
    if (solver.info() != Eigen::Success) {
      t.note = "set-up failed";
      return t;
    }
    x = solver.solve(rhs);
    t.residual = largest_relative_residual(a, b, x.data());
    if (!(t.residual < accuracy)) continue;
    std::vector<double> times;
    for (int rep = 0; rep < repeat; ++rep)
      times.push_back(seconds_of([&] {
        Solver s;
        s.setTolerance(tol);
        s.setMaxIterations(100000);
        s.compute(m);
        x = s.solve(rhs);
        t.iterations = static_cast<int>(s.iterations());
      }));
    summarise(times, t);
    t.residual = largest_relative_residual(a, b, x.data());
    t.ok = t.residual < accuracy;
    char note[48];
    std::snprintf(note, sizeof note, "tolerance %.0e", tol);
    t.note = note;
    return t;
  }
  t.note = "accuracy not reached";
  return t;
}

Timing time_sparse_lu(const RowMatrix& m, const Csr& a, const std::vector<double>& b,
                      int repeat) {
  Eigen::setNbThreads(1);
  const ColMatrix cm = m;
  const Eigen::Map<const Eigen::VectorXd> rhs(b.data(), static_cast<Eigen::Index>(b.size()));
  Timing t;
  std::vector<double> times;
  Eigen::VectorXd x;
  try {
    for (int rep = 0; rep < repeat; ++rep)
      times.push_back(seconds_of([&] {
        Eigen::SparseLU<ColMatrix, Eigen::COLAMDOrdering<int>> lu;
        lu.compute(cm);
        x = lu.solve(rhs);
      }));
  } catch (const std::bad_alloc&) {
    t.note = "out of memory";
    return t;
  }
  summarise(times, t);
  t.residual = largest_relative_residual(a, b, x.data());
  t.ok = t.residual < accuracy;
  return t;
}
#endif

struct Options {
  std::string export_dir, only;
  int repeat = 3;
  std::vector<int> threads = {1, 8};
  bool direct = false;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--export") {
      o.export_dir = value();
    } else if (arg == "--repeat") {
      o.repeat = std::max(1, std::atoi(value().c_str()));
    } else if (arg == "--threads") {
      o.threads.clear();
      std::stringstream list(value());
      for (std::string item; std::getline(list, item, ',');) o.threads.push_back(std::max(1, std::atoi(item.c_str())));
    } else if (arg == "--direct") {
      o.direct = true;
    } else if (arg == "--only") {
      o.only = value();
    } else {
      std::fprintf(stderr,
                   "usage: %s [--export DIR] [--repeat N] [--threads 1,8] [--direct] [--only NAME]\n",
                   argv[0]);
      std::exit(2);
    }
  }
  return o;
}

std::string seconds_text(const Timing& t) {
  char s[64];
  std::snprintf(s, sizeof s, "%.3g s", t.median);
  return t.ok ? s : "not reached";
}

#ifdef PORVANE_HAVE_EIGEN
// A ratio of medians, or why there is none.
std::string ratio_text(const Timing& t, const Timing& porvane) {
  if (!t.ok) return t.note.empty() ? std::string("not reached") : t.note;
  char s[32];
  std::snprintf(s, sizeof s, "%.2f", t.median / porvane.median);
  return s;
}
#endif

std::string join(const std::vector<std::string>& parts) {
  std::string s;
  for (size_t i = 0; i < parts.size(); ++i) s += (i ? " / " : "") + parts[i];
  return s;
}

int run(int argc, char** argv) {
  const Options o = parse(argc, argv);
  struct Case {
    const char* name;
    const char* label;
    int ndim, n, ndf;
  } cases[] = {{"quad400_ndf1", "2-D 400², ndf 1", 2, 400, 1},
               {"hex50_ndf1", "3-D 50³, ndf 1", 3, 50, 1},
               {"quad400_ndf4", "2-D 400², ndf 4", 2, 400, 4},
               {"hex50_ndf4", "3-D 50³, ndf 4", 3, 50, 4}};
  std::vector<std::string> rows, details;
  for (const auto& c : cases) {
    if (!o.only.empty() && o.only != c.name) continue;
    SparseSystem& sys = cached_system(c.ndim, c.n, c.ndf);
    const Csr a = to_csr(sys);
    if (!o.export_dir.empty()) export_system(o.export_dir, c.name, a, sys.b);
    std::vector<Timing> porvane;
    std::vector<std::string> pv, diag, ilut, direct;
    for (int nt : o.threads) {
      porvane.push_back(time_porvane(sys, a, nt, o.repeat));
      pv.push_back(seconds_text(porvane.back()));
      char d[160];
      std::snprintf(d, sizeof d, "%s, Porvane CGS, %d threads: min %.4g s, median %.4g s, %d iterations, residual %.2e",
                    c.name, nt, porvane.back().min, porvane.back().median, porvane.back().iterations,
                    porvane.back().residual);
      details.push_back(d);
    }
#ifdef PORVANE_HAVE_EIGEN
    const RowMatrix m = to_eigen(a);
    const bool sym = symmetric(m);
    std::vector<std::string> cg;
    auto detail = [&](const char* solver, int nt, const Timing& t) {
      char d[200];
      std::snprintf(d, sizeof d, "%s, %s, %d threads: min %.4g s, median %.4g s, %d iterations, residual %.2e %s",
                    c.name, solver, nt, t.min, t.median, t.iterations, t.residual, t.note.c_str());
      details.push_back(d);
    };
    for (size_t k = 0; k < o.threads.size(); ++k) {
      const int nt = o.threads[k];
      const Timing t = time_eigen_iterative<
          Eigen::BiCGSTAB<RowMatrix, Eigen::DiagonalPreconditioner<double>>>(m, a, sys.b, nt, o.repeat);
      diag.push_back(ratio_text(t, porvane[k]));
      detail("BiCGSTAB + diagonal", nt, t);
      if (sym) {
        const Timing tc = time_eigen_iterative<Eigen::ConjugateGradient<
            RowMatrix, Eigen::Lower | Eigen::Upper, Eigen::DiagonalPreconditioner<double>>>(
            m, a, sys.b, nt, o.repeat);
        cg.push_back(ratio_text(tc, porvane[k]));
        detail("CG + diagonal", nt, tc);
      }
    }
    // One thread: the set-up of the factorisations runs on one thread in any case.
    const size_t one = static_cast<size_t>(
        std::find(o.threads.begin(), o.threads.end(), 1) - o.threads.begin());
    if (one < o.threads.size()) {
      const Timing t = time_eigen_iterative<
          Eigen::BiCGSTAB<RowMatrix, Eigen::IncompleteLUT<double>>>(m, a, sys.b, 1, o.repeat);
      ilut.push_back(ratio_text(t, porvane[one]));
      detail("BiCGSTAB + ILUT", 1, t);
      if (o.direct) {
        const Timing t = time_sparse_lu(m, a, sys.b, o.repeat);
        direct.push_back(ratio_text(t, porvane[one]));
        detail("SparseLU", 1, t);
      }
    }
    std::string diag_cell = join(diag);
    if (!cg.empty()) diag_cell += " (CG " + join(cg) + ")";
#else
    const std::string diag_cell = "built without Eigen";
    ilut.push_back("built without Eigen");
#endif
    rows.push_back("| " + std::string(c.label) + " | " + join(pv) + " | " + diag_cell + " | " +
                   (ilut.empty() ? std::string("-") : join(ilut)) + " | " +
                   (direct.empty() ? std::string("-") : join(direct)) + " |");
  }
  std::vector<std::string> tn;
  for (int nt : o.threads) tn.push_back(std::to_string(nt));
  std::printf("| system | Porvane CGS + block Jacobi, %s threads | Eigen BiCGSTAB + diagonal, time ÷ Porvane's, %s threads | BiCGSTAB + ILUT ÷ Porvane (1 thread) | Eigen SparseLU ÷ Porvane (1 thread) |\n",
              join(tn).c_str(), join(tn).c_str());
  std::printf("|---|---|---|---|---|\n");
  for (const auto& r : rows) std::printf("%s\n", r.c_str());
  std::printf("\n");
  for (const auto& d : details) std::printf("%s\n", d.c_str());
  return 0;
}

}  // namespace
}  // namespace porvane::bench

int main(int argc, char** argv) { return porvane::bench::run(argc, argv); }
