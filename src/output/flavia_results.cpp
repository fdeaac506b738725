#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/channels.hpp"
#include "output/flavia.hpp"
#include "output/output_step.hpp"
#include "output/piezometric_head.hpp"
#include "output/post_blocks.hpp"
#include "output/results_listing.hpp"
#include "output/row_records.hpp"

namespace porvane {

FlaviaScratch::FlaviaScratch(const RunData& rd) {
  const Dimensions& d = rd.dims;
  cols = std::max({d.ndim, d.nstress, d.nhv, 1});
  reserve_rows(std::max(d.numnp, 1));
  v.assign(static_cast<size_t>(std::max(d.mnnel, 1)) * cols, 0.0);
}

void FlaviaScratch::reserve_rows(int n) {
  if (n <= rows) return;
  rows = n;
  nodesum.assign(static_cast<size_t>(rows) * cols, 0.0);
}

namespace {

// Integration points of a six-node triangle at area coordinates 2/3, 1/6, 1/6 of each
// corner, and the linear functions through them: N_i = (a_i + b_i x + c_i y)/D.
struct Tri6Plane {
  double d = 0;
  double a[3]{}, b[3]{}, c[3]{};
};
Tri6Plane tri6_gauss_plane(FView<const double, 2> coord, std::span<const int> nodes) {
  const double two3 = 0.6666666666, one6 = 0.1666666666;
  double px[3], py[3];
  for (int i = 0; i < 3; ++i) px[i] = coord(1, nodes[i]), py[i] = coord(2, nodes[i]);
  double x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = y[i] = 0;
    for (int j = 0; j < 3; ++j) {
      const double f = i == j ? two3 : one6;
      x[i] += f * px[j];
      y[i] += f * py[j];
    }
  }
  Tri6Plane p;
  p.d = x[1] * (y[2] - y[0]) + x[2] * (y[0] - y[1]) + x[0] * (y[1] - y[2]);
  p.a[0] = x[1] * y[2] - x[2] * y[1], p.b[0] = y[1] - y[2], p.c[0] = x[2] - x[1];
  p.a[1] = x[2] * y[0] - x[0] * y[2], p.b[1] = y[2] - y[0], p.c[1] = x[0] - x[2];
  p.a[2] = x[0] * y[1] - x[1] * y[0], p.b[2] = y[0] - y[1], p.c[2] = x[1] - x[0];
  return p;
}

// Eight-node hexahedra: edge neighbours, face-diagonal points and the opposite point of
// the point nearest each node.
constexpr int hex_edge[8][3] = {{2, 4, 5}, {1, 3, 6}, {2, 4, 7}, {1, 3, 8},
                                {1, 6, 8}, {2, 5, 7}, {3, 6, 8}, {4, 5, 7}};
constexpr int hex_face[8][3] = {{3, 6, 8}, {4, 5, 7}, {1, 6, 8}, {2, 5, 7},
                                {2, 4, 7}, {1, 3, 8}, {2, 4, 5}, {1, 3, 6}};
constexpr int hex_opposite[8] = {7, 8, 5, 6, 3, 4, 1, 2};

// Node positions that receive an element value (fluxes, porosity), by element type.
int assigned_positions(int ndim, int lt, bool flux) {
  if (ndim == 2) {
    if (lt >= 2 && lt <= 6) return 4;
    if (lt == 1 || lt == 14) return 3;
    if (lt == 12) return 6;
    if (lt == 8) return flux ? 2 : 0;
  } else if (ndim == 3) {
    if (lt == 1) return 4;
    if (lt == 3) return 8;
  } else if (ndim == 1) {
    if (lt == 1 && !flux) return 2;
  }
  return 0;
}

}  // namespace

