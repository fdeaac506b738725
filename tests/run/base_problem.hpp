// A small two-dimensional flow problem (liquid pressure only, one material, one flux type),
// in fixed format, that the tests change card by card.
#pragma once

#include <string>
#include <vector>

namespace porvane::testing {

// Places of the cards in base_gen_lines().
enum GenLine {
  title_line = 0,
  d1_line = 1,
  d2_line = 2,
  b_line = 3,
  main_options_line = 4,
  other_options_line = 5,
  iflags_line = 6,
  constants_line = 7,
  convergence_line = 9,
  liquid_tolerance_line = 10,
  closing_line = 11,
  gravity_line = 12,
  time_card_line = 13,
  material_card_line = 14,
  law_card_line = 15,
  flux_type_line = 23,  // first type card of the flux block
};

// The label "P<j>" of parameter j.  Built by appending: GCC 12 reports a false overlap
// (-Wrestrict) for a literal + std::string.
inline std::string p_label(std::size_t j) {
  std::string s = "P";
  s += std::to_string(j);
  return s;
}

inline std::string param_card(const std::string& l1, const std::string& v1,
                              const std::string& l2 = "", const std::string& v2 = "") {
  auto pad = [](std::string s, std::size_t n, bool right) {
    if (s.size() < n) s = right ? std::string(n - s.size(), ' ') + s : s + std::string(n - s.size(), ' ');
    return s;
  };
  return pad(l1, 20, false) + pad(v1, 10, true) + pad(l2, 20, false) + pad(v2, 10, true);
}

inline std::vector<std::string> base_gen_lines() {
  std::vector<std::string> l = {
      "Base problem",
      "    4    1    2    0    1    0",
      "    1    3    0    1    4    3",
      "    0    1",
      "    0    1    0    0    0",
      "    0    1    0    0    0    0    0    0",
      "    0",
      "       1.0       1.0       0.1      20.0       0.0",
      "convergence block",
      "    0    1   10    5  100    0",
      "    1.0E-4    1.0E-3    1.0E-8       0.5",
      "   -1",
      "       0.0     -9.81",
      "       0.0       1.0       0.0       0.0     100.0       1.0       0.0       1.0       1.0",
      "    1",
      "    6Retention curve         1",
      param_card("P0", "0.1"),
      param_card("sigma0", "0.072"),
      param_card("lambda", "0.3"),
      param_card("Srl", "0"),
      param_card("Sls", "1"),
      "   -1",
      "   -1",
      "    1",
  };
  for (int j = 1; j <= 20; ++j) l.push_back(param_card(p_label(j), j == 20 ? "1" : ""));
  l.push_back("   -1");
  l.push_back("      -1.0");
  return l;
}

inline std::vector<std::string> base_grid_lines() {
  return {"    0    0",
          "    1       0.0       0.0  0  0  0  1  0  0",
          "    2       1.0       0.0  0  0  0  1  0  0",
          "    3       1.0       1.0  0  0  0  0  0  0",
          "    4       0.0       1.0  0  0  0  0  0  0",
          // a two-node bar, so that the node numbers of the element differ by mxdifn = 1
          "    1    1    8    1    2",
          // initial liquid pressure, element data, output selections
          "    1            0.0",
          "    4            0.0",
          "    1            0.3",
          "    0    0    0    0    0    0    0    0    0    0    0    0",
          "",
          "    0    0",
          "    0    0",
          "    0    0    0    0    0    0    0    0    0    0    0    0",
          ""};
}

}  // namespace porvane::testing
