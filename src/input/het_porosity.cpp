// Heterogeneous porosity field of het.dat.
#include "input/het_porosity.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/fatal.hpp"

namespace porvane::input {
namespace {

// Channel of porosity_output.dat, opened and closed again for each zone record in het_porosity.
constexpr int porosity_unit = 3991;  // porosity_output.dat while it is written
constexpr int gamma_unit = 3992;     // gamma_output.dat while it is written

}  // namespace

// Reads het.dat from the run directory: a zone-record count, then one free-format record of
// doubles per zone. A missing file leaves found false and records empty. A negative count gives an
// empty list.
HetFile read_het_file(Channels& ch, int listing_unit) {
  HetFile f;
  fio::InputFile in(ch.full_path("het.dat"), "het.dat");
  if (in.is_open()) {
    f.found = true;
    int k = 0;
    fio::read_free(in, {&k});
    if (k > max_het_records)
      fatal_stop(ch, listing_unit,
                 {" het.dat holds " + std::to_string(k) + " zone records, more than " +
                  std::to_string(max_het_records) + ", stop"});
    f.records.assign(std::max(k, 0), HetRecord{});
    bool failed = false;
    for (auto& r : f.records) {
      // The tolerant read fills the record's doubles and reports failure instead of stopping.
      // Every record is still attempted.
      const fio::ReadOutcome o = fio::read_free_tolerant(in, {std::span<double>(r)});
      if (!o.ok()) failed = true;
    }
    // On any failed record, field 4 of the first record is zeroed. het_porosity later truncates
    // that field into the generator seed.
    if (failed && !f.records.empty()) f.records[0][4] = 0;
  }
  ch.write_list(Channels::error_console,
                {"file het.dat is necessary for heterogeneous porosity generation"});
  return f;
}

// Builds one 64-bit engine seed from the first two entries, the first in the low half. An empty
// span seeds with 0, and entries past the second are ignored.
void UniformGenerator::seed(std::span<const std::int32_t> s) {
  std::uint64_t v = 0;
  if (!s.empty()) v = static_cast<std::uint32_t>(s[0]);
  if (s.size() > 1) v |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(s[1])) << 32;
  engine_.seed(v);
}

double UniformGenerator::next() {
  // 52 random bits placed in the middle of their interval: never 0, never 1.
  const std::uint64_t x = engine_() >> 12;
  // Adding 0.5 keeps the result strictly inside (0,1), so log(u1) in het_porosity stays finite.
  return (static_cast<double>(x) + 0.5) * 0x1.0p-52;
}

// Expands the integer m read from het.dat into a full seed array. Equal m always gives an equal
// array, and so an equal porosity field.
std::array<std::int32_t, UniformGenerator::seed_size> het_seed_array(int m) {
  constexpr int n = UniformGenerator::seed_size;
  std::array<std::int32_t, n> seed{};
  for (int i = 1; i <= n; ++i) {
    // 32-bit arithmetic with wrap-around.
    const std::uint32_t v = static_cast<std::uint32_t>(m) + 1166562191u -
                            15u * static_cast<std::uint32_t>(i - 1);
    seed[i - 1] = static_cast<std::int32_t>(v ^ 700u);
  }
  // Mixing by a linear congruential step on one 64-bit state made of the first two entries
  // (first entry in the low half), applied once per entry; truncating remainders.
  std::int64_t s = static_cast<std::int64_t>(
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed[0])) |
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed[1])) << 32));
  for (int i = 0; i < n; ++i) {
    // The remainder of a negative state is negative; a zero state is replaced so that the step
    // does not stay at zero.
    std::int64_t t = s % 4294967296LL;
    if (s == 0) t = 104729;
    s = t * 279470273LL % 4294967291LL;
    seed[i] = static_cast<std::int32_t>(s % 2147483647LL);
  }
  // Entries 0 and 1 are overwritten by the halves of the final state, after the loop filled every
  // entry.
  const std::uint64_t u = static_cast<std::uint64_t>(s);
  seed[0] = static_cast<std::int32_t>(static_cast<std::uint32_t>(u & 0xffffffffu));
  seed[1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(u >> 32));
  return seed;
}

// Cholesky factor L of the symmetric matrix a, column by column. The lower triangle of a is
// overwritten with the updated Schur complements. Returns the number of columns with a
// non-positive pivot. Example: a = [[4,2],[2,5]] gives L11 = 2, L21 = 1, then a22 = 5 − 1 = 4 and
// L22 = 2.
int chol(int n, std::span<double> a, std::span<double> l, Channels* ch, int warn_unit) {
  auto A = FView<double, 2>(a.data(), n, n);
  auto L = FView<double, 2>(l.data(), n, n);
  std::fill(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(n) * n, 0.0);
  int bad = 0;
  for (int k = 1; k <= n; ++k) {
    if (A(k, k) <= 0.0) {
      // Not positive definite (or singular) at this column: its factor column stays zero.
      ++bad;
      if (ch && warn_unit >= 0) ch->write(warn_unit, "(A)", {"WARNING: chol - not positive definite"});
      continue;
    }
    L(k, k) = std::sqrt(A(k, k));
    for (int j = k + 1; j <= n; ++j) L(j, k) = A(j, k) / L(k, k);
    for (int j = k + 1; j <= n; ++j)
      for (int r = j; r <= n; ++r) A(r, j) -= L(r, k) * L(j, k);
  }
  return bad;
}

