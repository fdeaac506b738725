/*
 * Writes one output time of the post-processing results. post_results first asks output_step, with
 * st.tlastwr, whether this step is an output step. It then writes the selected nodal results and
 * hands over to post_element_results for the element results. Element blocks go through
 * ElementBlock: for each element that passes, it fills that element's column of
 * PostScratch::values, records the element in elemlist and passes both to post_gp_result. All
 * blocks reuse the same scratch, so each block is written out before the next is filled.
 * PostScratch is sized once from the run dimensions, with most counts taken as at least 1.
 */
#include "output/post_results.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/channels.hpp"
#include "output/output_step.hpp"
#include "output/piezometric_head.hpp"
#include "output/post_blocks.hpp"
#include "output/post_derived.hpp"

namespace porvane {

PostScratch::PostScratch(const RunData& rd, const ElementDims* element_dims) {
  const Dimensions& d = rd.dims;
  const size_t mnval = static_cast<size_t>(std::max(d.mnval, 1));
  const size_t nelstr = static_cast<size_t>(std::max(d.nelstr, 1));
  // Example: ndim 2, nstress 4 and mnval 4 give ncol = 16, so values holds 16 doubles per element,
  // enough for four points of a four-component stress.
  ncol = static_cast<int>(std::max(d.ndim, d.nstress) * mnval);
  values.assign(static_cast<size_t>(ncol) * std::max(d.numel, 1), 0.0);
  elemlist.reserve(std::max(d.numel, 1));
  nodal.assign(std::max(d.numnp, 1), 0.0);
  eff.assign(d.nstress * mnval * nelstr, 0.0);
  strain.assign(d.nstress * mnval * nelstr, 0.0);
  inv3.assign(3 * mnval * nelstr, 0.0);
  inv2.assign(2 * mnval * nelstr, 0.0);
  // The strain scratch exists only when shape data are given; post_element_results checks that it
  // is non-empty before computing strains.
  if (element_dims) strain_scratch.emplace_back(*element_dims);
}

namespace {

// Switches are numbered from 1, so variable i reads iwrvar[i - 1], and only the value 1 selects
// it.
bool selected(const PostSelection& sel, int i) { return sel.iwrvar[i - 1] == 1; }

// "Concentration_" and the component or species number (as many columns as it needs).
std::string concentration_name(const PostSelection& sel, int k) {
  // The name of variable 6 is cut or padded to exactly 13 characters, then an underscore and k
  // follow: with k = 2 the result is those 13 characters followed by "_2".
  std::string base = sel.namevar[5].substr(0, std::min<size_t>(13, sel.namevar[5].size()));
  base.resize(13, ' ');
  return base + std::string("_") + std::to_string(k);
}

}  // namespace

bool post_results(Channels& ch, const RunData& rd, const PostSelection& sel, OutputState& st,
                  const PostArrays& a, PostScratch& scratch) {
  const TimeState& ts = rd.ts;
  int flag = 0;
  // output_step sets flag to 1 at an output step; any other value returns at once, with no file
  // touched and st unchanged.
  output_step(ts, st.tlastwr, flag);
  if (flag != 1) return false;
  // The written time is stored before any block is written, so the next call measures its interval
  // from this step.
  st.tlastwr = ts.time;
  if (ts.nstep != 0 && rd.info.iowit == 0)
    ch.write(rd.units.genout_unit, "(' *Time step#',I5,' Time:',E15.6,' Dtime(k):',E15.6)",
             {ts.nstep, ts.time, ts.dtime});
  // Every block is labelled with the time divided by facttime, not with the solver time.
  const double time_out = ts.time / ts.facttime;

  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const int numnp = rd.dims.numnp;
  const int ndf = rd.dims.ndf;
  auto name_of = [&](int i) { return name15(sel.namevar[i - 1]); };
  // Unknown pos (counted from 1) of node n in unk2, which holds ndf values per node: with ndf 4,
  // node 3 and pos 2 it reads index 9.
  auto unknown = [&](int n, int pos) { return a.unk2[static_cast<size_t>(n - 1) * ndf + pos - 1]; };
  // One nodal buffer serves every derived nodal result below; each result overwrites it for nodes
  // 1..numnp before writing.
  std::vector<double>& v = scratch.nodal;

  // Displacements are one vector result at offset 0 with ndim components; the scalar unknowns
  // below pass their storage position minus 1 as the offset.
  if (o.ioptdispl == 1 && selected(sel, 1))
    post_node_result(ch, rd, st, name_of(1), time_out, a.unk2, 0, rd.dims.ndim, 1);
  if (o.ioptpl == 1 && selected(sel, 2))
    post_node_result(ch, rd, st, name_of(2), time_out, a.unk2, q.iordpl - 1, 1, 2);
  if (o.ioptpg == 1 && selected(sel, 3))
    post_node_result(ch, rd, st, name_of(3), time_out, a.unk2, q.iordpg - 1, 1, 3);
  if (o.iopttemp == 1 && selected(sel, 4))
    post_node_result(ch, rd, st, name_of(4), time_out, a.unk2, q.iordt - 1, 1, 4);
  if (o.ioptxws == 1 && selected(sel, 5))
    post_node_result(ch, rd, st, name_of(5), time_out, a.unk2, q.iordxws - 1, 1, 5);
  if (o.ioptxws == 2 && selected(sel, 6))
    post_node_result(ch, rd, st, name_of(6), time_out, a.unk2, q.iordxws - 1, 1, 6);
  // With ioptxws 3, the Concentration switch (6) yields one block per component, nc of them at
  // consecutive unknown positions from iordxws, then one block per further species.
  if (o.ioptxws == 3 && selected(sel, 6)) {
    // The text-format chemistry: its components from the unknowns, then its further species
    // from its node records.
    for (int k = 1; k <= rd.dims.nc; ++k)
      post_node_result(ch, rd, st, concentration_name(sel, k), time_out, a.unk2,
                       q.iordxws - 1 + (k - 1), 1, 6);
    for (idx_t j = 1; j <= a.secondary_conc.extent(2); ++j) {
      // Column j of secondary_conc is copied into the buffer, and its block is numbered nc + j;
      // with nc 3, column 1 is numbered 4.
      for (int n = 1; n <= numnp; ++n) v[n - 1] = a.secondary_conc(n, j);
      post_node_scalar(ch, rd, concentration_name(sel, rd.dims.nc + static_cast<int>(j)),
                       time_out, v, 6);
    }
  }
  if (o.ioptxws == 4 && selected(sel, 6) && a.system_chemistry) {
    // The chemistry of the chemical-system file writes its own blocks.
    const int unit = post_channel(rd, 6);
    // The callback writes its own blocks; it is skipped when the results channel of variable 6 is
    // not open.
    if (ch.is_open(unit)) a.system_chemistry(unit, time_out);
  }
  if (o.ioptpl == 1 && sel.iwhead == 2 && selected(sel, 57)) {
    for (int n = 1; n <= numnp; ++n)
      v[n - 1] = piezometric_head(rd, a.unk2, a.depvn, a.grav, a.mesh.coord, n);
    const int flavia = rd.units.flaviares_unit;
    // The head also goes, node by node, to flaviares_unit under the first 14 characters of the
    // name of variable 57, before the usual scalar block.
    ch.write(flavia, "(1X,A14,E15.6)", {name15(sel.namevar[56]).substr(0, 14), time_out});
    for (int n = 1; n <= numnp; ++n)
      ch.write(flavia, std::string("(1X,") + number_field(0, n) + ",E15.5)", {n, v[n - 1]});
    post_node_scalar(ch, rd, name_of(57), time_out, v, 57);
  }
  // Root uptake has no selection switch: it is written whenever a flow or heat option is on and
  // the uptake flag is non-zero.
  if ((o.ioptpl == 1 || o.ioptpg == 1 || o.ioptpg == 2 || o.iopttemp == 1) &&
      a.root_uptake_flag != 0)
    post_node_scalar(ch, rd, name_of(58), time_out, a.root_uptake, 58);
  if (o.ioptpl == 1 && o.iopttemp == 1) {
    bool freezing = false;
    // The scan stops at the first element whose material's retention model reports freezing; one
    // such element turns this result on for every node.
    for (int e = 1; e <= rd.dims.numel && !freezing; ++e)
      freezing = a.models->material(a.mesh.imatel(e)).retention.freezing();
    if (freezing) {
      for (int n = 1; n <= numnp; ++n) {
        // Both the temperature and the liquid pressure come from unk2 at their storage positions.
        const double t = unknown(n, q.iordt);
        v[n - 1] = 0.91 * unknown(n, q.iordpl) - 306.0 * t / (t + 273.0);
      }
      post_node_scalar(ch, rd, name_of(59), time_out, v, 59);
    }
  }
  // Each pair holds a variable number and its storage position in depvn. A position below 1 means
  // the quantity is not stored, and its block is skipped; otherwise pos - 1 is passed on as the
  // offset.
  const int nodal_vars[5][2] = {{7, q.iordxhl}, {8, q.iordxwg}, {9, q.iordrhog},
                                {10, q.iordxal}, {11, q.iordrhol}};
  for (const auto& [i, pos] : nodal_vars)
    if (pos >= 1 && selected(sel, i))
      post_nodal_block(ch, rd, st, name_of(i), time_out, a.depvn, pos - 1, 1, i);
  if (o.ioptpl == 1 && o.iopttemp == 1 && selected(sel, 61)) {
    for (int n = 1; n <= numnp; ++n) {
      const double pl = unknown(n, q.iordpl);
      // Without a gas-pressure unknown, the constant pgcons is used for the gas pressure.
      const double pg = o.ioptpg == 1 ? unknown(n, q.iordpg) : rd.info.pgcons;
      const double t = unknown(n, q.iordt);
      const double rho = q.iordrhol > 0 ? a.depvn(2, q.iordrhol, n) : 0.0;
      // Kelvin's law; without a liquid density the humidity is not defined and 0 is written.
      v[n - 1] = rho > 0.0 ? std::exp(-(pg - pl) * 1e6 * 0.018016 / (rho * 8.314 * (t + 273.15)))
                           : 0.0;
    }
    post_node_scalar(ch, rd, name_of(61), time_out, v, 61);
  }

  // Element results follow the nodal ones in the same call; then every open channel is flushed, so
  // each output time is complete on disk.
  post_element_results(ch, rd, sel, st, a, scratch, time_out);
  ch.flush_all();
  return true;
}

namespace {

// One element-result block: the list of the elements that pass, their columns filled.
class ElementBlock {
 public:
  // values_ views PostScratch::values as ncol rows by max(numel, 1) columns, so column e holds
  // element e's output values.
  ElementBlock(Channels& ch, const RunData& rd, const PostSelection& sel, OutputState& st,
               const PostArrays& a, PostScratch& s, double time_out)
      : ch_(ch), rd_(rd), sel_(sel), st_(st), a_(a), s_(s), time_out_(time_out),
        values_(s.values.data(), s.ncol, std::max(rd.dims.numel, 1)) {}

