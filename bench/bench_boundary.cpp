// Atmospheric data evaluation over a year of hourly rows: the cost of one step mean late in
// the table (the search for the first overlapping interval dominates a walk from row 8).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/channels.hpp"
#include "boundary/atm_data.hpp"

namespace {

void BM_GetAtmDataHourlyYear(benchmark::State& state) {
  const int nrow = 8 + static_cast<int>(state.range(0)), ncol = 14;
  std::vector<double> a(static_cast<std::size_t>(nrow) * ncol, 0.0);
  for (int k = 0; k < 7; ++k) {
    a[(2 * k) * nrow] = 1.0;  // tabulated pair
    for (int r = 8; r <= nrow; ++r) {
      a[(2 * k) * nrow + r - 1] = (r - 8) * 3600.0;
      a[(2 * k + 1) * nrow + r - 1] = std::sin(r * 0.1 + k);
    }
  }
  porvane::FView<const double, 2> table(a.data(), nrow, ncol);
  porvane::Channels ch;
  porvane::boundary::AtmVariables vars{};
  double t = 0.9 * (nrow - 9) * 3600.0;
  for (auto _ : state) {
    porvane::boundary::GET_ATM_DATA(ch, 111, 14, 600.0, t, table, vars, nullptr);
    benchmark::DoNotOptimize(vars);
  }
}
BENCHMARK(BM_GetAtmDataHourlyYear)->Arg(24)->Arg(8760)->Arg(87600);

}  // namespace
