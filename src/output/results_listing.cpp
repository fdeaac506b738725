// The results listing and the time-history tables.
#include "output/results_listing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "base/channels.hpp"
#include "elements/mech_kernels.hpp"
#include "elements/strains.hpp"
#include "output/output_step.hpp"
#include "output/row_records.hpp"

namespace porvane {

namespace {

// Each record has a five-wide row number, then values in E14.8 with a leading space, as many as
// the row holds, up to 50.
constexpr const char* kRowFormat = "(I5,50(1X,E14.8),4(G15.3))";

// Mean saturation of element e over its nodes.
double mean_saturation(const RunData& rd, const ListingArrays& a, int e) {
  const int nn = a.nnel(e);
  // Returns 0 when saturation is not stored or the element has no nodes. Otherwise slots iordsl to
  // iordsl + nn - 1 are averaged: 0.8, 0.9 and 1.0 give 0.9.
  if (rd.seq.iordsl < 1 || nn < 1) return 0.0;
  double s = 0.0;
  for (int i = 1; i <= nn; ++i) s += a.depve(rd.seq.iordsl + i - 1, e);
  return s / nn;
}

// Number of element flux vectors stored: liquid, gas and conductive heat as solved, at least 1.
int flux_vectors(const Options& o) {
  // Liquid and heat solved give 2; with no flow or heat the count is kept at 1.
  const int nq = (o.ioptpl == 1) + (o.ioptpg > 0) + (o.iopttemp == 1);
  return std::max(nq, 1);
}

// History values printed after the stresses of a point: hv 2, 4, ..., 8 for nhv = 8 and up
// to 82 for nhv = 82, else hv 1 .. max(nhv / 2, 1), as far as they are stored.
void history_columns(int nhv, std::vector<int>& cols) {
  cols.clear();
  // nhv 8 gives 2, 4, 6 and 8; nhv 82 gives the 41 even positions up to 82; nhv 5 gives 1 and 2;
  // nhv 0 gives none, since m is 1 but capped at nhv.
  if (nhv == 8 || nhv == 82) {
    for (int k = 2; k <= nhv; k += 2) cols.push_back(k);
  } else {
    const int m = std::max(nhv / 2, 1);
    for (int k = 1; k <= std::min(m, nhv); ++k) cols.push_back(k);
  }
}

void write_history(Channels& ch, int unit, double t, const std::vector<double>& values) {
  std::vector<double> rec;
  rec.reserve(values.size() + 1);
  // The time comes first, then the values in the order they were gathered.
  rec.push_back(t);
  rec.insert(rec.end(), values.begin(), values.end());
  ch.write(unit, history_format, {std::span<const double>(rec)});
}

void write_stress_path(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                       const ListingArrays& a, ListingScratch& sc) {
  // The strains and stresses of the path are those of a problem with displacements.
  if (a.element_dims == nullptr || sel.lout < 1 || rd.opts.ioptdispl != 1) return;
  const ElementDims& d = *a.element_dims;
  // Only the first element of the element history list is followed, and only when it has stress
  // storage.
  const int e = sel.nelout[0];
  if (e < 1 || e > rd.dims.numel || e > a.stress_ip.extent(3)) return;
  const int n = a.nnel(e), lt = a.ltype(e), ndim = rd.dims.ndim;
  FView<double, 1> ue(sc.ue.data(), static_cast<idx_t>(sc.ue.size()));
  // Element displacements are stored node by node: ue((i - 1) * ndim + j) is component j of local
  // node i.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= ndim; ++j) ue((i - 1) * ndim + j) = nodal_unknown(rd, a.unk2, a.lnods(i, e), j);
  FView<double, 3> bmat(sc.bmat.data(), d.nbrows, d.ndim * d.mnnel, d.mnval);
  const auto gradn_e = element_gradn(a.gradn, e);
  // These element types get shape_ni_over_r applied to the B matrix before the strain; the others
  // go straight to calc_strain.
  if ((ndim == 2 && (lt == 2 || lt == 5 || lt == 9 || lt == 12)) ||
      (ndim == 3 && (lt == 3 || lt == 33)))
    shape_ni_over_r(d, ch, n, a.nvalel(e), gradn_e, lt, bmat);
  FView<double, 1> eps(sc.eps.data(), nstress);
  std::fill(sc.eps.begin(), sc.eps.end(), 0.0);
  // Only the strain at point 1 is computed, to match stress point 1 read below; eps is zeroed
  // first, so components calc_strain leaves alone are 0.
  calc_strain(d, n, gradn_column(gradn_e, 1), lt, FView<const double, 1>(ue), eps,
              bmat_point(FView<const double, 3>(bmat), 1));
  const double s1 = a.stress_ip(1, 1, e), s2 = a.stress_ip(2, 1, e), s3 = a.stress_ip(3, 1, e);
  // The stress difference takes the opposite order in one dimension. In two dimensions, s = (-3,
  // -1, -1) gives q = -2 and p = 5/3.
  const double q = ndim == 1 ? s2 - s1 : s1 - s2;
  const double ea = ndim == 1 ? eps(1) : eps(2);
  // The sum of the three normal strains plus their pairwise products.
  const double ev = eps(1) + eps(2) + eps(3) + eps(1) * eps(2) + eps(2) * eps(3) + eps(1) * eps(3);
  const double p = (s1 + s2 + s3) * (-0.3333333333333333);
  const double hv2 = a.hvar.extent(1) >= 2 ? a.hvar(2, 1, e) : 0.0;
  // Each of channels 301 to 304 gets one two-value line per call; hv 2 is read as 0 when fewer
  // than two history values exist.
  for (int u = 301; u <= 304; ++u) ch.claim(u, stress_path_owner);
  ch.write(304, "(2E15.6)", {-ea, q});
  ch.write(301, "(2E15.6)", {-ea, -ev});
  ch.write(302, "(2E15.6)", {(eps(1) - eps(2)) * 0.6666666666666666, q});
  ch.write(303, "(2E15.6)", {p, hv2 + 1.0});
}

}  // namespace

ListingScratch::ListingScratch(const ElementDims* d) {
  // The B matrix and element displacements are sized only when shape data are given, and
  // write_stress_path returns before using them when there are none.
  if (d != nullptr) {
    bmat.assign(static_cast<size_t>(d->nbrows) * d->ndim * d->mnnel * d->mnval, 0.0);
    ue.assign(static_cast<size_t>(d->ndim) * d->mnnel, 0.0);
  }
  eps.assign(nstress, 0.0);
}

void write_listing_block(Channels& ch, const RunData& rd, const ListingArrays& a,
                         const UpdateThreads& threads) {
  const Dimensions& dm = rd.dims;
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const int unit = rd.units.outout_unit;
  // Each nodal row holds the ndf unknowns followed by nvar nodal dependent variables from row 2 of
  // depvn.
  const int nvar = listing_nodal_variables(rd);
  const int ncol = input::node_row_columns(rd);
  // One record of row `number`: its values.
  auto record = [](std::string& text, int number, const std::vector<double>& row) {
    fio::write_formatted(text, fio::cached_format(kRowFormat),
                         std::array<fio::Item, 2>{number, std::span<const double>(row)});
  };

  // Header with the nodal column titles (blank where a title is missing).
  {
    std::vector<std::string> titles(ncol);
    for (int k = 0; k < ncol; ++k)
      titles[k] = k < static_cast<int>(a.nodal_labels.size()) ? a.nodal_labels[k] : std::string();
    std::vector<fio::Item> items;
    items.emplace_back(rd.ts.time / rd.ts.facttime);
    for (const auto& t : titles) items.emplace_back(t);
    ch.write(unit, fio::cached_format("(\" RESULTS AT TIME:\",E16.9/\" node\",10(3X,A10,2X))"),
             items);
  }
  // Nodal rows.
  write_row_records(ch, unit, dm.numnp, threads, [&](int n, std::string& text) {
    std::vector<double> row;
    for (int f = 1; f <= dm.ndf; ++f) row.push_back(nodal_unknown(rd, a.unk2, n, f));
    for (int j = 1; j <= nvar; ++j) row.push_back(a.depvn(2, j, n));
    record(text, n, row);
  });
  // Stresses of every point with the chosen history values.
  if (o.ioptdispl == 1) {
    ch.write(unit,
             "(\" Stress state (elementwise)\"/\" element    s1         s2         s3         \","
             "\" s12        s23        s31        history    \")",
             {});
    std::vector<int> cols;
    history_columns(dm.nhv, cols);
    // Elements beyond the stress storage are not listed.
    const int nel = static_cast<int>(std::min<idx_t>(dm.numel, a.stress_ip.extent(3)));
    write_row_records(ch, unit, nel, threads, [&](int e, std::string& text) {
      const int np = std::min<int>(a.nvalel(e), a.stress_ip.extent(2));
      std::vector<double> row;
      // One record per point, each labelled with the element number; a history column is appended
      // only where hvar holds that position and element.
      for (int p = 1; p <= np; ++p) {
        row.clear();
        for (int k = 1; k <= a.stress_ip.extent(1); ++k) row.push_back(a.stress_ip(k, p, e));
        for (int c : cols)
          if (c <= a.hvar.extent(1) && e <= a.hvar.extent(3)) row.push_back(a.hvar(c, p, e));
        record(text, e, row);
      }
    });
  }
  // Element flux vectors.
  if (o.ioptpl == 1 || o.ioptpg == 1 || o.ioptpg == 2 || o.iopttemp == 1) {
    ch.write(unit,
             "(\" Phase flux vectors: computed at k+epsilon \","
             "\"(conductiv.) and k+theta (gradient).       \"/"
             "\" element   (liquid)    (gas)   (heat conduction) \")",
             {});
    // The number of flux sets is also capped by the third extent of elem_flux.
    const int nq = std::min<int>(flux_vectors(o), a.elem_flux.extent(3));
    write_row_records(ch, unit, dm.numel, threads, [&](int e, std::string& text) {
      std::vector<double> row;
      for (int k = 1; k <= nq; ++k)
        for (int i = 1; i <= dm.ndim; ++i) row.push_back(a.elem_flux(i, e, k));
      record(text, e, row);
    });
  }
  // Other element variables: mean saturation, porosity, solute and liquid masses.
  const bool c1 = o.ioptpl == 1;
  // The porosity column appears when displacements are solved or porosity is updated; the titles
  // come from elem_labels 0 and 1.
  const bool c2 = o.ioptdispl == 1 || o.iupdpor == 1;
  if (c1 || c2) {
    std::vector<fio::Item> titles;
    if (c1) titles.emplace_back(a.elem_labels[0]);
    if (c2) titles.emplace_back(a.elem_labels[1]);
    ch.write(unit,
             fio::cached_format("(\" Other elementwise dependent variables\"/\" Elem.\",10(3X,A10,2X))"),
             titles);
    write_row_records(ch, unit, dm.numel, threads, [&](int e, std::string& text) {
      std::vector<double> row;
      // Without liquid pressure the element's pores are taken as filled with liquid.
      const double sl = q.iordsl >= 1 ? mean_saturation(rd, a, e) : 1.0;
      const double phi = q.iordpor >= 1 ? a.depve(q.iordpor, e) : 0.0;
      if (c1) row.push_back(sl);
      if (c2) row.push_back(phi);
      // With ioptxws 2 two more columns follow. With t = v * sl * phi, where v is the sum of the
      // point weights, they are t times the nodal means of density and concentration, then t times
      // the mean density. For example, v 2, sl 0.5, phi 0.4, rhol 1000 and c 0.01 give 4 and 400.
      if (o.ioptxws == 2) {
        double v = 0.0;
        for (int p = 1; p <= a.nvalel(e); ++p) v += a.ipweight(p, e);
        const int nn = a.nnel(e);
        double rhol = 0.0, c = 0.0;
        for (int i = 1; i <= nn; ++i) {
          const int n = a.lnods(i, e);
          if (q.iordrhol > 0) rhol += a.depvn(2, q.iordrhol, n);
          if (q.iordxws > 0) c += nodal_unknown(rd, a.unk2, n, q.iordxws);
        }
        // With no nodes, the sums stay 0 rather than being divided.
        if (nn > 0) {
          rhol /= nn;
          c /= nn;
        }
        const double t = v * sl * phi;
        row.push_back(t * rhol * c);
        row.push_back(t * rhol);
      }
      record(text, e, row);
    });
  }
}

bool history_step(const RunData& rd, double tlastwr, int interval) {
  const TimeState& ts = rd.ts;
  // No record is written while the interval start is negative.
  if (ts.timei < 0.0) return false;
  // A periodic record needs nstep divisible by interval and a time that differs from tlastwr by
  // more than tol. The first step and any step within 1e-4 * dtime of timef always record.
  // write_results calls this after the listing may have set tlastwr to the current time.
  const double tol = 1e-4 * (tlastwr - ts.timei);
  const bool periodic = interval > 0 && ts.nstep % interval == 0 && std::abs(ts.time - tlastwr) > tol;
  return periodic || ts.nstep == 1 || ts.time >= ts.timef - 1e-4 * ts.dtime;
}

std::array<double, 2> boundary_force(const RunData& rd, const ListingArrays& a, int n) {
  // Only the node's first mechanical type is used; no type, or a number beyond the parameter sets,
  // gives zero force.
  const int t = a.ifdnode(n, 1);
  if (t <= 0 || t > a.pfd.extent(2)) return {0.0, 0.0};
  const int d = rd.dims.ndim;
  const int np = static_cast<int>(a.pfd.extent(1));
  // Parameters beyond the stored count read 0, and the last stored parameter is taken as the
  // penalty k.
  auto P = [&](int k) { return k <= np ? a.pfd(k, t) : 0.0; };
  const double k = P(np);
  const double vn = P(d + 1), vt = P(d + 2);
  const double dt = rd.ts.dtime;
  // Displacement increment of the node over the step in direction j: none in a problem
  // without displacements, whose nodes do not move.
  auto du = [&](int j) {
    if (rd.opts.ioptdispl != 1) return 0.0;
    return nodal_unknown(rd, a.unk2, n, j) - nodal_unknown(rd, a.unk, n, j);
  };
  const double dux = du(1);
  if (d == 1) {
    const double nx = P(3);
    // In one dimension, a positive penalty adds k times the normal times the gap between vn * dt
    // and the node's normal advance.
    return {k > 0.0 ? P(1) + k * nx * (vn * dt - dux * nx) : P(1), 0.0};
  }
  // Without a positive penalty, the prescribed force components are returned unchanged.
  if (k <= 0.0) return {P(1), P(2)};
  const double duy = du(2);
  const double nx = P(2 * d + 1), ny = P(2 * d + 2), tx = P(3 * d + 1), ty = P(3 * d + 2);
  const double sn = dux * nx + duy * ny, st = dux * tx + duy * ty;
  // Normal and tangent gaps; only x and y are formed, in three dimensions as well. Example: k 10,
  // n = (0, 1), t = (1, 0), vn 1, vt 0, dt 0.1 and du = (0, 0.05) give an 0.05 and at 0, so the
  // forces are P(1) and P(2) + 0.5.
  const double an = vn * dt - sn, at = vt * dt - st;
  return {P(1) + k * (nx * an + tx * at), P(2) + k * (ny * an + ty * at)};
}

bool write_results(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                   OutputState& st, const ListingArrays& a, ListingScratch& sc,
                   const UpdateThreads& threads) {
  const Dimensions& dm = rd.dims;
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const TimeState& ts = rd.ts;
  const int iwrres = rd.info.iwrres;

  // Results block of the listing, at an output step.
  bool listed = false;
  // Options 1, 2, 4, 5 and 6 write their results elsewhere; every other value lists them.
  if (!(iwrres == 1 || iwrres == 2 || (iwrres >= 4 && iwrres <= 6))) {
    int flag = 0;
    output_step(ts, st.tlastwr, flag);
    if (flag == 1) {
      // iwrres 3 writes the listing without advancing tlastwr.
      if (iwrres != 3) st.tlastwr = ts.time;
      write_listing_block(ch, rd, a, threads);
      listed = true;
    }
  }
  const double tout = ts.time / ts.facttime;
  std::vector<double> values;

  // One record of every nodal history table, at its interval.
  if (sel.noutot > 0 && history_step(rd, st.tlastwr, sel.internode)) {
    const int nsel = std::min(sel.noutot, input::max_history_list);
    for (int k = 0; k < 10; ++k) {
      const int v = sel.ivou[k];
      int unit = 0;
      values.clear();
      if (v >= 1 && v <= input::node_row_columns(rd)) {
        unit = sel.nodal_history_unit[k];
        for (int i = 0; i < nsel; ++i) {
          const int n = sel.nodout[i];
          if (n < 1 || n > dm.numnp) continue;
          // Selectors up to ndf are unknowns; larger ones read nodal dependent variable v - ndf.
          values.push_back(v <= dm.ndf ? nodal_unknown(rd, a.unk2, n, v) : a.depvn(2, v - dm.ndf, n));
        }
        if (unit > 0) ch.claim(unit, input::nodal_history_owner(v));
      } else if (v == -1 || v == -2) {
        // Selector -1 writes the x force to channel 48, and -2 the y force to channel 49; the y
        // table is not written in one dimension.
        unit = v == -1 ? 48 : 49;
        if (v == -2 && dm.ndim < 2) unit = 0;
        for (int i = 0; i < nsel; ++i) {
          const int n = sel.nodout[i];
          if (n < 1 || n > dm.numnp) continue;
          values.push_back(boundary_force(rd, a, n)[v == -1 ? 0 : 1]);
        }
        if (unit > 0) ch.claim(unit, v == -1 ? boundary_force_x_owner : boundary_force_y_owner);
      }
      if (unit > 0) write_history(ch, unit, tout, values);
    }
  }

  // One record of every element history table and of the stress path, at their interval.
  if (sel.lout > 0 && history_step(rd, st.tlastwr, sel.interelement)) {
    const int nsel = std::min(sel.lout, input::max_history_list);
    for (int k = 0; k < 10; ++k) {
      const int v = sel.ielvout[k];
      // -170 selects the stress path, which writes to its own channels.
      if (v == -170) {
        write_stress_path(ch, rd, sel, a, sc);
        continue;
      }
      const int unit = sel.element_history_unit[k];
      if (unit <= 0) continue;
      // The value of selector v at element e; false when it is not stored.
      bool stored = false;
      auto value = [&](int e) -> double {
        if (v == 1) return mean_saturation(rd, a, e);
        if (v == 2) return a.depve(q.iordpor, e);
        if (v == 3) return a.depve(q.iordpor + 2, e);
        if (v >= 4 && v <= 6) return a.elem_flux(v - 3, e, 1);
        if (v <= -1 && v >= -6) {
          const int np = a.nvalel(e);
          double s = 0.0;
          // Stress component -v, averaged over the element's points.
          for (int p = 1; p <= np; ++p) s += a.stress_ip(-v, p, e);
          return np > 0 ? s / np : 0.0;
        }
        // Selectors of -7 and below read history variable -v - 6 at point 1, so -7 reads hv 1.
        return a.hvar(-v - 6, 1, e);
      };
      // Selectors whose storage is absent, as well as 0 and values above 6, write nothing.
      if (v == 1) stored = q.iordsl >= 1;
      else if (v == 2) stored = q.iordpor >= 1;
      else if (v == 3) stored = q.iordpor >= 1 && q.iordpor + 2 <= q.ndve;
      else if (v == 4) stored = true;
      else if (v == 5) stored = dm.ndim == 2;
      else if (v == 6) stored = dm.ndim == 3;
      else if (v <= -1 && v >= -6) stored = o.ioptdispl == 1 && -v <= a.stress_ip.extent(1);
      else if (v <= -7) stored = o.ioptdispl == 1 && dm.nhv >= 2 && -v - 6 <= dm.nhv;
      if (!stored) continue;
      values.clear();
      for (int i = 0; i < nsel; ++i) {
        const int e = sel.nelout[i];
        if (e < 1 || e > dm.numel) continue;
        // Stress and history selectors skip elements without stress storage.
        if ((v < 0) && e > a.stress_ip.extent(3)) continue;
        values.push_back(value(e));
      }
      ch.claim(unit, input::element_history_owner(v));
      write_history(ch, unit, tout, values);
    }
  }
  // The return value reports only the listing block, not the history records.
  return listed;
}

}  // namespace porvane