  // 0 gives one value set per element, with per-point arrays averaged; 1 gives one set per point.
  // The caller sets it before each group of writes, and it steers points_or_mean, history and the
  // tetrahedron copy.
  int element_values = 0;

  // Material excluded from the output by its construction switch (unless saved).
  bool filtered(int e) const {
    const int m = a_.mesh.imatel(e);
    // Hidden materials are dropped only while isaveopt is 0 or below; write asks for this only
    // when apply_filter is true.
    return a_.models->material(m).construction.hidden_from_output() && rd_.info.isaveopt <= 0;
  }

  // Writes variable i for the elements that pass test; fill(e, column) fills the column.
  template <class Test, class Fill>
  void write(int i, int ncomp, bool apply_filter, Test test, Fill fill) {
    // elemlist receives, in ascending order, the elements written in this block; post_gp_result
    // reads only their columns.
    s_.elemlist.clear();
    for (int e = 1; e <= rd_.dims.numel; ++e) {
      if (!test(e)) continue;
      if (apply_filter && filtered(e)) continue;
      s_.elemlist.push_back(e);
      std::span<double> col = values_.column(e);
      // The column is zeroed first, so any entry that fill leaves alone (points beyond nvalel,
      // missing storage) is written as 0.
      std::fill(col.begin(), col.end(), 0.0);
      fill(e, col);
      // Ten-node tetrahedra carry four point sets with iwrres = 6: an element value is
      // repeated at every point.
      if (element_values == 0 && rd_.dims.ndim == 3 && a_.mesh.ltype(e) == 33 &&
          rd_.info.iwrres == 6)
        for (int k = 2; k <= 4 && k * ncomp <= static_cast<int>(col.size()); ++k)
          std::copy_n(col.begin(), ncomp, col.begin() + (k - 1) * ncomp);
    }
    // The table is a read-only view of the same scratch; all of it is passed, and elemlist chooses
    // the columns.
    const GpTables t{FView<const double, 2>(values_), s_.elemlist};
    post_gp_result(ch_, rd_, st_, name15(sel_.namevar[i - 1]), time_out_, t, a_.mesh.ltype,
                   ncomp, element_values, i);
  }

