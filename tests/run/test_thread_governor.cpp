// The threads of each Newton-Raphson pass: the governor's choices fed with pass times, the
// budget the loops read, and a whole run whose thread count changes from pass to pass.
#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <functional>
#include <map>
#include <string>
#include <set>

#include "../input/problem_fixture.hpp"
#include "base/general_data.hpp"
#include "base/thread_budget.hpp"
#include "heater_problem.hpp"
#include "run/element_loop_assembly.hpp"
#include "run/run_control.hpp"
#include "run/thread_governor.hpp"

namespace porvane::testing {
namespace {

using run::ThreadGovernor;
using Cost = std::function<double(int threads, int pass)>;

// Runs the governor over passes, each pass taking cost(threads, pass) seconds; returns the
// threads of every pass.
std::vector<int> govern(ThreadGovernor& g, int passes, const Cost& cost, int first_pass = 0) {
  std::vector<int> used;
  for (int p = first_pass; p < first_pass + passes; ++p) {
    const int t = g.threads();
    used.push_back(t);
    g.measured(cost(t, p));
  }
  return used;
}

int count_of(const std::vector<int>& used, int threads, std::size_t from = 0) {
  int n = 0;
  for (std::size_t i = from; i < used.size(); ++i) n += used[i] == threads ? 1 : 0;
  return n;
}

// A machine where `best` threads are fastest: the time grows by half for every halving or
// doubling of the count away from it.
Cost fastest_at(int best) {
  return [best](int t, int) { return std::pow(1.5, std::fabs(std::log2(double(t) / best))); };
}

TEST(ThreadGovernor, SettlesOnTheFastestCountAndFollowsTheLoad) {
  struct Row {
    int limit, best;
  };
  for (const Row r : {Row{8, 8}, Row{8, 4}, Row{8, 2}, Row{8, 1}, Row{6, 1}, Row{6, 6}, Row{2, 1}}) {
    ThreadGovernor g(r.limit);
    const std::vector<int> used = govern(g, 300, fastest_at(r.best));
    EXPECT_EQ(g.threads(), r.best) << r.limit << " " << r.best;
    // After it settled, other counts are tried in few passes.
    EXPECT_GE(count_of(used, r.best, 100), 190) << r.limit << " " << r.best;
  }
  // The load changes in the middle of the run: down to 2 threads and back up to 8.
  ThreadGovernor g(8);
  const std::vector<int> loaded = govern(g, 200, fastest_at(2));
  EXPECT_EQ(g.threads(), 2);
  const std::vector<int> quiet = govern(g, 200, [](int t, int) { return 4.0 / t; }, 200);
  EXPECT_EQ(g.threads(), 8);
  EXPECT_GE(count_of(quiet, 8, 100), 95);
  govern(g, 200, fastest_at(1), 400);
  EXPECT_EQ(g.threads(), 1);
}

TEST(ThreadGovernor, NoisyPassesAndSmallGainsMoveNothing) {
  // The current count takes 1 s but for the first three passes of the run (ten times as long)
  // and one slow pass in twenty; the count tried is never clearly faster (5 % only) but for
  // one fast pass in three.
  ThreadGovernor g(8);
  const std::vector<int> used = govern(g, 400, [](int t, int p) {
    if (p < 3) return 10.0;
    if (t == 8) return p % 20 == 7 ? 30.0 : 1.0;
    return p % 3 == 0 ? 0.01 : 0.95;
  });
  // Only trials at 4 (never 2 or 1, which would follow a move to 4), and few of them.
  EXPECT_EQ(count_of(used, 2) + count_of(used, 1), 0);
  EXPECT_LT(count_of(used, 4), 40);
  // A count whose first pass is far slower is given up after that pass.
  ThreadGovernor h(8);
  const std::vector<int> tried = govern(h, 30, [](int t, int) { return t == 8 ? 1.0 : 2.0; });
  EXPECT_EQ(count_of(tried, 4), 4);  // two trials, each given up after its second pass
}

TEST(ThreadGovernor, CountsStayWithinTheirBounds) {
  for (int limit = 1; limit <= 9; ++limit) {
    for (const ThreadGovernor::Mode mode :
         {ThreadGovernor::Mode::adaptive, ThreadGovernor::Mode::fixed, ThreadGovernor::Mode::cycle}) {
      ThreadGovernor g(limit, mode);
      EXPECT_EQ(g.counts().front(), limit);
      EXPECT_EQ(g.counts().back(), 1);
      std::srand(static_cast<unsigned>(limit));
      const std::vector<int> used =
          govern(g, 500, [](int, int) { return 0.001 * (1 + std::rand() % 1000); });
      const std::set<int> seen(used.begin(), used.end());
      for (const int t : seen) {
        EXPECT_GE(t, 1);
        EXPECT_LE(t, limit);
        EXPECT_NE(std::find(g.counts().begin(), g.counts().end(), t), g.counts().end()) << t;
      }
      if (limit == 1) { EXPECT_EQ(seen, std::set<int>{1}); }
      if (mode == ThreadGovernor::Mode::fixed) { EXPECT_EQ(seen, std::set<int>{limit}); }
      if (mode == ThreadGovernor::Mode::cycle) {
        EXPECT_EQ(seen.size(), g.counts().size());
        for (std::size_t i = 1; i < used.size() && limit > 1; ++i) EXPECT_NE(used[i], used[i - 1]);
      }
    }
  }
  const std::vector<int> eight = ThreadGovernor(8).counts(), six = ThreadGovernor(6).counts();
  EXPECT_EQ(eight, (std::vector<int>{8, 4, 2, 1}));
  EXPECT_EQ(six, (std::vector<int>{6, 4, 2, 1}));
}

TEST(ThreadGovernor, ACapFromTheLoadBoundsTheAdaptiveCountOnly) {
  // Other processes leave 3 of 8 processors: never more than 3 threads, and the trials go down
  // only (4 and 8 would both run as 3); the cap lifted, the governor finds 8 again.
  ThreadGovernor g(8);
  g.cap(3);
  const Cost quiet = [](int t, int) { return 4.0 / t; };
  const std::vector<int> capped = govern(g, 200, quiet);
  const std::set<int> seen(capped.begin(), capped.end());
  EXPECT_EQ(*seen.rbegin(), 3);
  EXPECT_EQ(g.threads(), 3);
  EXPECT_GT(count_of(capped, 2), 0);
  g.cap(8);
  govern(g, 200, quiet, 200);
  EXPECT_EQ(g.threads(), 8);
  // The user's fixed count and the tests' cycle pay no heed to it.
  for (const ThreadGovernor::Mode mode : {ThreadGovernor::Mode::fixed, ThreadGovernor::Mode::cycle}) {
    ThreadGovernor h(8, mode);
    h.cap(1);
    const std::vector<int> used = govern(h, 20, quiet);
    EXPECT_EQ(*std::max_element(used.begin(), used.end()), 8);
  }
}

TEST(ProcessorLoad, TicksOfTheMasksProcessors) {
  const std::string stat =
      "cpu  900 9 90 9000 90 9 9 0 0 0\n"
      "cpu0 100 1 10 1000 10 1 1 0 0 0\n"
      "cpu1 200 2 20 2000 20 2 2 5 7 0\n"
      "cpu2 300 3 30 3000 30 3 3 0\n"
      "cpu3 50 0 5 400\n"
      "intr 12345 1 2 3\n"
      "cpu12 7 7 7 7 7 7 7 7 7 7\n"
      "cpu4 broken\n"
      "ctxt 99";
  struct Row {
    std::vector<int> cpus;
    long long busy, total;
  };
  for (const Row& r : {Row{{0}, 113, 1123}, Row{{1}, 231, 2251}, Row{{0, 2}, 452, 4492},
                       Row{{3}, 55, 455}, Row{{12}, 42, 56}, Row{{4, 5}, 0, 0}, Row{{}, 0, 0}}) {
    const ProcessorLoad::Ticks t = ProcessorLoad::ticks_of(stat, r.cpus);
    EXPECT_EQ(t.busy, r.busy) << r.cpus.size();
    EXPECT_EQ(t.total, r.total) << r.cpus.size();
  }
}

TEST(ProcessorLoad, FreeProcessorsAreThoseOthersLeave) {
  struct Row {
    int processors;
    double others, wall;
    int free;
  };
  for (const Row r : {Row{8, 0.0, 1.0, 8}, Row{8, 0.3, 1.0, 8}, Row{8, 6.0, 1.0, 2},
                      Row{8, 6.0, 2.0, 5}, Row{6, 5.9, 1.0, 1}, Row{6, 12.0, 1.0, 1},
                      Row{8, -2.0, 1.0, 8}, Row{8, 3.0, 0.0, 8}, Row{1, 0.0, 1.0, 1},
                      Row{0, 0.0, 1.0, 1}}) {
    EXPECT_EQ(ProcessorLoad::free_of(r.processors, r.others, r.wall), r.free)
        << r.processors << " " << r.others << " " << r.wall;
  }
  // This machine: a whole number within the mask's processors.
  ProcessorLoad load(0.0);
  volatile double x = 0;
  for (int i = 0; i < 20000000; ++i) x = x + 1e-9 * i;
  const int free = load.free_processors();
  EXPECT_GE(free, 1);
  EXPECT_LE(free, process_processors());
}

TEST(ThreadBudget, GeneralDataProcessorsAndTheChosenCount) {
  RunData rd;
  struct Row {
    int nthreads, chosen, now;
  };
  const int procs = process_processors();
  for (const Row r : {Row{0, 0, 1}, Row{1, 0, 1}, Row{1, 4, 1}, Row{-3, 2, 1}, Row{64, 0, procs},
                      Row{64, 1, 1}, Row{64, 1000, procs}}) {
    rd.info.nthreads = r.nthreads;
    rd.threads.chosen = r.chosen;
    EXPECT_EQ(threads_now(rd), r.now) << r.nthreads << " " << r.chosen;
  }
  // The processors of the affinity mask, not those of the machine.
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c)
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &two);
      ++n;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const int limited = ThreadBudget::limit(8);
  sched_setaffinity(0, sizeof all, &all);
  EXPECT_EQ(limited, 2);
}

