/*
 * Builds the parameter table of a single material with the reader's defaults, changes chosen
 * variant codes and parameter slots, and hands the table to check_flow_law_parameters. Accepted
 * tables must pass without throwing, and each refused one must throw RunStop.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "channels_fixture.hpp"
#include "flow/law_checks.hpp"
#include "flow/law_defaults.hpp"
#include "flow/law_frame.hpp"

using namespace porvane;
using namespace porvane::flow;
using namespace porvane::flow::test;

namespace {

// The table holds mpar slots for each of the nicl law columns of one material, plus one variant
// code per column.
struct Material {
  std::vector<double> parcl = std::vector<double>(mpar * nicl, 0.0);
  std::vector<int> itycl = std::vector<int>(nicl, 0);
  // Defaults are applied first, so every case starts from a table that the checker accepts.
  Material() { apply_law_defaults(view<3>(parcl, mpar, nicl, 1)); }
  double& p(int k, int icl_number) { return view<3>(parcl, mpar, nicl, 1)(k, icl_number, 1); }
  // Law numbers are 1-based, so law 1 is element 0 of itycl.
  int& v(int icl_number) { return itycl[static_cast<std::size_t>(icl_number - 1)]; }
  void check(Channels& ch) {
    check_flow_law_parameters(ch, view<3>(std::as_const(parcl), mpar, nicl, 1),
                              view<2>(std::as_const(itycl), nicl, 1), 1);
  }
};

}  // namespace

TEST(LawChecks, DefaultsPass) {
  TempChannels tc;
  Material m;
  EXPECT_NO_THROW(m.check(tc.ch()));
  m.v(6) = 1;
  m.p(1, 6) = 0.1;
  m.p(3, 6) = 0.3;
  m.p(5, 6) = 1.0;
  // Slot 4 at 0.3 is accepted here, while the same slot at 1.0 is refused below.
  m.v(7) = 1;
  m.p(4, 7) = 0.3;
  EXPECT_NO_THROW(m.check(tc.ch()));
}

// Parameters that would make a law divide by zero or leave its range are refused.
TEST(LawChecks, RefusedParameters) {
  // Each fault is applied on top of the defaults, and its name is streamed into the failure
  // message.
  const std::vector<std::pair<const char*, std::function<void(Material&)>>> faults = {
      {"liquid density variant 3", [](Material& m) { m.v(15) = 3; }},
      {"negative liquid density", [](Material& m) { m.p(1, 15) = -1.0; }},
      {"negative liquid viscosity", [](Material& m) { m.p(1, 16) = -2e-12; }},
      {"negative solid density", [](Material& m) { m.p(2, 10) = -2700.0; }},
      {"Kozeny at porosity 1", [](Material& m) { m.v(7) = 1; m.p(4, 7) = 1.0; }},
      {"fracture without spacing", [](Material& m) { m.v(7) = 4; m.p(4, 7) = 0.2; m.p(1, 7) = 1e-18; }},
      {"stress law without threshold", [](Material& m) { m.v(7) = 6; m.p(4, 7) = 0.2; m.p(1, 7) = 1e-18; }},
      {"strain law with P3 = -1", [](Material& m) { m.v(7) = 7; m.p(4, 7) = 0.2; m.p(3, 7) = -1.0; }},
      {"van Genuchten shape 1", [](Material& m) { m.v(6) = 1; m.p(1, 6) = 0.1; m.p(3, 6) = 1.0; m.p(5, 6) = 1.0; }},
      {"zero entry pressure", [](Material& m) { m.v(6) = 1; m.p(3, 6) = 0.3; m.p(5, 6) = 1.0; }},
  };
  for (const auto& [name, fault] : faults) {
    // Fresh channels and a fresh material for every fault keep one refusal from hiding or causing
    // another.
    TempChannels tc;
    Material m;
    fault(m);
    EXPECT_THROW(m.check(tc.ch()), RunStop) << name;
  }
}