  // Points of a per-point array arr(ncomp or more, mnval, nelstr) at offset first..: all
  // points with element_values = 1, else their mean over the point slots.
  void points_or_mean(int e, std::span<double> col, FView<const double, 3> arr, int first,
                      int ncomp) const {
    if (e > arr.extent(3)) return;  // no stress slot for this element: zeros
    const int nval = a_.nvalel(e);
    if (element_values == 1) {
      for (int k = 1; k <= nval; ++k)
        for (int c = 1; c <= ncomp; ++c) col[(k - 1) * ncomp + c - 1] = arr(first + c - 1, k, e);
      return;
    }
    // Every slot of the point dimension is summed, but the sum is divided by the element's own
    // point count: nval 4 with values 1, 2, 3 and 6 gives 3. An element with no points gets 0.
    const int slots = static_cast<int>(arr.extent(2));
    for (int c = 1; c <= ncomp; ++c) {
      double sum = 0.0;
      for (int k = 1; k <= slots; ++k) sum += arr(first + c - 1, k, e);
      col[c - 1] = nval > 0 ? sum / nval : 0.0;
    }
  }

  // History variable positions pos(c) of the points: all points, or point 1.
  template <class Pos>
  void history(int e, std::span<double> col, int ncomp, Pos pos) const {
    // Per-point output caps the points by both nvalel(e) and the point dimension of hvar;
    // otherwise only point 1 is read.
    const int npts = element_values == 1 ? std::min<int>(a_.nvalel(e), a_.hvar.extent(2)) : 1;
    if (e > a_.hvar.extent(3)) return;
    for (int k = 1; k <= npts; ++k)
      for (int c = 1; c <= ncomp; ++c) {
        // A position beyond the history variables of the run holds nothing: 0.
        const int j = pos(c);
        col[(k - 1) * ncomp + c - 1] = j <= a_.hvar.extent(1) ? a_.hvar(j, k, e) : 0.0;
      }
  }

