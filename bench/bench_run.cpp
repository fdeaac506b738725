// Whole runs of generated problems with displacements: the element assembly of the coupled
// hydro-mechanical (HM: displacements and liquid pressure) and thermo-hydro-mechanical (THM:
// displacements, liquid and gas pressure, temperature) equations per element, on plane
// quadrilaterals and hexahedra, and one step of a three-dimensional consolidation problem of
// about 1e5 unknowns with 1 and 8 threads.
//
// Every benchmark iteration writes the input files of its problem into a scratch folder
// (porvane_bench_run_* in the temporary directory) and runs the main program there through a
// wrapper of the run's element loop, which times each assembly.  The problems: a block of
// soil (E = 20 MPa, nu = 0.3, porosity 0.4, saturated, intrinsic permeability 1e-12 m2) on
// rollers at its sides, held at its base, drained (and for THM heated to 30 C) at its top,
// loaded at its top nodes; one step of 1000 s solved with the iterative solver (block-sparse
// storage, CGS).
//
// And the writing of the restart files next to output files of 1 and 200 MB, and a run that
// continues from a restart file beside 40 and 400 MB of GiD results.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "base/general_data.hpp"
#include "run/element_loop_assembly.hpp"
#include "run/step_file.hpp"
#include "run/run_control.hpp"
#include "run/time_loop.hpp"
#include "../tests/run/heater_problem.hpp"
#include "../tests/run/one_node_state.hpp"

using namespace porvane;
using porvane::testing::Heater;
using porvane::testing::heater_elements;
using porvane::testing::heater_nodes;
using porvane::testing::write_heater;

