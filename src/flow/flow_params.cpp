// The settings of the run from its general data.
#include "flow/flow_params.hpp"

namespace porvane::flow {

FlowParams FlowParams::from(const RunData& rd, int ivalueonly) {
  FlowParams p;
  p.ed = element_dims(rd);
  p.ndim = rd.dims.ndim;
  p.ndf = rd.dims.ndf;
  p.numnp = rd.dims.numnp;
  p.nhv = rd.dims.nhv;
  const Options& o = rd.opts;
  p.ioptdispl = o.ioptdispl;
  p.ioptpl = o.ioptpl;
  p.ioptpg = o.ioptpg;
  p.iopttemp = o.iopttemp;
  p.ioptxws = o.ioptxws;
  p.ioptxhl = o.ioptxhl;
  p.iupdpor = o.iupdpor;
  p.ioptxwg = o.ioptxwg;
  p.ioptpc = o.ioptpc;
  p.iflag2 = o.iflag2;
  p.iflag4 = o.iflag4;
  p.iopthys = o.iopthys;
  p.restart = rd.files.irestart == 1;
  const StoragePositions& s = rd.seq;
  p.iordpl = s.iordpl;
  p.iordpg = s.iordpg;
  p.iordt = s.iordt;
  p.iordxws = s.iordxws;
  p.iordxhl = s.iordxhl;
  p.iordxwg = s.iordxwg;
  p.iordrhog = s.iordrhog;
  p.iordxal = s.iordxal;
  p.iordrhol = s.iordrhol;
  p.nvdvn = s.nvdvn;
  p.idvnpl = s.idvnpl;
  p.idvnpg = s.idvnpg;
  p.idvnt = s.idvnt;
  p.iordsl = s.iordsl;
  p.iordpor = s.iordpor;
  p.iordperm = s.iordperm;
  p.iordtherm = s.iordtherm;
  p.iordxhle = s.iordxhle;
  p.theta = rd.info.theta;
  p.plcons = rd.info.plcons;
  p.pgcons = rd.info.pgcons;
  p.tcons = rd.info.tcons;
  p.epsilon = rd.ts.epsilon;
  p.itime = rd.ts.itime;
  p.ts = &rd.ts;
  p.ivalueonly = ivalueonly;
  // The laws see the unknown transformation Pl - Pg; derivatives with respect to the tanh form
  // of the liquid pressure are formed here, from the derivatives with respect to Pl.
  p.lopt.ioptpc = o.ioptpc == 1 ? 1 : 0;
  p.lopt.iflag2 = o.iflag2;
  p.lopt.iflag4 = o.iflag4;
  return p;
}

}  // namespace porvane::flow