 private:
  Channels& ch_;
  const RunData& rd_;
  const PostSelection& sel_;
  OutputState& st_;
  const PostArrays& a_;
  PostScratch& s_;
  double time_out_;
  FView<double, 2> values_;
};

}  // namespace

void post_element_results(Channels& ch, const RunData& rd, const PostSelection& sel,
                          OutputState& st, const PostArrays& a, PostScratch& s,
                          double time_out) {
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const int ndim = rd.dims.ndim;
  const int nstr = rd.dims.nstress;
  ElementBlock blk(ch, rd, sel, st, a, s, time_out);
  auto sel_on = [&](int i) { return sel.iwrvar[i - 1] == 1; };
  auto all = [](int) { return true; };
  auto mat = [&](int e) { return a.mesh.imatel(e); };
  // Model variant in column col of itycl for element e's material; the history rows below are
  // chosen by these variants.
  auto ity = [&](int col, int e) { return a.itycl(col, mat(e)); };
  auto scalar = [&](auto value) {
    return [value](int e, std::span<double> col) { col[0] = value(e); };
  };
  // Copies the ndim components of flux set qset of element e.
  auto flux = [&](FView<const double, 3> f, int qset) {
    return [f, qset, ndim](int e, std::span<double> col) {
      for (int c = 1; c <= ndim; ++c) col[c - 1] = f(c, e, qset);
    };
  };
  // The flags are kept as 0 or 1 integers so that they can be added up into flux-set indices.
  const int pl1 = o.ioptpl == 1, pg12 = (o.ioptpg == 1 || o.ioptpg == 2);
  const int xal = q.iordxal != 0, xwg = q.iordxwg != 0, plt = (o.ioptpl == 1 && o.iopttemp == 1);

  blk.element_values = 0;
  if ((o.ioptdispl == 1 || o.iupdpor > 0) && sel_on(12))
    blk.write(12, 1, true, all, scalar([&](int e) { return a.depve(q.iordpor, e); }));
  if ((o.ioptpl == 1 || o.ioptpg == 1) && sel_on(60))
    blk.write(60, 1, true, all, scalar([&](int e) { return a.depve(q.iordperm, e); }));
  if (o.ioptpl == 1 && sel_on(13))
    blk.write(13, 1, true, all, scalar([&](int e) {
                // Saturation is read at offset nnel(e) + 1 from iordsl. For a freezing retention
                // model it is rescaled so that 0.91 maps to 0 and 1 maps to 1; for example, 0.955
                // gives 0.5.
                const double sl = a.depve(q.iordsl + a.mesh.nnel(e) + 1, e);
                return a.models->material(mat(e)).retention.freezing() ? (sl - 0.91) / (1.0 - 0.91)
                                                                       : sl;
              }));
  if (o.ioptdispl == 1 && o.ioptpl == 1 && sel_on(63))
    blk.write(63, 1, true, all, scalar([&](int e) {
                // (1 - porosity) times the material's solid density.
                return (1.0 - a.depve(q.iordpor, e)) * a.models->material(mat(e)).solid.density;
              }));
  // The heat set follows the stored liquid and gas sets: with liquid and gas solved it is set 3,
  // with neither it is set 1.
  if (o.iopttemp == 1 && sel_on(14)) blk.write(14, ndim, true, all, flux(a.elem_flux, 1 + pl1 + pg12));
  if (o.ioptpl == 1 && sel_on(15)) blk.write(15, ndim, true, all, flux(a.elem_flux, 1));
  if (pg12 && sel_on(16)) blk.write(16, ndim, false, all, flux(a.elem_flux, 1 + pl1));
  // Sets of elem_flux_nd are counted the same way, in the order air, vapour, heat, solute: with
  // xal 1, xwg 0 and plt 1, heat is set 2 and solute set 3.
  if (xal && sel_on(53)) blk.write(53, ndim, false, all, flux(a.elem_flux_nd, 1));
  if (xwg && sel_on(54)) blk.write(54, ndim, false, all, flux(a.elem_flux_nd, 1 + xal));
  if (plt && sel_on(55)) blk.write(55, ndim, false, all, flux(a.elem_flux_nd, 1 + xal + xwg));
  if (o.ioptxws == 2 && sel_on(56))
    blk.write(56, ndim, false, all, flux(a.elem_flux_nd, 1 + xal + xwg + plt));

  // Stresses, strains and history variables are written only when displacements are solved.
  if (o.ioptdispl != 1) return;
  // From here on, iwrres 6 writes one set per point, and any other value writes a mean per
  // element.
  blk.element_values = rd.info.iwrres == 6 ? 1 : 0;
  const Dimensions& d = rd.dims;
  const int mnval = std::max(d.mnval, 1), nelstr = std::max(d.nelstr, 1);
  // These views use the same clamped dimensions that PostScratch used for its vectors, so their
  // sizes match.
  FView<double, 3> eff(s.eff.data(), nstr, mnval, nelstr);
  FView<double, 3> strain(s.strain.data(), nstr, mnval, nelstr);
  FView<double, 3> inv3(s.inv3.data(), 3, mnval, nelstr);
  FView<double, 3> inv2(s.inv2.data(), 2, mnval, nelstr);
  auto per_point = [&](FView<const double, 3> arr, int first, int ncomp) {
    return [&blk, arr, first, ncomp](int e, std::span<double> col) {
      blk.points_or_mean(e, col, arr, first, ncomp);
    };
  };

  // Effective stresses are computed once, and only when a result that uses them (34 or 36) is
  // selected.
  if (sel_on(34) || sel_on(36)) {
    const EffectiveStressInput in{a.stress_ip, a.unk2, a.depvn, a.depve, a.mesh.lnods,
                                  a.mesh.nnel, a.nvalel, a.mesh.imatel, a.models};
    effective_stresses(rd, in, eff);
  }
  // Strains need iupdc 0, a selected strain result, shape data, and the strain scratch that
  // PostScratch builds only from shape data. The flag decides below whether results 39 to 41 are
  // written.
  const bool strains = o.iupdc == 0 && (sel_on(39) || sel_on(40) || sel_on(41)) &&
                       a.element_dims != nullptr && !s.strain_scratch.empty();
  if (strains) {
    FView<const double, 1> u(a.unk2.data(), static_cast<idx_t>(a.unk2.size()));
    strains_all_points(*a.element_dims, ch, d.ndf, u, a.nvalel, a.mesh.nnel, a.mesh.lnods,
                       a.mesh.ltype, a.gradn, strain, s.strain_scratch.front());
  }

  if (sel_on(17)) blk.write(17, nstr, true, all, per_point(a.stress_ip, 1, nstr));
  if (sel_on(34)) blk.write(34, nstr, true, all, per_point(FView<const double, 3>(eff), 1, nstr));
  const int lode_vars[3][2] = {{35, 1}, {37, 2}, {38, 3}};
  for (const auto& [i, which] : lode_vars) {
    if (!sel_on(i)) continue;
    // inv3 is shared: it is recomputed from stress_ip before each Lode result and from eff for
    // result 36, so each block reads the invariants it was filled for. The second value of each
    // pair picks component 1, 2 or 3.
    stress_invariants_lode(a.stress_ip, a.nvalel, d.numel, inv3);
    blk.write(i, 1, true, all, per_point(FView<const double, 3>(inv3), which, 1));
  }
  if (sel_on(36)) {
    stress_invariants_lode(FView<const double, 3>(eff), a.nvalel, d.numel, inv3);
    blk.write(36, 1, true, all, per_point(FView<const double, 3>(inv3), 1, 1));
  }
  if (strains) {
    if (sel_on(39)) blk.write(39, nstr, true, all, per_point(FView<const double, 3>(strain), 1, nstr));
    const int strain_vars[2][2] = {{40, 1}, {41, 2}};
    for (const auto& [i, which] : strain_vars) {
      if (!sel_on(i)) continue;
      // inv2 is recomputed from the strains before each of 40 and 41, and component 1 or 2 is
      // taken.
      stress_invariants(FView<const double, 3>(strain), a.nvalel, inv2);
      blk.write(i, 1, true, all, per_point(FView<const double, 3>(inv2), which, 1));
    }
  }

  // History variables of the mechanical models, at their positions in hvar.
  struct HistoryRow {
    int i;
    bool filter;
    int ncomp;
    int pos;   // position of component 1
    int step;  // position step between components
  };
  // A row writes only elements whose variable is selected and whose variant test passes; component
  // c reads history position pos + (c - 1) * step.
  auto hist = [&](const HistoryRow& r, auto test) {
    blk.write(r.i, r.ncomp, r.filter, [&](int e) { return sel_on(r.i) && test(e); },
              [&](int e, std::span<double> col) {
                blk.history(e, col, r.ncomp, [&](int c) { return r.pos + (c - 1) * r.step; });
              });
  };
  auto lt = [&](int e) { return a.mesh.ltype(e); };
  auto vp33or34 = [&](int e) { return ity(33, e) != 0 || ity(34, e) != 0; };
  auto argil7173 = [&](int e) { return ity(71, e) != 0 && ity(73, e) != 0; };
  auto argil70 = [&](int e) { return ity(70, e) != 0; };
  auto bexm = [&](int e) { return ity(81, e) != 0; };
  hist({18, false, 1, 1, 0}, [&](int e) { return ity(21, e) != 0; });
  hist({19, false, 1, 2, 0}, vp33or34);
  hist({20, false, 1, 4, 0}, vp33or34);
  hist({21, false, 1, 6, 0}, [&](int e) { return ity(33, e) != 0; });
  hist({22, false, 1, 6, 0}, [&](int e) { return ity(34, e) != 0 && lt(e) != 16; });
  hist({23, false, 1, 8, 0}, [&](int e) { return ity(33, e) != 0; });
  hist({24, false, 1, 8, 0}, [&](int e) { return ity(34, e) != 0 && lt(e) != 16; });
  hist({42, false, 1, 2, 0}, [&](int e) { return lt(e) == 16; });
  hist({43, false, 1, 4, 0}, [&](int e) { return lt(e) == 16; });
  hist({44, false, 1, 6, 0}, [&](int e) { return lt(e) == 16; });
  hist({45, false, 1, 8, 0}, [&](int e) { return lt(e) == 16; });
  hist({25, true, 1, 2, 0}, argil7173);
  hist({26, true, 1, 4, 0}, argil70);
  hist({27, true, 1, 8, 0}, argil7173);
  hist({28, true, 1, 10, 0}, argil70);
  // With nstr 4, variable 29 reads positions 12, 14, 16 and 18, and variable 30 reads positions
  // 36, 38, 40 and 42.
  hist({29, true, nstr, 12, 2}, argil70);
  hist({30, true, nstr, 36, 2}, [&](int e) { return ity(71, e) != 0 || ity(70, e) != 0; });
  hist({31, true, nstr, 48, 2}, argil7173);
  hist({32, true, nstr, 60, 2}, argil70);
  hist({46, false, 1, 2, 0}, bexm);
  hist({47, false, 1, 4, 0}, bexm);
  hist({48, false, 1, 6, 0}, bexm);
  hist({49, false, 1, 8, 0}, bexm);
  hist({50, false, 1, 14, 0}, bexm);
  hist({51, false, 1, 16, 0}, bexm);
  hist({52, false, 1, 18, 0}, bexm);
  hist({64, false, 1, 78, 0}, [&](int e) {
    return bexm(e) && a.models->material(mat(e)).internal_storage.variant_86 != 0;
  });
  // Variable 21 gets a second block here, for elements with a non-zero variant in itycl column 90,
  // read at position 2.
  hist({21, false, 1, 2, 0}, [&](int e) { return ity(90, e) != 0; });
  hist({33, false, 1, 8, 0}, [&](int e) { return ity(90, e) == 3; });
  hist({62, false, 1, 1, 0}, [&](int e) { return ity(3, e) == 3; });
}

}  // namespace porvane