bool extrapolate_to_nodes(int ndim, int lt, int nvalel, std::span<const double> g,
                          std::span<double> nodal, FView<const double, 2> coord,
                          std::span<const int> nodes) {
  auto at = [&](int i) { return i <= nvalel ? g[i - 1] : 0.0; };
  if (ndim == 1) {
    // Two-point bar; a bar with one point carries its value to both ends.
    if (nvalel < 2) {
      nodal[0] = nodal[1] = at(1);
    } else {
      nodal[0] = 1.366025404 * at(1) - 0.366025404 * at(2);
      nodal[1] = 1.366025404 * at(2) - 0.366025404 * at(1);
    }
    return true;
  }
  if (ndim == 2) {
    if (lt == 1 || lt == 14) {
      std::fill_n(nodal.begin(), 3, at(1));
      return true;
    }
    if (lt == 2 || lt == 5) {
      const double a = 2.0 - 1.866025404;
      constexpr int opp[4] = {3, 4, 1, 2};
      constexpr int nb[4][2] = {{2, 4}, {1, 3}, {2, 4}, {1, 3}};
      for (int i = 1; i <= 4; ++i)
        nodal[i - 1] = 1.866025404 * at(i) + a * at(opp[i - 1]) -
                       0.5 * (at(nb[i - 1][0]) + at(nb[i - 1][1]));
      return true;
    }
    if (lt == 3) {
      std::fill_n(nodal.begin(), 4, at(1));
      return true;
    }
    if (lt == 4 || lt == 6) {
      std::fill_n(nodal.begin(), 4, (at(1) + at(2)) * 0.5);
      return true;
    }
    if (lt == 12) {
      const Tri6Plane p = tri6_gauss_plane(coord, nodes);
      if (p.d == 0.0) return false;  // degenerate triangle
      for (int k = 1; k <= 6; ++k) {
        const double x = coord(1, nodes[k - 1]), y = coord(2, nodes[k - 1]);
        double s = 0.0;
        for (int i = 0; i < 3; ++i) s += (p.a[i] + p.b[i] * x + p.c[i] * y) * (1.0 / p.d) * at(i + 1);
        nodal[k - 1] = s;
      }
      return true;
    }
    return false;
  }
  if (ndim == 3) {
    if (lt == 1) {
      std::fill_n(nodal.begin(), 4, at(1));
      return true;
    }
    if (lt == 3) {
      for (int i = 1; i <= 8; ++i) {
        double edge = 0, face = 0;
        for (int j = 0; j < 3; ++j) edge += at(hex_edge[i - 1][j]), face += at(hex_face[i - 1][j]);
        nodal[i - 1] = 2.54903811 * at(i) - 0.6830127 * edge + 0.1830127 * face -
                       0.04903811 * at(hex_opposite[i - 1]);
      }
      return true;
    }
  }
  return false;
}

namespace {

class FlaviaWriter {
 public:
  FlaviaWriter(Channels& ch, const RunData& rd, OutputState& st, const FlaviaArrays& a,
               FlaviaScratch& s)
      : ch_(ch), rd_(rd), st_(st), a_(a), s_(s), u_(rd.units.flaviares_unit) {
    copies_ = rd.info.iwrres == 4 && st.copies.built;
    nrows_ = copies_ ? st.copies.numnp_tot : rd.dims.numnp;
    node_weights();
  }

  double t = 0.0;
  UpdateThreads threads;  // the records of the nodes formatted on them

  void header(std::string_view fmt, int type) { ch_.write(u_, fmt, {1, t, type, 1, 0}); }

  // Averages the element values that fill(e, v) forms (false: none) into nodesum.
  template <class Fill>
  void average(int ncomp, Fill fill) {
    const int mnnel = std::max(rd_.dims.mnnel, 1);
    for (int c = 1; c <= ncomp; ++c) std::fill_n(col(c), s_.rows, 0.0);
    for (int e = 1; e <= rd_.dims.numel; ++e) {
      std::fill(s_.v.begin(), s_.v.end(), 0.0);
      if (!fill(e, FView<double, 2>(s_.v.data(), mnnel, s_.cols))) continue;
      const double w = element_weight(e);
      const int nn = a_.mesh.nnel(e);
      FView<const double, 2> v(s_.v.data(), mnnel, s_.cols);
      for (int k = 1; k <= nn; ++k) {
        const int n = a_.mesh.lnods(k, e);
        if (n < 1 || n > rd_.dims.numnp) continue;
        const int r = copy_row(e, k, n);
        if (r > rd_.dims.numnp) {
          for (int c = 1; c <= ncomp; ++c) col(c)[r - 1] += v(k, c) / st_.copies.copy_uses[r];
          continue;
        }
        // A node without weight (no element volume around it) receives nothing.
        const double wn = s_.weight[n - 1];
        if (wn == 0.0) continue;
        for (int c = 1; c <= ncomp; ++c) col(c)[n - 1] += (w / nn) / wn * v(k, c);
      }
    }
  }