namespace {

struct Problem {
  int ndim = 3;
  int n = 10;            // elements along each side
  bool thm = false;      // THM, else HM
  int nthreads = 1;
};

int nodes_per_side(const Problem& p) { return p.n + 1; }
long long node_count(const Problem& p) {
  long long c = 1;
  for (int k = 0; k < p.ndim; ++k) c *= nodes_per_side(p);
  return c;
}
long long element_count(const Problem& p) {
  long long c = 1;
  for (int k = 0; k < p.ndim; ++k) c *= p.n;
  return c;
}
int unknowns_per_node(const Problem& p) { return p.ndim + (p.thm ? 3 : 1); }

// Parameters of one mechanical type: nodal force f, the directions held (a penalty of 1e10 on
// each unit direction listed), kind 0.
std::string mech_type(int t, int ndim, std::vector<double> force, const std::vector<int>& held) {
  const int npfd = (2 * ndim + 4) * ndim + 2, h = npfd / 2;
  std::vector<double> q(static_cast<std::size_t>(npfd), 0.0);
  force.resize(static_cast<std::size_t>(ndim), 0.0);
  for (int c = 0; c < ndim; ++c) q[static_cast<std::size_t>(c)] = force[static_cast<std::size_t>(c)];
  for (int k = 0; k < static_cast<int>(held.size()); ++k)
    q[static_cast<std::size_t>(2 * ndim + k * ndim + held[static_cast<std::size_t>(k)])] = 1.0;
  if (!held.empty()) q[static_cast<std::size_t>(ndim * ndim + 2 * ndim)] = 1e10;
  std::ostringstream s;
  s << t << "\n";
  for (int k = 0; k < h; ++k)
    s << "Q" << k + 1 << " " << q[static_cast<std::size_t>(k)] << " Q" << k + 1 + h << " "
      << q[static_cast<std::size_t>(k + h)] << "\n";
  return s.str();
}

std::string law(int icl, int variant, std::vector<double> p) {
  p.resize(10, 0.0);
  std::ostringstream s;
  s << icl << " law" << icl << " " << variant << "\n";
  for (int k = 0; k < 5; ++k) s << "P" << k + 1 << " " << p[static_cast<std::size_t>(k)] << " P" << k + 6 << " "
                                << p[static_cast<std::size_t>(k + 5)] << "\n";
  return s.str();
}

// The general-data and grid files of the problem, and root.dat, in dir.
void write_problem(const Problem& p, const std::filesystem::path& dir) {
  const int d = p.ndim, m = nodes_per_side(p), ndf = unknowns_per_node(p);
  const long long numnp = node_count(p), numel = element_count(p);
  const int mnval = d == 2 ? 4 : 8, ltype = d == 2 ? 2 : 3;
  const int ioptpg = p.thm ? 1 : 0, iopttemp = p.thm ? 1 : 0;
  std::ofstream g(dir / "blk_gen.dat");
  g << "Block of soil under a top load\n-999\n"
    << numnp << " " << numel << " " << d << " 0 1 0\n"
    << numnp << " " << (d == 2 ? 9 : 27) << " 0 " << ndf << " " << mnval << " 5\n"
    << d + 2 << " 1\n"
    << "1 1 " << ioptpg << " " << iopttemp << " 0\n"
    << "0 0 1 1 0 0 0 0\n0 0 0 0 0\n1.0 1.0 0.1 20.0 0.1\n"
    << "CONVERGENCE: iowit inter itermax iwrres itersol itime isaveopt iwrall iwrsep\n"
    << "0 1 20 1 5000 0 0 0 0\n"
    << "1e-10 0.0 1e-7 1.0\n"      // displacements
    << "1e-8 0.0 1e-10 10.0\n";    // liquid pressure
  if (p.thm) g << "1e-8 0.0 1e-10 10.0\n1e-6 0.0 1e-4 50.0\n";  // gas pressure, temperature
  // The iterative solver stops on its correction or its absolute residual: the relative
  // residual is of no use where most right-hand sides are zero (the displacement rows).
  g << "1e-10 1e-9 0.0 " << p.nthreads << "\n-1\n";
  for (int c = 0; c < d; ++c) g << "0.0 ";
  g << "\n0.0 1000.0 0.0 1000.0 1000.0 1.0 0.0 1 1.0\n1\n"
    << law(1, 1, {20.0, 0.0, 0.3}) << law(6, 1, {0.1, 0.072, 0.3, 0.0, 1.0})
    << law(7, 1, {1e-12, 1e-12, 1e-12, 0.0, 0.01});
  if (p.thm)
    g << law(9, 1, {0.5, 1.2}) << law(10, 1, {800.0, 2700.0, 1e-5}) << law(14, 6, {0.0, 1.0, 3.0, 0.0, 1.0});
  g << "-1 /\n-1\n";
  // Mechanical types: 1..d rollers normal to axis c, d+1 the base (held), d+2 the top load.
  int t = 1;
  for (int c = 0; c < d; ++c) g << mech_type(t++, d, {}, {c});
  std::vector<int> all;
  for (int c = 0; c < d; ++c) all.push_back(c);
  g << mech_type(t++, d, {}, all);
  std::vector<double> load(static_cast<std::size_t>(d), 0.0);
  load.back() = -0.01;
  g << mech_type(t, d, load, {});
  g << "-1\n";
  // Flux type 1: drained top (liquid and gas pressure 0.1 MPa), at 30 C for THM.
  std::vector<double> f(40, 0.0);
  f[9] = 0.1;
  f[10] = 1e3;
  if (p.thm) {
    f[2] = 0.1;
    f[3] = 1e3;
    f[14] = 30.0;
    f[15] = 100.0;
  }
  f[19] = 1;
  g << "1\n";
  for (int k = 0; k < 20; ++k) g << "P" << k + 1 << " " << f[static_cast<std::size_t>(k)] << " I" << k + 1 << " "
                                 << f[static_cast<std::size_t>(k + 20)] << "\n";
  g << "-1\n-1 /\n";

  std::ofstream r(dir / "blk_gri.dat");
  r << "0 0\n";
  auto id = [&](const std::vector<int>& ijk) {
    long long v = 0;
    for (int c = d - 1; c >= 0; --c) v = v * m + ijk[static_cast<std::size_t>(c)];
    return v + 1;
  };
  std::vector<int> ijk(static_cast<std::size_t>(d), 0);
  for (long long node = 1; node <= numnp; ++node) {
    long long rest = node - 1;
    for (int c = 0; c < d; ++c) {
      ijk[static_cast<std::size_t>(c)] = static_cast<int>(rest % m);
      rest /= m;
    }
    std::vector<int> types;
    const bool base = ijk.back() == 0, top = ijk.back() == p.n;
    if (base) {
      types.push_back(d + 1);
    } else {
      for (int c = 0; c + 1 < d; ++c)
        if (ijk[static_cast<std::size_t>(c)] == 0 || ijk[static_cast<std::size_t>(c)] == p.n) types.push_back(c + 1);
      if (top) types.push_back(d + 2);
    }
    types.resize(3, 0);
    r << node;
    for (int c = 0; c < d; ++c) r << " " << ijk[static_cast<std::size_t>(c)] * (1.0 / p.n) * 10.0;
    r << " " << types[0] << " " << types[1] << " " << types[2] << " " << (top ? 1 : 0) << " 0 0\n";
  }
  long long e = 0;
  std::vector<int> a(static_cast<std::size_t>(d), 0);
  for (long long el = 0; el < numel; ++el) {
    long long rest = el;
    for (int c = 0; c < d; ++c) {
      a[static_cast<std::size_t>(c)] = static_cast<int>(rest % p.n);
      rest /= p.n;
    }
    auto corner = [&](int di, int dj, int dk) {
      std::vector<int> v = a;
      v[0] += di;
      v[1] += dj;
      if (d == 3) v[2] += dk;
      return id(v);
    };
    r << ++e << " 1 " << ltype << " " << corner(0, 0, 0) << " " << corner(1, 0, 0) << " " << corner(1, 1, 0)
      << " " << corner(0, 1, 0);
    if (d == 3)
      r << " " << corner(0, 0, 1) << " " << corner(1, 0, 1) << " " << corner(1, 1, 1) << " " << corner(0, 1, 1);
    r << "\n";
  }
  for (long long node = 1; node <= numnp; ++node) {
    r << node;
    for (int c = 0; c < d; ++c) r << " 0.0";
    r << " 0.1";
    if (p.thm) r << " 0.1 20.0";
    r << "\n";
  }
  for (long long el = 1; el <= numel; ++el) r << el << " 0 0 0 0 0 0 0 /\n";
  for (long long el = 1; el <= numel; ++el) {
    r << el << " 0.4";
    for (int c = 0; c < d; ++c) r << " 1";
    r << " /\n";
  }
  r << "0 0 0 0 0 0 0 0 0 0 0 1\n\n0 0\n0 0\n0 0 0 0 0 0 0 0 0 0 0 0\n\n"
    << "0 0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n36*0\n12*0\n";
  std::ofstream(dir / "root.dat") << "blk\n";
}


double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The run's element loop, timed (wall clock, and processor time of the calling thread).
class TimedAssembly : public run::Assembly {
 public:
  // min_shared >= 0: the fewest elements for which the element loop is shared among threads,
  // in place of its default.
  explicit TimedAssembly(run::Assembly& inner, int min_shared = -1) : inner_(inner) {
    auto* loop = dynamic_cast<run::ElementLoopAssembly*>(&inner);
    if (loop != nullptr && min_shared >= 0) loop->loop().set_min_parallel_elements(min_shared);
  }
  void element_loop(Channels& ch, const RunData& rd, WorkArrays& wa, run::LoopArrays& la,
                    run::NrState& st) override {
    const auto t0 = std::chrono::steady_clock::now();
    if (calls == 0) first_call = t0;
    const double c0 = thread_cpu_seconds();
    inner_.element_loop(ch, rd, wa, la, st);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu_seconds += thread_cpu_seconds() - c0;
    ++calls;
  }
  int root_uptake_flag() const override { return inner_.root_uptake_flag(); }
  // Wall-clock time, and processor time of the calling thread (the element loop runs on it
  // alone), which a machine shared with other jobs does not inflate.
  double seconds = 0, cpu_seconds = 0;
  int calls = 0;
  std::chrono::steady_clock::time_point first_call{};  // start of the first assembly

