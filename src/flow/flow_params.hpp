// The settings of the run that the flow and heat terms, the state updates and the output
// evaluations read.
#pragma once

#include "base/general_data.hpp"
#include "elements/element_dims.hpp"
#include "flow/law_frame.hpp"

namespace porvane::flow {

// The settings of the run that the balance equations, the state updates and the output
// evaluations read: the general-data scalars, built once per run and again after every time
// card (epsilon and itime come with the cards).  The time state that changes from pass to pass
// (dtime, nstep, iter, time) is read through ts, the run's own.
struct FlowParams {
  ElementDims ed;  // ndim, mnnel, mnval, ngradn1, npairs, nbrows, ...
  int ndim = 2, ndf = 1, numnp = 0, nhv = 0;
  int ioptdispl = 0, ioptpl = 0, ioptpg = 0, iopttemp = 0, ioptxws = 0, ioptxhl = 0;
  int iupdpor = 0, ioptxwg = 0, ioptpc = 0, iflag2 = 0, iflag4 = 0, iopthys = 0;
  bool restart = false;  // the run continues from a restart file
  int iordpl = 0, iordpg = 0, iordt = 0, iordxws = 0;
  int iordxhl = 0, iordxwg = 0, iordrhog = 0, iordxal = 0, iordrhol = 0;
  int nvdvn = 1, idvnpl = 0, idvnpg = 0, idvnt = 0;
  int iordsl = 0, iordpor = 0, iordperm = 0, iordtherm = 0, iordxhle = 0;
  double theta = 1.0, epsilon = 1.0, plcons = 0.0, pgcons = 0.0, tcons = 0.0;
  int itime = 0;
  const TimeState* ts = nullptr;  // the run's time state
  int ivalueonly = 0;  // 1: residuals only, no derivatives requested from the laws
  LawOptions lopt;     // ioptpc, iflag2, iflag4 for the laws

  static FlowParams from(const RunData& rd, int ivalueonly = 0);

  bool gas() const { return ioptpg == 1 || ioptpg == 2; }
  // The liquid unknown Pl - Pg (ioptpc = 1) with the gas pressure solved: Pl moves with the gas
  // unknown.
  bool suction_with_gas() const { return ioptpl == 1 && ioptpc == 1 && gas(); }
  // The derivative requests handed to every law.  With the liquid unknown Pl - Pg the laws are
  // asked for the gas-pressure slope with the flag 1 also when the gas unknown is the pressure
  // above the vapour pressure (ioptpg = 2): with that flag they take Pl along with the gas
  // unknown, which moves both pressures alike in either form.
  LawRequest req() const {
    const int gas_flag = suction_with_gas() ? 1 : ioptpg;
    return LawRequest::from_options(ioptpl, gas_flag, iopttemp, ivalueonly);
  }
  // The second-order time scheme (|itime| 15 to 20, 36, 37).
  bool second_order() const {
    const int a = itime < 0 ? -itime : itime;
    return (a >= 15 && a <= 20) || a == 36 || a == 37;
  }
};

}  // namespace porvane::flow
