#include "mechanics/casm/casm_params.hpp"

#include <sstream>

namespace porvane::mechanics::casm {

namespace {

std::string number(double x) {
  std::ostringstream s;
  s << x;
  return s.str();
}

}  // namespace

int state_count(Variant v) {
  switch (v) {
    case Variant::saturated: return 5;
    case Variant::unsaturated: return 8;
    case Variant::bonded: return 9;
    case Variant::two_surface: return 9;
  }
  return 0;
}

CasmParams read_casm_params(const mech::MaterialColumns& mat) {
  using mech::icl::casm;
  CasmParams p;
  p.variant = static_cast<Variant>(mat.variant(casm));
  p.nu = mat.p(1, casm);
  p.kappa = mat.p(2, casm);
  p.lambda = mat.p(3, casm);
  p.r = mat.p(4, casm);
  p.n = mat.p(5, casm);
  p.m = mat.p(6, casm);
  p.phi = mat.p(7, casm);
  p.e0 = mat.p(8, casm);
  p.p0 = mat.p(9, casm);
  return p;
}

std::vector<std::string> check_casm_params(const mech::MaterialColumns& mat, int imat) {
  using mech::icl::casm;
  std::vector<std::string> msgs;
  const int v = mat.variant(casm);
  if (v <= 0) return msgs;
  auto say = [&](const std::string& text) {
    msgs.push_back(" Material " + std::to_string(imat) + ", law ICL " + std::to_string(casm) +
                   ": " + text);
  };
  if (v > 4) {
    say("variant " + std::to_string(v) + " is not defined");
    return msgs;
  }
  if (v != 1) {
    // The unsaturated, bonded and two-surface variants come with their own columns.
    say("variant " + std::to_string(v) + " is not available in this build");
    return msgs;
  }
  const CasmParams p = read_casm_params(mat);
  auto param = [](const char* what, int k, double x) {
    return std::string(what) + " P" + std::to_string(k) + " = " + number(x);
  };
  if (!(p.nu > -1.0 && p.nu < 0.5)) say(param("Poisson's ratio", 1, p.nu) + " must lie in (-1, 0.5)");
  if (!(p.kappa > 0.0)) say(param("swelling index kappa", 2, p.kappa) + " must be positive");
  if (!(p.lambda > p.kappa))
    say(param("compression index lambda", 3, p.lambda) + " must exceed the swelling index kappa P2 = " +
        number(p.kappa));
  if (!(p.r > 1.0)) say(param("spacing ratio r", 4, p.r) + " must be greater than 1");
  if (!(p.n > 0.0)) say(param("stress-state exponent n", 5, p.n) + " must be positive");
  if (!(p.m > 0.0)) say(param("critical-state stress ratio M", 6, p.m) + " must be positive");
  return msgs;
}

}  // namespace porvane::mechanics::casm