 private:
  run::Assembly& inner_;
};

struct RunTimes {
  int status = 0;
  double assembly_seconds = 0, assembly_cpu_seconds = 0, total_seconds = 0;
  double solver_seconds = 0, solver_cpu_seconds = 0;  // from the listing's summary
  double startup_seconds = 0;  // input, work arrays, preparation, up to the first assembly
  int assemblies = 0;
};

// The last value of a listing record that starts with prefix (0 when there is none).
double listing_value(const std::filesystem::path& file, const std::string& prefix) {
  std::ifstream f(file);
  double v = 0.0;
  for (std::string l; std::getline(f, l);)
    if (l.rfind(prefix, 0) == 0) v = std::stod(l.substr(prefix.size()));
  return v;
}

// Runs the main program in dir (its input files written), with the element loop timed.
RunTimes run_in(const std::filesystem::path& dir, const std::string& listing, int min_shared = -1);

RunTimes run_problem(const Problem& p) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("porvane_bench_run_" + std::to_string(p.ndim) + (p.thm ? "thm" : "hm") +
                    std::to_string(p.n) + "_" + std::to_string(p.nthreads));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  write_problem(p, dir);
  return run_in(dir, "blk_gen.out");
}

RunTimes run_in(const std::filesystem::path& dir, const std::string& listing, int min_shared) {
  RunTimes out;
  const auto t0 = std::chrono::steady_clock::now();
  {
    Channels ch(dir.string());
    std::unique_ptr<TimedAssembly> timed;
    out.status = run_program(
        ch,
        [&] {
          run::main_program(ch, [&](run::Assembly& a) -> run::Assembly& {
            timed = std::make_unique<TimedAssembly>(a, min_shared);
            return *timed;
          });
        },
        {"porvane", ChannelNumbers::genout_unit});
    if (timed) {
      if (timed->calls > 0)
        out.startup_seconds = std::chrono::duration<double>(timed->first_call - t0).count();
      out.assembly_seconds = timed->seconds;
      out.assembly_cpu_seconds = timed->cpu_seconds;
      out.assemblies = timed->calls;
    }
  }
  out.total_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  out.solver_seconds = listing_value(dir / listing, " Wall-clock time solver   : ");
  out.solver_cpu_seconds = listing_value(dir / listing, " Cputime solver only      : ");
  // A stopped run leaves its folder for its listing; so does every run with PORVANE_BENCH_KEEP
  // set (to read the time summary at the end of blk_gen.out).
  if (out.status == 0 && std::getenv("PORVANE_BENCH_KEEP") == nullptr) std::filesystem::remove_all(dir);
  return out;
}