// Row-major 3×3 matrix built from the angles in fields 5 to 7. Rows 2 and 3 are divided by fields
// 8 and 9, clamped below at 1e-20 so that a zero never divides. Those fields set the relative
// ranges across the main direction.
std::array<double, 9> het_rotation(const HetRecord& r) {
  const double c = 0.017453292522222223;
  const double alpha = c * r[5], beta = -c * r[7], theta = c * r[6];
  const double r1 = 1.0 / std::max(r[8], 1e-20), r2 = 1.0 / std::max(r[9], 1e-20);
  const double ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta),
               sb = std::sin(beta), ct = std::cos(theta), st = std::sin(theta);
  return {ca * cb,
          sa * cb,
          -sb,
          r1 * (ca * sb * st - sa * ct),
          r1 * (sa * sb * st + ca * ct),
          r1 * cb * st,
          r2 * (ca * sb * ct + sa * st),
          r2 * (sa * sb * ct - ca * st),
          r2 * cb * ct};
}

// Only the first ndim rows count, so the third row plays no part in two dimensions.
double aniso_distance(const std::array<double, 9>& rot, int ndim, const double d[3]) {
  double sum = 0;
  for (int r = 0; r < ndim; ++r) {
    const double v = rot[3 * r] * d[0] + rot[3 * r + 1] * d[1] + rot[3 * r + 2] * d[2];
    sum += v * v;
  }
  return std::sqrt(sum);
}

// Spherical model: c0 + c at zero distance, c(1 − 1.5s + 0.5s³) below the range, 0 beyond it.
// Example: h = a/2 gives s = 0.5 and 0.3125c.
double spherical_covariance(double h, double c0, double c, double a) {
  if (h < 1e-20) return c0 + c;
  const double s = h / a;
  if (s < 1) return (1 - (1.5 - 0.5 * s * s) * s) * c;
  return 0;
}

// Mean of each element's node coordinates, stored ndim values per element. Elements with no nodes
// stay at zero.
std::vector<double> elem_centroids(const RunData& rd, const WorkArrays& wa) {
  const Dimensions& d = rd.dims;
  std::vector<double> cen(static_cast<std::size_t>(d.ndim) * d.numel, 0.0);
  auto lnods = view<2>(wa.lnods, d.mnnel, d.numel);
  auto coord = view<2>(wa.coord, d.ndim, d.numnp);
  for (int e = 1; e <= d.numel; ++e) {
    const int n = wa.nnel[e - 1];
    if (n < 1) continue;
    for (int j = 1; j <= d.ndim; ++j) {
      double s = 0;
      for (int k = 1; k <= n; ++k) s += coord(j, lnods(k, e));
      cen[(e - 1) * d.ndim + (j - 1)] = s / n;
    }
  }
  return cen;
}

