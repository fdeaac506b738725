// The mechanics of a build without mechanical models.
#include "mechanics/mechanics_service.hpp"

#include <algorithm>

namespace porvane::mechanics {

void HeldMechanics::start(const RunData& rd) {
  reacnod_.assign(static_cast<std::size_t>(std::max(rd.dims.numnu, 0LL)), 0.0);
  inlflag_.assign(static_cast<std::size_t>(std::max(rd.dims.numel, 0)), 0);
}

// No material averages its values over neighbouring points: the table stays empty.
void HeldMechanics::nonlocal_select(const RunData&, WorkArrays&) {
  nnlpts_ = 0;
  nl_value_.clear();
}

NonlocalValues HeldMechanics::nonlocal() const { return {nnlpts_, inlflag_, nl_value_}; }

}  // namespace porvane::mechanics
