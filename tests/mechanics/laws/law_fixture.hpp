// A material's law columns and one stress point, as the law driver reads them.
#pragma once

#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/fview.hpp"
#include "mechanics/laws/law_columns.hpp"
#include "mechanics/laws/law_driver.hpp"

namespace porvane::mech::test {

inline constexpr int mpar = 10;
inline constexpr int nicl = 200;

// parcl(1..10, 1..200) and itycl(1..200) of one material, with the variants a material starts
// with in the first interval (1, but 0 for the model switches).
struct Material {
  std::vector<double> par = std::vector<double>(mpar * nicl, 0.0);
  std::vector<int> var = std::vector<int>(nicl, 1);

  Material() {
    for (int c : {21, 33, 34, 70, 71, 72, 73, 75, 77, 78, 81, 83, 86, 90}) variants()(c) = 0;
    variants()(25) = variants()(26) = 3;
  }
  FView<double, 2> params() { return {par.data(), mpar, nicl}; }
  FView<int, 1> variants() { return {var.data(), nicl}; }

  // A law card: variant and P1, P2, ... (the parameters not given are 0).
  Material& law(int icl_number, int variant, std::initializer_list<double> p) {
    variants()(icl_number) = variant;
    for (int k = 1; k <= mpar; ++k) params()(k, icl_number) = 0.0;
    int k = 1;
    for (double x : p) params()(k++, icl_number) = x;
    return *this;
  }
  Material& set(int k, int icl_number, double value) {
    params()(k, icl_number) = value;
    return *this;
  }
  MaterialColumns columns() const {
    return {FView<const double, 2>(par.data(), mpar, nicl), FView<const int, 1>(var.data(), nicl)};
  }
};

// Linear elasticity E = 100 MPa, nu = 0.3 (variant 1 with no porosity dependence).
inline Material elastic_material(double modulus = 100.0, double poisson = 0.3) {
  Material m;
  m.law(icl::elasticity, 1, {modulus, 0.0, poisson});
  return m;
}

// The arrays of one stress point and the step.
struct Point {
  std::vector<double> sig_end = std::vector<double>(6, 0.0);
  std::vector<double> sig_start = std::vector<double>(6, 0.0);
  std::vector<double> sig_law = std::vector<double>(6, 0.0);
  std::vector<double> eps = std::vector<double>(6, 0.0);
  std::vector<double> orient = std::vector<double>(2, 0.0);
  std::vector<double> hv;
  LawPoint in;
  LawStep step;

  explicit Point(int nhv = 20) : hv(static_cast<std::size_t>(nhv), 0.0) {
    in.por = 0.3;
    step.dtime = 1.0;
  }
  FView<double, 1> h() { return {hv.data(), static_cast<int>(hv.size())}; }
  FView<double, 1> e() { return {eps.data(), 6}; }
  const LawPoint& point() {
    in.sig_end = {sig_end.data(), 6};
    in.sig_start = {sig_start.data(), 6};
    in.sig_law = {sig_law.data(), 6};
    in.eps = {eps.data(), 6};
    in.orient = {orient.data(), 2};
    in.hv = h();
    return in;
  }
  LawResult evaluate(const Material& m) {
    LawResult r;
    upd_stress_evp(m.columns(), step, point(), r);
    return r;
  }
};

}  // namespace porvane::mech::test
