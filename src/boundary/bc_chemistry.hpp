// What the flux boundary conditions need of the chemistry: the component totals of a node's
// chemistry with their derivatives and those of a boundary water or gas (named by its index
// among the chemistry's waters), or the species records of the older text-format chemistry.
// The chemistry subsystems implement it; the boundary conditions only read through it.
#pragma once

#include <span>
#include <string_view>

#include "base/fview.hpp"

namespace porvane::boundary {

// A record of the older chemistry: species concentrations, the flag of every species (1 =
// takes part in the liquid component flow) and the component matrix U(nc, ns).
struct LegacyChemRecord {
  std::span<const double> conc;
  std::span<const int> flag;
  FView<const double, 2> u;
};

class BoundaryChemistry {
 public:
  virtual ~BoundaryChemistry() = default;
  // Number of components nc (the last nc unknowns of every node).
  virtual int num_components() const = 0;
  // Component totals of the mobility group "liq" or "gas" of a node's chemistry, and their
  // derivatives with respect to the node's component unknowns (nc x nc, column-major).
  virtual void get_com(int node, std::string_view group, std::span<double> totals) = 0;
  virtual void get_der_com(int node, std::string_view group, std::span<double> derivatives) = 0;
  // Component totals of the group in the boundary water (or gas) of that index, the
  // composition of the outside that flows in.
  virtual void water_com(int water, std::string_view group, std::span<double> totals) = 0;
  // The older chemistry's record of a node.
  virtual LegacyChemRecord legacy_record(int node) = 0;
  // The older chemistry's boundary water: the concentrations of a chemical type of its table.
  virtual LegacyChemRecord legacy_water(int type) = 0;
};

}  // namespace porvane::boundary