// Adds a correlated Gaussian perturbation to the porosity of each zone. The zone's covariance
// matrix is factored as L Lᵀ, and w = L z is added, where z holds standard normals. The generator
// in state is seeded once and carries on across zones and calls.
void het_porosity(Channels& ch, const RunData& rd, WorkArrays& wa, HetState& state) {
  const Dimensions& d = rd.dims;
  const int ndim = d.ndim, out = rd.units.genout_unit;
  const int ndve = rd.seq.ndve, ipor = rd.seq.iordpor;
  const HetFile het = read_het_file(ch, out);
  // Nothing happens without het.dat or without a porosity slot in depve.
  if (!het.found) return;
  if (ipor < 1) return;
  auto depve = view<2>(wa.depve, ndve, d.numel);
  auto porosity = [&](int e) -> double& { return depve(ipor, e); };
  const std::vector<double> cen = elem_centroids(rd, wa);
  auto centroid = [&](int e, int j) { return j < ndim ? cen[(e - 1) * ndim + j] : 0.0; };

  // Zone members, all listed before any porosity changes.
  std::vector<std::vector<int>> members(het.records.size());
  // An element belongs to a zone when its porosity is within 1e-5 of field 0. Matching before any
  // change keeps a perturbed element from joining a later zone.
  for (std::size_t p = 0; p < het.records.size(); ++p)
    for (int e = 1; e <= d.numel; ++e)
      if (std::abs(porosity(e) - het.records[p][0]) <= 1e-5) members[p].push_back(e);

  for (std::size_t p = 0; p < het.records.size(); ++p) {
    const HetRecord& rec = het.records[p];
    const std::vector<int>& mem = members[p];
    const int n = static_cast<int>(mem.size());
    const double c0 = rec[1], c = rec[2], a = rec[3];
    const std::array<double, 9> rot = het_rotation(rec);
    auto distance = [&](int l, int m) {
      const double dd[3] = {centroid(mem[l], 0) - centroid(mem[m], 0),
                            centroid(mem[l], 1) - centroid(mem[m], 1),
                            centroid(mem[l], 2) - centroid(mem[m], 2)};
      return aniso_distance(rot, ndim, dd);
    };
    std::vector<double> w(n, 0.0);
    if (n > 0) {
      // The range divides each distance in spherical_covariance, so it must be positive.
      if (!(a > 0))
        fatal_stop(ch, out, {" het.dat, zone record " + std::to_string(p + 1) +
                             ": the range must be positive, stop"});
      std::vector<double> cmat(static_cast<std::size_t>(n) * n), lmat(cmat.size());
      auto C = FView<double, 2>(cmat.data(), n, n);
      for (int l = 1; l <= n; ++l)
        for (int m = l; m <= n; ++m)
          C(l, m) = C(m, l) = spherical_covariance(distance(l - 1, m - 1), c0, c, a);
      // A column with a non-positive pivot is only warned on the console; its column of L stays
      // zero.
      chol(n, cmat, lmat, &ch, Channels::console);
      auto L = FView<double, 2>(lmat.data(), n, n);
      std::vector<double> z(n);
      for (int i = 0; i < n; ++i) {
        if (!state.seeded) {
          // At the first draw, het.dat is read again, and field 4 of its first record, truncated,
          // sets the seed.
          const HetFile again = read_het_file(ch, out);
          const int m = again.records.empty() ? 0 : static_cast<int>(std::trunc(again.records[0][4]));
          const auto seed = het_seed_array(m);
          state.gen.seed(seed);
          state.seeded = true;
        }
        // Box–Muller transform. Each z value takes two fresh uniforms and alternates between the
        // cosine and sine branch through parity, which persists in state.
        const double u1 = state.gen.next(), u2 = state.gen.next();
        const double r = std::sqrt(-2.0 * std::log(u1));
        if (state.parity == 0) {
          z[i] = r * std::cos(6.283185307179586 * u2);
          state.parity = 1;
        } else {
          z[i] = r * std::sin(6.283185307179586 * u2);
          state.parity = 0;
        }
      }
      for (int i = 1; i <= n; ++i) {
        double s = 0;
        // L is lower triangular, so only j ≤ i contributes.
        for (int j = 1; j <= i; ++j) s += L(i, j) * z[j - 1];
        w[i - 1] = s;
      }
      for (int i = 0; i < n; ++i) porosity(mem[i]) += w[i];
    }

    // porosity_output.dat: centroid and new porosity of every member.
    ch.open_output(porosity_unit, "porosity_output.dat", OpenStatus::unknown, "porosity_output.dat");
    for (int i = 0; i < n; ++i)
      ch.write(porosity_unit, "(4F16.10)",
               {centroid(mem[i], 0), centroid(mem[i], 1), centroid(mem[i], 2), porosity(mem[i])});
    ch.close(porosity_unit);
    ch.write_list(Channels::console, {"porosity_output.dat has been finished."});

    // Experimental semivariogram of the perturbation in ten distance classes of 0.2 a.
    std::array<double, 10> sum{};
    std::array<long long, 10> count{};
    // Pairs include l = m, which lands in class 0 with a zero contribution.
    for (int l = 0; l < n; ++l)
      for (int m = l; m < n; ++m) {
        const double h = distance(l, m);
        // Distance classes are 0.2a wide, and pairs at 2a or beyond are dropped. Example: h =
        // 0.45a gives k = 2, whose centre is 0.5a.
        const int k = static_cast<int>(std::floor(h / (0.2 * a)));
        if (k >= 0 && k < 10) {
          sum[k] += 0.5 * (w[l] - w[m]) * (w[l] - w[m]);
          ++count[k];
        }
      }
    // A class without pairs has no value: its line holds the class centre alone.
    ch.open_output(gamma_unit, "gamma_output.dat", OpenStatus::unknown, "gamma_output.dat");
    for (int k = 0; k < 10; ++k) {
      const double centre = (k + 0.5) * 0.2 * a;
      if (count[k] == 0)
        ch.write_list(gamma_unit, {centre});
      else
        ch.write_list(gamma_unit, {centre, sum[k] / static_cast<double>(count[k])});
    }
    ch.close(gamma_unit);
    ch.write_list(Channels::console, {"Gamma_output.dat has been finished."});
  }
}

}  // namespace porvane::input
