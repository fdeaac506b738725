// A chemistry whose restart state is one value per node, for the tests of the restart files.
#pragma once

#include <span>
#include <vector>

#include "chemistry/chemistry_service.hpp"

namespace porvane::testing {

// The state of node n is `value` + n; restore_state records what it is given.
class NodeValueChemistry : public chemistry::NoChemistry {
 public:
  double value = 0.0;
  std::vector<double> restored;
  int restart_size() const override { return 1; }
  void restart_state(int node, std::span<double> v) const override { v[0] = value + node; }
  void restore_state(int, std::span<const double> v) override { restored.push_back(v[0]); }
};

}  // namespace porvane::testing