// Assembly of every element (the flow and heat terms and the mechanical element terms of
// each integration point), timed per Newton-Raphson pass; the benchmark's time is the
// wall-clock time of one assembly, "us/element" the time per element and "cpu_us/element" the
// processor time per element.
void BM_ElementAssembly(benchmark::State& state) {
  Problem p;
  p.ndim = static_cast<int>(state.range(0));
  p.thm = state.range(1) != 0;
  p.n = p.ndim == 2 ? 60 : 14;
  double per_element = 0, cpu_per_element = 0;
  for (auto _ : state) {
    const RunTimes t = run_problem(p);
    if (t.status != 0 || t.assemblies == 0) {
      state.SkipWithError("the run stopped (its listing is left in the temporary folder)");
      return;
    }
    state.SetIterationTime(t.assembly_seconds / t.assemblies);
    const double n = t.assemblies * static_cast<double>(element_count(p));
    per_element += 1e6 * t.assembly_seconds / n;
    cpu_per_element += 1e6 * t.assembly_cpu_seconds / n;
  }
  state.SetLabel(std::string(p.ndim == 2 ? "quadrilaterals " : "hexahedra ") + (p.thm ? "THM" : "HM") +
                 ", " + std::to_string(element_count(p)) + " elements, ndf " +
                 std::to_string(unknowns_per_node(p)));
  state.counters["us/element"] = per_element / static_cast<double>(state.iterations());
  state.counters["cpu_us/element"] = cpu_per_element / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ElementAssembly)
    ->ArgNames({"ndim", "thm"})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({3, 0})
    ->Args({3, 1})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// One step of the three-dimensional consolidation problem: 28 x 28 x 28 hexahedra, 24 389