  double* col(int c) { return s_.nodesum.data() + static_cast<size_t>(c - 1) * s_.rows; }

  // Records of the averaged values of every node and copy.
  void averaged_records(std::string_view values_fmt, std::span<const int> comps) {
    write_row_records(ch_, u_, nrows_, threads, [&](int n, std::string& text) {
      std::array<double, 6> row{};
      for (size_t i = 0; i < comps.size(); ++i) row[i] = col(comps[i])[n - 1];
      record(text, values_fmt, n, std::span<const double>(row.data(), comps.size()));
    });
  }

  // Records of per-node values value(n, out): nodes, then the copies with their parent's.
  template <class Value>
  void node_records(std::string_view values_fmt, int ncomp, Value value) {
    write_row_records(ch_, u_, nrows_, threads, [&](int r, std::string& text) {
      std::array<double, 6> row{};
      const int n = r <= rd_.dims.numnp ? r : st_.copies.copy_of[r];
      for (int c = 1; c <= ncomp; ++c) row[c - 1] = value(n, c);
      record(text, values_fmt, r, std::span<const double>(row.data(), ncomp));
    });
  }

  static void record(std::string& text, std::string_view values_fmt, int n, std::span<const double> v) {
    const std::string fmt = std::string("(1X,") + number_field(0, n) + "," + std::string(values_fmt) + ")";
    fio::write_formatted(text, fio::cached_format(fmt), std::array<fio::Item, 2>{n, v});
  }

  void named_scalar(const std::string& name) {
    std::string nm = name.substr(0, std::min<size_t>(10, name.size()));
    nm.resize(10, ' ');
    ch_.write(u_, "(1X,A14,I5,E15.6,3I5)", {nm, 1, t, 1, 1, 0});
  }

 private:
  // The row that position k (node n) of element e adds to: a copy of the node under
  // iwrres = 4 when the element is on the other side of a material boundary, else n.
  int copy_row(int e, int k, int n) const {
    const CopyTable& ct = st_.copies;
    if (copies_ && ct.elem_touch[e] == -1 && ct.node_mat[n] == -1) return ct.copy_node(k, e);
    return n;
  }

  // W(n): the weight of every element of node n divided by its node count, summed over the
  // same element positions that the averaging adds to node n (whatever the element's
  // activity), so that the nodal value is a weighted mean of its elements' values.
  void node_weights() {
    const int numnp = rd_.dims.numnp;
    s_.weight.assign(static_cast<size_t>(std::max(numnp, 0)), 0.0);
    for (int e = 1; e <= rd_.dims.numel; ++e) {
      const double w = element_weight(e);
      const int nn = a_.mesh.nnel(e);
      for (int k = 1; k <= nn; ++k) {
        const int n = a_.mesh.lnods(k, e);
        if (n < 1 || n > numnp || copy_row(e, k, n) > numnp) continue;
        s_.weight[n - 1] += w / nn;
      }
    }
  }

  double element_weight(int e) const {
    const int lt = a_.mesh.ltype(e);
    if (lt == 8 && rd_.opts.iflag2 == 3) return 0.0;
    double w = 0.0;
    for (int p = 1; p <= a_.nvalel(e); ++p) {
      double wp = a_.ipweight(p, e);
      if (lt == 7 && static_cast<size_t>(p) <= a_.element_work_list.size()) {
        const int node = a_.element_work_list[p - 1];
        if (node >= 1 && static_cast<size_t>(node) <= a_.node_card_reals.size())
          wp *= a_.node_card_reals[node - 1];
      }
      w += wp;
    }
    return w;
  }

  Channels& ch_;
  const RunData& rd_;
  OutputState& st_;
  const FlaviaArrays& a_;
  FlaviaScratch& s_;
  int u_;
  bool copies_ = false;
  int nrows_ = 0;
};

}  // namespace

