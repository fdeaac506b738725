// A linear-elastic model that implements the contract of the advanced models, for the tests of
// the dispatcher and the element tangents: in model form
//
//     sigma_m,end = sigma_m,start + D deps_m + a (s_end - s_start) m + b (T_end - T_start) m
//
// with D isotropic of E = P1 and nu = P2 of its switch column, a = P3, b = P4, m = (1, 1, 1, 0,
// 0, 0).  It writes what it received into its end slots (pairs from 1): slot 2 the degree of
// saturation at the end, 4 at the start, 6 the suction at the end, 8 at the start, 10 the gas
// pressure at the end; and counts its calls.
#pragma once

#include <atomic>
#include <limits>
#include <string>
#include <vector>

#include "mechanics/laws/stress_model.hpp"

namespace porvane::mechanics::test {

class ElasticTestModel final : public mech::StressModel {
 public:
  explicit ElasticTestModel(int switch_column, int iter_e = 1, int iter_p = 2)
      : column_(switch_column), iter_e_(iter_e), iter_p_(iter_p) {}

  bool selected(const mech::MaterialColumns& mat) const override { return mat.variant(column_) > 0; }
  std::vector<std::string> check(const mech::MaterialColumns& mat, int imat, int) const override {
    if (mat.p(1, column_) > 0.0) return {};
    return {" Material " + std::to_string(imat) + ", law ICL " + std::to_string(column_) +
            ": the test model needs E = P1 > 0"};
  }
  mech::ModelUpdate update(const mech::ModelPoint& p) const override {
    ++calls;
    mech::ModelUpdate u;
    const mech::Mat6 d = stiffness(p.mat);
    const mech::Vec6 ds = mech::product(d, p.deps);
    const double a = p.mat.p(3, column_), b = p.mat.p(4, column_);
    for (int k = 1; k <= mech::nstress; ++k) {
      u.sig_end(k) = p.sig_start(k) + ds(k);
      if (k <= mech::nnormal)
        u.sig_end(k) += a * (p.suc_end - p.suc_start) + b * (p.temp_end - p.temp_start);
    }
    if (p.hv.extent(1) >= 10) {
      p.hv(2) = p.sl_end;
      p.hv(4) = p.sl_start;
      p.hv(6) = p.suc_end;
      p.hv(8) = p.suc_start;
      p.hv(10) = p.pg_end;
    }
    u.iter_e = iter_e_;
    u.iter_p = iter_p_;
    u.status = status;
    u.forced = forced;
    if (!record.empty()) {
      u.lines.push_back(record + " echo " + std::to_string(p.iel));
      u.model_lines.push_back(record + " model " + std::to_string(p.iel));
      u.model_unit = 999;
    }
    if (not_finite) u.sig_end(1) = std::numeric_limits<double>::quiet_NaN();
    return u;
  }
  mech::ModelTangent tangent(const mech::TangentPoint& p) const override {
    mech::ModelTangent t;
    if (tangent_stop) {
      t.status = mech::model_failed;
      t.stop = true;
      t.message = " test model: tangent refused at element " + std::to_string(p.iel);
    }
    t.d = stiffness(p.mat);
    t.full_product = false;
    for (int k = 1; k <= mech::nnormal; ++k) {
      t.dsig_ds(k) = p.mat.p(3, column_);
      t.dsig_dt(k) = p.mat.p(4, column_);
    }
    return t;
  }

  int status = mech::model_ok;
  bool not_finite = false;  // the end stress is not a number
  bool forced = false;      // reports a forced acceptance
  std::string record;       // a record for the echo listing and one for fort.999 per point
  bool tangent_stop = false;  // the tangent stops the run
  mutable std::atomic<int> calls{0};

 private:
  mech::Mat6 stiffness(const mech::MaterialColumns& mat) const {
    const double e = mat.p(1, column_), nu = mat.p(2, column_);
    const double lam = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    mech::Mat6 d;
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) d(i, j) = lam;
      d(i, i) += 2 * mu;
      d(i + 3, i + 3) = mu;
    }
    return d;
  }
  int column_, iter_e_, iter_p_;
};

}  // namespace porvane::mechanics::test
