// The heterogeneous porosity field: a spatially correlated random perturbation of the
// porosity of the elements of each zone of het.dat (spherical covariance with nugget and
// anisotropy, Cholesky factor times standard normal deviates).
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"

namespace porvane::input {

inline constexpr int max_het_records = 100;

// One zone record of het.dat: mean porosity, nugget, sill, range, seed, the three rotation
// angles in degrees and the two anisotropy ratios.
using HetRecord = std::array<double, 10>;

// Reads het.dat (in the channels' directory).  found = false when it does not exist; a record
// that cannot be read completely keeps the values read before and sets field 5 of the first
// record to 0.  Stops the run when it holds more than 100 records.
struct HetFile {
  bool found = false;
  std::vector<HetRecord> records;
};
HetFile read_het_file(Channels& ch, int listing_unit);

// Uniform deviates in the open interval (0, 1) from a 64-bit Mersenne twister.  The seed is
// an array of two 32-bit integers: the low and the high half of the generator's 64-bit seed.
class UniformGenerator {
 public:
  static constexpr int seed_size = 2;
  void seed(std::span<const std::int32_t> s);
  double next();  // never 0 nor 1

 private:
  std::mt19937_64 engine_{0};
};

// The seed array formed from the seed value m of het.dat (field 5 of the first record).
std::array<std::int32_t, UniformGenerator::seed_size> het_seed_array(int m);

// The run's generator state: seeded at the first deviate, Box-Muller parity kept across zones.
struct HetState {
  UniformGenerator gen;
  bool seeded = false;
  int parity = 0;
};

// Cholesky factor of the symmetric matrix a (n x n, column-major, both triangles): a is
// overwritten by the elimination, l receives the lower factor (zero above the diagonal and
// in a column with a negative pivot).  Returns the number of columns whose pivot was
// <= -1e-10 (each written as a warning on channel warn_unit when it is >= 0).
int chol(int n, std::span<double> a, std::span<double> l, Channels* ch = nullptr,
         int warn_unit = -1);

// Rotation and scaling of the anisotropy axes of a record (row-major 3 x 3).
std::array<double, 9> het_rotation(const HetRecord& r);
// Anisotropic distance of two points whose difference is d (first ndim rows of the matrix).
double aniso_distance(const std::array<double, 9>& rot, int ndim, const double d[3]);
// Spherical covariance with nugget at distance h.
double spherical_covariance(double h, double c0, double c, double a);

// Element centroids: ndim values per element, the mean of the coordinates of its nnel nodes.
std::vector<double> elem_centroids(const RunData& rd, const WorkArrays& wa);

// Generates the field: perturbs the porosity of the zone members, writes porosity_output.dat
// and gamma_output.dat (a distance class without pairs is written with its centre alone).
void het_porosity(Channels& ch, const RunData& rd, WorkArrays& wa, HetState& state);

}  // namespace porvane::input