bool flavia_results(Channels& ch, const RunData& rd, OutputState& st, const FlaviaArrays& a,
                    FlaviaScratch& scratch, const UpdateThreads& threads) {
  const TimeState& ts = rd.ts;
  int flag = 0;
  output_step(ts, st.tlastwr, flag);
  if (flag == 0 && a.nhalve != 18) return false;
  st.tlastwr = ts.time;
  // The copy table and the mesh with copies, given by the mesh and the materials alone: at
  // the first write of the run, step 1, or the first write of a run that continues from a
  // restart file (which writes the mesh anew as the uninterrupted run wrote it).
  if (rd.info.iwrres == 4 && !st.copies.built) {
    const MeshRef grid = grid_mesh(a.mesh, st);
    build_node_copies(rd, grid, st.copies);
    flavia_mesh_copies(ch, rd, st, grid);
  }
  // Rows for the copies (sized once, when the copy table is built).
  if (rd.info.iwrres == 4 && st.copies.built) scratch.reserve_rows(st.copies.numnp_tot);
  if (!(ts.nstep == 1 && ts.iter == 1) && rd.info.iowit == 0)
    ch.write(rd.units.genout_unit, "(' *Time step#',I5,' Time:',E15.6,' Dtime(k):',E15.6)",
             {ts.nstep, ts.time, ts.dtime});

  FlaviaWriter w(ch, rd, st, a, scratch);
  w.t = ts.time / ts.facttime;
  w.threads = threads;
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const int ndim = rd.dims.ndim, ndf = rd.dims.ndf;
  const int nstr = rd.dims.nstress, nhv = rd.dims.nhv;
  const FView<const double, 2> coord = a.mesh.coord;
  std::vector<double> g(std::max(rd.dims.mnval, 1)), nodal(std::max(rd.dims.mnnel, 8));
  std::vector<int> nodes(std::max(rd.dims.mnnel, 1));

  // Nodal values of integration-point quantities arr(comp, point, element).
  auto extrapolated = [&](FView<const double, 3> arr, int first, int ncomp, bool stresses) {
    return [&, arr, first, ncomp, stresses](int e, FView<double, 2> v) {
      if (ndim == 1 && !stresses) return false;
      if (e > arr.extent(3)) return false;
      const int nv = std::min<int>(a.nvalel(e), static_cast<int>(arr.extent(2)));
      const int nn = a.mesh.nnel(e);
      for (int k = 1; k <= nn; ++k) nodes[k - 1] = a.mesh.lnods(k, e);
      for (int c = 1; c <= ncomp; ++c) {
        for (int p = 1; p <= nv; ++p) g[p - 1] = arr(first + c - 1, p, e);
        if (!extrapolate_to_nodes(ndim, a.mesh.ltype(e), nv, g, nodal, coord,
                                  std::span<const int>(nodes.data(), nn)))
          return false;
        for (int k = 1; k <= nn && k <= static_cast<int>(nodal.size()); ++k) v(k, c) = nodal[k - 1];
      }
      return true;
    };
  };
  auto element_value = [&](bool flux, auto value, int ncomp) {
    return [&, flux, value, ncomp](int e, FView<double, 2> v) {
      const int np = std::min(assigned_positions(ndim, a.mesh.ltype(e), flux), a.mesh.nnel(e));
      if (np == 0) return false;
      for (int k = 1; k <= np; ++k)
        for (int c = 1; c <= ncomp; ++c) v(k, c) = value(e, c);
      return true;
    };
  };

  // Stress blocks: point values extrapolated to the nodes and averaged there.
  if (o.ioptdispl == 1) {
    w.average(nstr, extrapolated(a.stress_ip, 1, nstr, true));
    w.header("(1X,'       Stress ',I5,E15.6,3I5)", ndim == 2 ? 4 : ndim);
    static constexpr int plane[4] = {1, 2, 4, 3};
    static constexpr int solid[6] = {1, 2, 3, 4, 5, 6};
    if (ndim == 1) w.averaged_records("6E12.5", std::span<const int>(solid, 1));
    else if (ndim == 2) w.averaged_records("6E12.5", plane);
    else w.averaged_records("6E12.5", std::span<const int>(solid, nstr));
  }
  // Displacements.
  if (o.ioptdispl == 1) {
    w.header("(1X,'Displacements',I5,E15.6,3I5)", 2);
    w.node_records("3E12.5", ndim, [&](int n, int c) {
      return a.unk2[static_cast<size_t>(n - 1) * ndf + c - 1];
    });
  }
  // History variables.
  if (o.ioptdispl == 1 && nhv > ndim) {
    std::vector<int> vars;
    if (nhv < 7)
      for (int j = 1; j <= std::max(nhv / 2, 1); ++j) vars.push_back(j);
    else
      for (int j = 1; j <= nhv / 2; ++j) vars.push_back(2 * j);
    for (size_t j = 0; j < vars.size(); ++j) {
      w.average(1, extrapolated(a.hvar, vars[j], 1, false));
      ch.write(rd.units.flaviares_unit, "(1X,' Hist_Var_  ',I2,I5,E15.6,3I5)",
               {static_cast<int>(j + 1), 1, w.t, 1, 1, 0});
      static constexpr int one[1] = {1};
      w.averaged_records("E12.5", one);
    }
  }
  // Phase and heat fluxes, constant over an element.
  static constexpr int vec[3] = {1, 2, 3};
  const int pl1 = o.ioptpl == 1, pg12 = (o.ioptpg == 1 || o.ioptpg == 2);
  auto flux_block = [&](std::string_view head, int qset) {
    w.average(ndim, element_value(true, [&, qset](int e, int c) { return a.elem_flux(c, e, qset); }, ndim));
    w.header(head, 2);
    w.averaged_records("3E12.4", std::span<const int>(vec, ndim));
  };
  if (o.ioptpl == 1) flux_block("(1X,'Liq_Ph._Flux',I5,E15.6,3I5)", 1);
  if (pg12) flux_block("(1X,'Gas_Ph._Flux',I5,E15.6,3I5)", 1 + pl1);
  if (o.iopttemp == 1) flux_block("(1X,' Heat_C._Flux',I5,E15.6,3I5)", 1 + pl1 + pg12);
  // Element variables: saturation at the element's nodes, porosity; each block under
  // the name of its own quantity (entries 1 and 2 of the element-variable names).
  static constexpr int one[1] = {1};
  auto elem_name = [&](size_t j) {
    return j < a.element_names.size() ? a.element_names[j] : std::string(10, ' ');
  };
  if (o.ioptpl == 1) {
    w.average(1, [&](int e, FView<double, 2> v) {
      for (int k = 1; k <= a.mesh.nnel(e); ++k) v(k, 1) = a.depve(q.iordsl + k - 1, e);
      return true;
    });
    w.named_scalar(elem_name(0));
    w.averaged_records("E12.5", one);
  }
  if (o.ioptdispl == 1 || o.iupdpor == 1) {
    w.average(1, element_value(false, [&](int e, int) { return a.depve(q.iordpor, e); }, 1));
    w.named_scalar(elem_name(1));
    w.averaged_records("E12.5", one);
  }
  // Nodal unknowns, nodal dependent variables and the piezometric head.
  if (o.ioptxws + o.ioptpl + o.ioptpg + o.iopttemp != 0) {
    auto nodal_name = [&](int i) {
      return static_cast<size_t>(i) <= a.nodal_names.size() ? a.nodal_names[i - 1] : std::string(10, ' ');
    };
    const int i0 = o.ioptdispl == 1 ? ndim : 0;
    for (int i = i0 + 1; i <= ndf; ++i) {
      w.named_scalar(nodal_name(i));
      w.node_records("E12.5", 1, [&](int n, int) { return a.unk2[static_cast<size_t>(n - 1) * ndf + i - 1]; });
    }
    // The nodal dependent variables as the results listing counts them (the water activity
    // of the salt carried by the chemistry included), so that every name stands over its values.
    const int m = listing_nodal_variables(rd);
    for (int j = 1; j <= m; ++j) {
      w.named_scalar(nodal_name(ndf + j));
      w.node_records("E12.5", 1, [&](int n, int) { return a.depvn(2, j, n); });
    }
    if (o.ioptpl == 1 && a.iwhead == 2) {
      w.named_scalar("   head   ");
      w.node_records("E12.5", 1, [&](int n, int) {
        return piezometric_head(rd, a.unk2, a.depvn, a.grav, coord, n);
      });
    }
  }
  return true;
}

}  // namespace porvane