// The refined heater (8 586 unknowns, 4 160 elements, one step), its element loop shared
// whatever its size, run on one thread and with the governor changing the count every pass:
// every file it writes is the same byte for byte but for the processor and clock times.
TEST(ThreadGovernor, ARunWhoseThreadsChangeEveryPassGivesTheOneThreadBits) {
  ProblemDir dir;
  auto run = [&](int nthreads, const char* governor, std::set<int>& counts) {
    const std::filesystem::path d = std::filesystem::path(dir.path()) / std::to_string(nthreads);
    std::filesystem::create_directories(d);
    Heater h;
    h.nr = 80;
    h.nz = 52;
    h.nthreads = nthreads;
    h.days = 1000.0 / 86400.0;
    write_heater(h, d, PORVANE_HEATER_GEN);
    setenv("PORVANE_THREAD_GOVERNOR", governor, 1);
    Channels ch(d.string());
    struct Counted : run::Assembly {
      Counted(run::Assembly& a, std::set<int>& c) : inner(a), seen(c) {}
      void element_loop(Channels& c, const RunData& rd, WorkArrays& wa, run::LoopArrays& la,
                        run::NrState& st) override {
        seen.insert(threads_now(rd));
        inner.element_loop(c, rd, wa, la, st);
      }
      int root_uptake_flag() const override { return inner.root_uptake_flag(); }
      run::Assembly& inner;
      std::set<int>& seen;
    };
    std::unique_ptr<Counted> counted;
    const int status = run_program(ch, [&] {
      run::main_program(ch, [&](run::Assembly& a) -> run::Assembly& {
        dynamic_cast<run::ElementLoopAssembly&>(a).loop().set_min_parallel_elements(0);
        counted = std::make_unique<Counted>(a, counts);
        return *counted;
      });
    });
    unsetenv("PORVANE_THREAD_GOVERNOR");
    EXPECT_EQ(status, 0) << nthreads;
    // Every file written, without the processor and clock times (the listing's lines of
    // times, the third and fourth columns of the convergence table) and the thread count.
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(d)) {
      const std::string name = e.path().filename().string();
      if (name == "heater_gen.dat") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::string text, line;
      while (std::getline(in, line)) {
        if (line.find("ime") != std::string::npos || line.find("threads") != std::string::npos ||
            line.find("Ratio solver") != std::string::npos)
          continue;
        if (name == "fort.396") {
          std::istringstream fields(line);
          std::string f;
          for (int k = 0; fields >> f; ++k)
            if (k != 2 && k != 3) text += f + " ";
        } else {
          text += line;
        }
        text += "\n";
      }
      files[name] = text;
    }
    return files;
  };
  std::set<int> one, cycled;
  const auto reference = run(1, "cycle", one);
  const auto changed = run(4, "cycle", cycled);
  EXPECT_EQ(one, std::set<int>{1});
  if (ThreadBudget::limit(4) > 1) { EXPECT_GE(cycled.size(), 2u); }
  ASSERT_EQ(reference.size(), changed.size());
  for (const auto& [name, text] : reference) EXPECT_TRUE(text == changed.at(name)) << name;
}

}  // namespace
}  // namespace porvane::testing
