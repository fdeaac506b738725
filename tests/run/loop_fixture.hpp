// Whole runs of the base problem through the time loop, with an assembly of the tests: a unit
// diagonal matrix and a right-hand side that the test chooses, so that every solve returns
// exactly the corrections the test asks for.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../input/problem_fixture.hpp"
#include "base_problem.hpp"
#include "run/run_control.hpp"
#include "run/time_loop.hpp"

namespace porvane::testing {

// corrections(rd, call, grhs): fills the right-hand side (the correction of the solve) of
// element-loop call number `call` of the run (counted from 1); grhs holds zeros on entry.
class DiagonalAssembly : public run::Assembly {
 public:
  using Fill = std::function<void(const RunData&, int, std::span<double>)>;
  explicit DiagonalAssembly(Fill fill = {}) : fill_(std::move(fill)) {}
  void element_loop(Channels&, const RunData& rd, WorkArrays& wa, run::LoopArrays&,
                    run::NrState&) override {
    ++calls;
    const long long diag = 2 * rd.dims.mbndl + 1;  // LAPACK band row of the diagonal
    auto gmat = view<2>(wa.gmat, rd.dims.ldgmat, rd.dims.ncgmat);
    for (long long i = 1; i <= rd.dims.numnu; ++i) gmat(diag, i) = 1.0;
    if (fill_) fill_(rd, calls, std::span<double>(wa.grhs.data(), static_cast<std::size_t>(rd.dims.numnu)));
  }
  int calls = 0;

 private:
  Fill fill_;
};

// The base problem's general data with the convergence card and time cards given: every
// card of `cards` opens an interval with the material and boundary-condition blocks of the
// base problem.
inline std::vector<std::string> loop_gen_lines(const std::string& convergence_card,
                                               const std::vector<std::string>& cards) {
  const std::vector<std::string> base = base_gen_lines();
  std::vector<std::string> g(base.begin(), base.begin() + time_card_line);
  g[convergence_line] = convergence_card;
  const std::vector<std::string> blocks(base.begin() + time_card_line + 1, base.end() - 1);
  for (const std::string& card : cards) {
    g.push_back(card);
    g.insert(g.end(), blocks.begin(), blocks.end());
  }
  g.push_back(base.back());
  return g;
}

// A time card of nine values in fixed format (10F10.0).
inline std::string time_card(double timei, double dtime, double timef, int itime = 0,
                             double time1 = 0.0, double dtimec = 0.0) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.1f%10.1f%10.1f", timei,
                dtime, time1, dtimec, timef, 1.0, static_cast<double>(itime), 1.0, 1.0);
  return buf;
}

// The convergence card: iowit, inter, itermax, iwrres, itersol, itime, isaveopt.
inline std::string convergence_card(int iowit, int itermax = 10, int isaveopt = 0, int itime = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%5d%5d%5d%5d%5d%5d%5d", iowit, 1, itermax, 5, 100, itime, isaveopt);
  return buf;
}

// Runs the problem in dir with the assembly; returns the exit status.
inline int run_loop(ProblemDir& dir, const std::vector<std::string>& gen, run::Assembly& assembly) {
  dir.write("root.dat", "case\n");
  dir.write_lines("case_gen.dat", gen);
  if (!dir.exists("case_gri.dat")) dir.write_lines("case_gri.dat", base_grid_lines());
  Channels ch(dir.path());
  return run_program(ch, [&] { run::main_program(ch, assembly); });
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

inline int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) ++n;
  return n;
}

}  // namespace porvane::testing
