#include "chemistry/system/rate_law.hpp"

namespace porvane::chem {

void RateLawDestroy(RATELAW_T& law) {
  std::visit(Branches{[](LASAGA_T& l) { l.terms.clear(); },
                      [](MONOD_T& m) {
                        m.linfacts.clear();
                        m.catfacts.clear();
                        m.inhfacts.clear();
                      }},
             law);
}

}  // namespace porvane::chem