// nodes, 97 556 unknowns (displacements and liquid pressure), the whole run (input, start-up,
// the Newton-Raphson passes of the step with assembly, stress integration and iterative
// solution, output) with the threads of the general data.
void BM_ConsolidationStep(benchmark::State& state) {
  Problem p;
  p.ndim = 3;
  p.n = 28;
  p.nthreads = static_cast<int>(state.range(0));
  RunTimes last;
  for (auto _ : state) {
    last = run_problem(p);
    if (last.status != 0) {
      state.SkipWithError("the run stopped (its listing is left in the temporary folder)");
      return;
    }
    state.SetIterationTime(last.total_seconds);
  }
  state.counters["unknowns"] = static_cast<double>(node_count(p) * unknowns_per_node(p));
  state.counters["passes"] = last.assemblies;
  state.counters["assembly_s"] = last.assembly_seconds;
  state.counters["assembly_cpu_s"] = last.assembly_cpu_seconds;
}
// The whole run of the refined heater: wall-clock time of the run, split into the element
// loop (assembly_s; assembly_cpu_s its processor time on the calling thread, which a loaded
// machine inflates less), the solver (solver_s, the listing's wall-clock solver time) and the
// rest (rest_s: input and start-up, the updates of every pass and step, output; split into
// startup_s, up to the first assembly, and updates_output_s, what follows).  Arguments: the
// dimension and the threads of the general data.
void BM_HeaterRun(benchmark::State& state) {
  Heater h;
  h.ndim = static_cast<int>(state.range(0));
  h.nthreads = static_cast<int>(state.range(1));
  if (h.ndim == 3) {
    h.nr = 49;
    h.nz = 31;
    h.days = 0.25;
  }
  // A shorter (or longer) simulated time: PORVANE_BENCH_DAYS.
  if (const char* days = std::getenv("PORVANE_BENCH_DAYS")) h.days = std::atof(days);
  const auto dir = std::filesystem::temp_directory_path() /
                   ("porvane_bench_heater_" + std::to_string(h.ndim) + "d_" + std::to_string(h.nthreads));
  RunTimes last;
  for (auto _ : state) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    write_heater(h, dir, PORVANE_HEATER_GEN);
    last = run_in(dir, "heater_gen.out");
    if (last.status != 0) {
      state.SkipWithError("the run stopped (its listing is left in the temporary folder)");
      return;
    }
    state.SetIterationTime(last.total_seconds);
  }
  state.SetLabel(std::to_string(heater_elements(h)) + " elements, " +
                 std::to_string(2 * heater_nodes(h)) + " unknowns");
  state.counters["passes"] = last.assemblies;
  state.counters["assembly_s"] = last.assembly_seconds;
  state.counters["assembly_cpu_s"] = last.assembly_cpu_seconds;
  state.counters["solver_s"] = last.solver_seconds;
  state.counters["rest_s"] = last.total_seconds - last.assembly_seconds - last.solver_seconds;
  // The rest split: start-up up to the first assembly, then the updates of every pass and
  // step and the output.
  state.counters["startup_s"] = last.startup_seconds;
  state.counters["updates_output_s"] =
      last.total_seconds - last.assembly_seconds - last.solver_seconds - last.startup_seconds;
  state.counters["solver_cpu_s"] = last.solver_cpu_seconds;
}
// The break-even of the shared element loop: one assembly of the heater's flow and heat terms
// on meshes of 64 to 16 384 elements (16 elements high), its element loop shared among the
// threads whatever the element count (threads 1: the loop on one thread); the benchmark's time
// is the wall-clock time of one assembly, "us/element" that time per element.  Where the
// shared loop of a thread count stops being slower than one thread is the element count from
// which sharing pays (ElementLoop::default_min_parallel_elements).
void BM_SharedAssembly(benchmark::State& state) {
  Heater h;
  h.nz = 16;
  h.nr = std::max(1, static_cast<int>(state.range(0)) / h.nz);
  h.nthreads = static_cast<int>(state.range(1));
  h.days = 0.002;
  if (const char* days = std::getenv("PORVANE_BENCH_DAYS")) h.days = std::atof(days);
  const auto dir = std::filesystem::temp_directory_path() /
                   ("porvane_bench_shared_" + std::to_string(state.range(0)) + "_" +
                    std::to_string(h.nthreads));
  double per_element = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    write_heater(h, dir, PORVANE_HEATER_GEN);
    const RunTimes t = run_in(dir, "heater_gen.out", 0);
    if (t.status != 0 || t.assemblies == 0) {
      state.SkipWithError("the run stopped (its listing is left in the temporary folder)");
      return;
    }
    state.SetIterationTime(t.assembly_seconds / t.assemblies);
    per_element += 1e6 * t.assembly_seconds / (t.assemblies * static_cast<double>(heater_elements(h)));
  }
  state.SetLabel(std::to_string(heater_elements(h)) + " elements");
  state.counters["us/element"] = per_element / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SharedAssembly)
    ->ArgNames({"elements", "threads"})
    ->ArgsProduct({{64, 256, 1024, 2048, 4096, 16384}, {1, 2, 4, 8}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_HeaterRun)
    ->ArgNames({"ndim", "threads"})
    ->ArgsProduct({{2, 3}, {1, 2, 4, 8}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ConsolidationStep)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// The writing of the restart files (restart file and lengths file, no chemistry) of a state
// of one node and one element, beside four output files of the argument's megabytes in all
// (the echo and results listings 40 % each, two history tables 10 % each, in records of 99
// bytes), written and put on the disk before the timing.  Each iteration appends three
// records to every output file, as a step would, then writes the restart files, which put
// every output file on the disk and record its length and the CRC-32 of its bytes (kept as
// they were written).  The time per writing is to be the same for both sizes: nothing of the
// outputs is read back.
void BM_RestartWriting(benchmark::State& state) {
  const long long megabytes = state.range(0);
  const auto dir = std::filesystem::temp_directory_path() /
                   ("porvane_bench_restart_" + std::to_string(megabytes));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const porvane::testing::OneNodeState small;
  const RunData& rd = small.rd;
  const WorkArrays& wa = small.wa;

  struct Output {
    int unit;
    std::string name, owner;
    double share;  // of the megabytes
  };
  const Output outputs[] = {{rd.units.genout_unit, "small_gen.out", "echo listing", 0.4},
                            {rd.units.outout_unit, "small_out.out", "results listing", 0.4},
                            {50, "fort.50", "nodal history 1", 0.1},
                            {80, "fort.80", "element history 1", 0.1}};
  std::string record;
  for (int k = 0; k < 7; ++k) record += "  0.123457E+01";  // 98 bytes and the line end
  double output_bytes = 0;
  {
    Channels ch(dir.string());
    for (const Output& o : outputs) {
      ch.open_output(o.unit, o.name, OpenStatus::unknown, o.owner);
      const auto records = static_cast<long long>(o.share * 1e6 * static_cast<double>(megabytes) /
                                                  static_cast<double>(record.size() + 1));
      for (long long r = 0; r < records; ++r) ch.write_line(o.unit, record);
    }
    ch.sync_all();  // the set-up's bytes on the disk before the timing
    for (const Channels::OutputFile& f : ch.output_files())
      output_bytes += static_cast<double>(f.length.bytes);

    for (auto _ : state) {
      for (const Output& o : outputs)
        for (int k = 0; k < 3; ++k) ch.write_line(o.unit, record);
      // Not through run_program, which closes every channel at its end.
      try {
        run::write_restart_files(ch, rd, wa, nullptr);
      } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        break;
      }
    }
  }
  std::filesystem::remove_all(dir);
  state.counters["output_MB"] = output_bytes / 1e6;
}
BENCHMARK(BM_RestartWriting)
    ->ArgName("output_MB")
    ->Arg(1)
    ->Arg(200)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

// The program run in a folder as a process of its own (standard output and error to files
// there): its exit status, wall-clock time and resources (peak resident memory in ru_maxrss,
// KB).
struct ProcessRun {
  int status = -1;
  double seconds = 0;
  rusage usage{};
};
ProcessRun run_program_in(const std::filesystem::path& dir) {
  ProcessRun r;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only what may follow a fork in a process with threads: no allocation, then exec.
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int out = open("stdout.actual", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("stderr.actual", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execl(PORVANE_PROGRAM, PORVANE_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return r;
  int status = 0;
  if (wait4(pid, &status, 0, &r.usage) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

// The lines of a file.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The plate of examples/heat_2d with GiD results at every step (iwrres 5), its temperature (its
// only result) in one file (every result, iwrall 1) or in a file of its own (selected in the
// grid file, iwrsep 1), and the restart files at the interval ends (isaveopt 1), over the time
// cards given (start, end), steps of 25 s.  Its bottom edge is held at 20 C, as the rest of
// the plate and its start: every step does the same work, so that the times of runs over
// different intervals compare.
void write_plate(const std::filesystem::path& dir, int iwrsep,
                 const std::vector<std::pair<double, double>>& intervals) {
  const std::filesystem::path example(PORVANE_HEAT_2D);
  std::vector<std::string> lines = lines_of(example / "plate_gen.dat");
  // After the CONVERGENCE title: its card, the tolerances, -1, the gravity, the time card; then
  // the material and boundary-condition blocks, and the closing -1 /.
  const auto title = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("CONVERGENCE", 0) == 0;
  });
  const auto end_tolerances = std::find(title, lines.end(), "-1");
  if (title == lines.end() || end_tolerances + 3 >= lines.end() || lines.back() != "-1 /")
    throw std::runtime_error("examples/heat_2d/plate_gen.dat is not laid out as expected");
  *(title + 1) = iwrsep == 0 ? "1 1 20 5 100 0 1 1 0" : "1 1 20 5 100 0 1 0 1";
  const auto card = end_tolerances + 2;
  std::vector<std::string> blocks(card + 1, lines.end() - 1);
  const auto heated = std::find(blocks.begin(), blocks.end(), "P15 100 I15 0");
  if (heated == blocks.end())
    throw std::runtime_error("examples/heat_2d/plate_gen.dat: no outside temperature of 100 C");
  *heated = "P15 20 I15 0";
  std::ofstream g(dir / "plate_gen.dat");
  for (auto l = lines.begin(); l != card; ++l) g << *l << "\n";
  for (const auto& [start, end] : intervals) {
    g << start << " 25 " << start << " 25 " << end << " 1.0 0.0 1 86400.0\n";
    for (const std::string& b : blocks) g << b << "\n";
  }
  g << "-1 /\n";
  std::filesystem::copy_file(example / "root.dat", dir / "root.dat",
                             std::filesystem::copy_options::overwrite_existing);
  // The first record of the result selections, results 1 to 6: 4 is the temperature.
  std::vector<std::string> grid = lines_of(example / "plate_gri.dat");
  const auto results = std::find(grid.rbegin(), grid.rend(), "0 0 0 0 0 0");
  if (results == grid.rend())
    throw std::runtime_error("examples/heat_2d/plate_gri.dat: no result selections found");
  if (iwrsep > 0) *results = "0 0 0 1 0 0";
  std::ofstream r(dir / "plate_gri.dat");
  for (const std::string& l : grid) r << l << "\n";
}

// The folders of the runs before (first interval run, restart files beside its results), made
// once per size and layout and removed when the program ends.
struct RunsBefore {
  std::map<std::pair<long long, int>, std::filesystem::path> made;
  ~RunsBefore() {
    std::error_code ec;
    for (const auto& [key, dir] : made) {
      std::filesystem::remove_all(dir, ec);
      std::filesystem::remove(dir.parent_path(), ec);  // the folder of them all, once empty
    }
  }
};

// A run that continues from a restart file beside the GiD results of the run before it: the
// plate above, run first over as many intervals of 1000 steps (25 000 s) as write the
// argument's megabytes of results (about 12.9 MB an interval; an interval of 1000 steps keeps
// the output of every step, which a much longer one would not: its output times are told
// apart within 1e-4 of the time from the interval's start), then continued with one more such
// interval, with the lengths file beside the restart file (lengths 1: the results kept by
// their recorded length) or without it (0: by the times of their blocks).  0 MB: the
// interval of 1000 steps run afresh, the reference.  The runs before are made (not timed) in porvane_bench_continued_* of
// the temporary directory; each iteration copies one and runs the program on it as a process
// of its own.  Time: the continued run's wall-clock time; counters: its peak resident memory
// and processor time, and the results it keeps.
void BM_ContinuedRun(benchmark::State& state) {
  static RunsBefore before;
  const long long megabytes = state.range(0);
  const bool lengths = state.range(1) == 1;
  const int iwrsep = static_cast<int>(state.range(2));
  const auto base = std::filesystem::temp_directory_path() / "porvane_bench_continued";
  const auto dir = base / ("run_" + std::to_string(megabytes) + "_" + std::to_string(iwrsep));
  constexpr double interval = 1000 * 25.0;
  const int intervals = std::max(1, static_cast<int>(std::lround(megabytes / 12.881)));
  std::vector<std::pair<double, double>> before_cards, cards;
  for (int k = 0; k < intervals; ++k) before_cards.push_back({k * interval, (k + 1) * interval});
  cards = before_cards;
  cards.push_back({intervals * interval, (intervals + 1) * interval});
  if (megabytes == 0) cards = {{0.0, interval}};
  double kept_mb = 0;
  try {
    std::filesystem::path first;
    if (megabytes > 0) {
      first = base / ("first_" + std::to_string(megabytes) + "_" + std::to_string(iwrsep));
      if (before.made.try_emplace({megabytes, iwrsep}, first).second) {
        std::filesystem::remove_all(first);
        std::filesystem::create_directories(first);
        write_plate(first, iwrsep, before_cards);
        if (run_program_in(first).status != 0) {
          before.made.erase({megabytes, iwrsep});
          throw std::runtime_error("the run before stopped");
        }
      }
      for (const auto& e : std::filesystem::directory_iterator(first))
        if (e.path().string().ends_with(".post.res"))
          kept_mb += static_cast<double>(e.file_size()) / 1e6;
    }
    ProcessRun last;
    for (auto _ : state) {
      state.PauseTiming();
      std::filesystem::remove_all(dir);
      if (megabytes > 0)
        std::filesystem::copy(first, dir, std::filesystem::copy_options::recursive);
      else
        std::filesystem::create_directories(dir);
      write_plate(dir, iwrsep, cards);
      if (!lengths) std::filesystem::remove(dir / "plate_outputs_save.dat");
      // The copy on the disk before the timing: the run's restart files put every output file
      // on the disk, which would otherwise write the copy's bytes too.
      ::sync();
      state.ResumeTiming();
      last = run_program_in(dir);
      if (last.status != 0) {
        state.SkipWithError("the run stopped (its folder is left in the temporary directory)");
        return;
      }
      state.SetIterationTime(last.seconds);
    }
    state.counters["peak_MB"] = static_cast<double>(last.usage.ru_maxrss) / 1024.0;
    const timeval& u = last.usage.ru_utime;
    const timeval& k = last.usage.ru_stime;
    state.counters["cpu_s"] = static_cast<double>(u.tv_sec + k.tv_sec) +
                              1e-6 * static_cast<double>(u.tv_usec + k.tv_usec);
    state.counters["results_MB"] = kept_mb;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ContinuedRun)
    ->ArgNames({"results_MB", "lengths", "iwrsep"})
    ->Args({0, 0, 0})
    ->Args({40, 1, 0})
    ->Args({40, 0, 0})
    ->Args({400, 1, 0})
    ->Args({400, 0, 0})
    ->Args({0, 0, 1})
    ->Args({40, 1, 1})
    ->Args({40, 0, 1})
    ->Args({400, 1, 1})
    ->Args({400, 0, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
