/*
 * Each matrix starts from an all-zero Mat6 and gets only its normal block and shear diagonal, so
 * the normal-shear coupling entries stay zero.
 */
#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mech {

Mat6 isotropic_compliance_kg(double a, double b) {
  Mat6 c;
  for (int i = 1; i <= nnormal; ++i)
    for (int j = 1; j <= nnormal; ++j)
      c(i, j) = i == j ? 1.0 / (9.0 * a) + 1.0 / (3.0 * b) : 1.0 / (9.0 * a) - 1.0 / (6.0 * b);
  for (int k = nnormal + 1; k <= nstress; ++k) c(k, k) = 1.0 / b;
  return c;
}

Mat6 isotropic_stiffness_kg(double bulk, double shear) {
  Mat6 d;
  for (int i = 1; i <= nnormal; ++i)
    for (int j = 1; j <= nnormal; ++j)
      d(i, j) = i == j ? bulk + 4.0 * shear / 3.0 : bulk - 2.0 * shear / 3.0;
  for (int k = nnormal + 1; k <= nstress; ++k) d(k, k) = shear;
  return d;
}

}  // namespace porvane::mech
