// The bundled heater example refined, written as a problem folder: for whole runs of the
// benchmarks and of the tests.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace porvane::testing {

// The bundled heater example refined (thermo-hydraulic: liquid pressure and temperature,
// vapour diffusion, the heater and the rock as nodal flux types), solved with the iterative
// solver: in two dimensions the axisymmetric slice of the example (radius 0.5 to 1.25 m,
// height 1 m) in nr x nz quadrilaterals; in three dimensions a block of the same clay (x from
// 0.5 to 1.25 m, y and z 1 m) in nr x nz x nz hexahedra, heated on its face x = 0.5 m and
// wetted on its face x = 1.25 m.  One simulated day (steps from 1000 s to at most 6 hours).
struct Heater {
  int ndim = 2;
  int nr = 300, nz = 100;
  int nthreads = 1;
  double days = 1.0;
};

inline long long heater_nodes(const Heater& h) {
  long long n = 1LL * (h.nr + 1) * (h.nz + 1);
  return h.ndim == 3 ? n * (h.nz + 1) : n;
}
inline long long heater_elements(const Heater& h) {
  long long n = 1LL * h.nr * h.nz;
  return h.ndim == 3 ? n * h.nz : n;
}

// example: the bundled example's general-data file (examples/default/heater_gen.dat).
inline void write_heater(const Heater& h, const std::filesystem::path& dir, const std::string& example) {
  std::ifstream in(example);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  if (lines.size() < 20) throw std::runtime_error("cannot read the heater example");
  const int d = h.ndim, mnval = d == 2 ? 4 : 8;
  const long long numnp = heater_nodes(h), numel = heater_elements(h);
  std::ostringstream dims, d2, solver, time;
  dims << numnp << " " << numel << " " << d << " " << (d == 2 ? 1 : 0) << " 1 0";
  d2 << numnp << " " << (d == 2 ? 9 : 27) << " 0 2 " << mnval << " 5";
  // The solver stops on its correction (MPa, C): the relative residual alone never passes
  // the rows whose right-hand side is zero (the nodes the heat has not reached yet).
  solver << "1.0E-10 0.0 0.0 " << h.nthreads;
  time << "0.0 1000.0 0.0 21600.0 " << h.days * 86400.0 << " 1.0 0.0 -30 86400.0";
  lines[2] = dims.str();
  lines[3] = d2.str();
  lines[10] = "1 -30 20 3 5000 0 0 0 0";
  if (d == 3) lines[14] = "0.0 -9.81 0.0";
  lines[15] = time.str();
  lines.insert(lines.begin() + 13, solver.str());
  std::ofstream g(dir / "heater_gen.dat");
  for (const auto& l : lines) g << l << "\n";

  std::ofstream r(dir / "heater_gri.dat");
  r << "0 0\n";
  const int nr = h.nr, nz = h.nz, ny = d == 3 ? h.nz : 0;
  // Node (i, j, k): i along the radius (x), j along the height (y), k along z.
  auto id = [&](int i, int j, int k) { return (1LL * i * (nz + 1) + j) * (ny + 1) + k + 1; };
  for (int i = 0; i <= nr; ++i)
    for (int j = 0; j <= nz; ++j)
      for (int k = 0; k <= ny; ++k) {
        r << id(i, j, k) << " " << 0.5 + 0.75 * i / nr << " " << 1.0 * j / nz;
        if (d == 3) r << " " << 1.0 * k / ny;
        r << " 0 0 0 " << (i == 0 ? 1 : i == nr ? 2 : 0) << " 0 0\n";
      }
  long long e = 0;
  for (int i = 0; i < nr; ++i)
    for (int j = 0; j < nz; ++j)
      for (int k = 0; k < std::max(ny, 1); ++k) {
        r << ++e << " 1 " << (d == 2 ? 2 : 3) << " " << id(i, j, k) << " " << id(i + 1, j, k) << " "
          << id(i + 1, j + 1, k) << " " << id(i, j + 1, k);
        if (d == 3)
          r << " " << id(i, j, k + 1) << " " << id(i + 1, j, k + 1) << " " << id(i + 1, j + 1, k + 1) << " "
            << id(i, j + 1, k + 1);
        r << "\n";
      }
  for (long long n = 1; n <= numnp; ++n) r << n << " -1.9 20.0\n";
  for (long long el = 1; el <= numel; ++el) r << el << (d == 2 ? " 0.4 1 1 /\n" : " 0.4 1 1 1 /\n");
  r << "0 0 0 0 0 0 0 0 0 0 0 0\n\n0 0\n0 0\n0 0 0 0 0 0 0 0 0 0 0 0\n\n"
    << "0 0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n36*0\n12*0\n";
  std::ofstream(dir / "root.dat") << "heater\n";
}

}  // namespace porvane::testing
