// Forces and penalty displacements of the mechanical boundary conditions.
#include "boundary/mech_bc_time.hpp"

#include <array>
#include <cmath>
#include <string>

#include "base/channels.hpp"
#include "base/fatal.hpp"

namespace porvane::boundary {

namespace {

// Ratio (x - x1)/(x2 - x1), 1 when the two bounds coincide.
double ratio(double x, double x1, double x2) { return x2 == x1 ? 1.0 : (x - x1) / (x2 - x1); }

}  // namespace

// The three type slots of each node are handled one after another, and each slot adds to that
// node's rows. The parameter column of type t is laid out as follows: entries 1..d hold the force
// components and d+1..2d hold the displacement rates or the coordinate bounds. The entries from
// 2d+1 up to entry h hold the d by d direction matrix nu, and entry h holds the penalty gamma. The
// entries after h hold the force increments and the water-load data. The kind is read from entry
// npfd.
void mech_bc_time(Channels& ch, const RunData& rd, const MechBcArrays& a, GlobalMatrix& gm) {
  const Dimensions& dm = rd.dims;
  const int d = dm.ndim;
  // For d = 2, h = 9: the forces are at 1..2, the rates at 3..4, nu(1,1)..nu(2,2) at 5..8, gamma
  // at 9, the increments at 10..11, and the water data at 13..16.
  const int h = d * d + 2 * d + 1;
  const int ndf = dm.ndf;
  const TimeState& ts = rd.ts;
  // This is the fraction of the interval timei..timef reached at the end of the step. For example,
  // timei 0, timef 10, time 4 and dtime 1 give r = 0.5.
  const double r =
      ts.timef == ts.timei ? 1.0 : (ts.time + ts.dtime - ts.timei) / (ts.timef - ts.timei);
  const bool matrix = gm.ivalueonly() == 0;
  // The fixed 9-entry buffer holds a d by d block for any d up to 3.
  std::array<double, 9> blk{};
  FView<double, 2> block(blk.data(), d, d);
  // Displacement component k of node n sits at row (n-1)*ndf + k, so the displacements come first
  // among a node's ndf unknowns.
  auto disp = [&](FView<const double, 2> u, int n, int k) {
    return u(static_cast<idx_t>(n - 1) * ndf + k, 1);
  };

  for (int j = 1; j <= dm.numnp; ++j) {
    for (int s = 1; s <= 3; ++s) {
      const int t = a.ifdnode(j, s);
      if (t < 1 || t > a.pfd.extent(2)) continue;  // no parameter set of that number
      auto Q = [&](int k) { return a.pfd(k, t); };
      const int kind = static_cast<int>(std::lround(Q(dm.npfd)));
      // Direction k (1..d), component c.
      auto nu = [&](int k, int c) { return Q(2 * d + (k - 1) * d + c); };
      // Kinds 2 and 3 set gamma back to 0, so only the other kinds impose a penalty.
      double gamma = Q(h);
      std::array<double, 3> fnode{};

      if (kind == -1) {
        // The node's increment along direction k follows component k of node 686's.
        if (dm.numnp < tie_node)
          fatal_stop(ch, rd.units.genout_unit,
                     {" Mechanical boundary condition " + std::to_string(t) +
                          " of kind -1 ties its nodes to node 686,",
                      " but the mesh has only " + std::to_string(dm.numnp) + " nodes, stop"});
        // The term dk projects the node's increment over the step onto direction k. The force
        // pulls that projection towards component k of the tie node's own increment.
        for (int k = 1; k <= d; ++k) {
          double dk = 0.0;
          for (int c = 1; c <= d; ++c)
            dk += nu(k, c) * (disp(a.unk2, j, c) - disp(a.unk, j, c));
          const double target = disp(a.unk2, tie_node, k) - disp(a.unk, tie_node, k);
          for (int c = 1; c <= d; ++c) fnode[c - 1] += gamma * nu(k, c) * (target - dk);
        }
        // Kind -1 forces go in with weight 1, without the distribution share that the other kinds
        // use.
        for (int c = 1; c <= d; ++c)
          a.grhs[static_cast<std::size_t>(j - 1) * ndf + c - 1] += fnode[c - 1];
        if (gamma > 0.0 && matrix) {
          // The penalty stiffness is gamma times nu transposed times nu. It is added only for a
          // positive gamma and only when the matrix is assembled.
          for (int r1 = 1; r1 <= d; ++r1)
            for (int c1 = 1; c1 <= d; ++c1) {
              double v = 0.0;
              for (int k = 1; k <= d; ++k) v += nu(k, r1) * nu(k, c1);
              block(r1, c1) = v;
            }
          gm.assemble_disp_nodal(j, gamma, block);
        }
        continue;
      }

      // Shape factor G and base force B.
      double g = r;
      std::array<double, 3> base{};
      const double x = a.coord(1, j);
      // Kind 2 ramps along a coordinate. With x1 = 0, x2 = 10 and x = 4, the code gives g = 0.4.
      // The y and z ramps replace g whenever their bounds differ, and g is 0 when no bounds
      // differ.
      if (kind == 2) {
        gamma = 0.0;
        const double x1 = Q(d + 1), x2 = nu(1, 1);
        g = x2 != x1 ? (x - x1) / (x2 - x1) : 0.0;
        if (d >= 2) {
          const double y1 = Q(d + 2), y2 = nu(2, 2);
          if (y2 != y1) g = (a.coord(2, j) - y1) / (y2 - y1);
        }
        if (d == 3) {
          const double z1 = Q(d + 3), z2 = nu(3, 3);
          if (z2 != z1) g = (a.coord(3, j) - z1) / (z2 - z1);
        }
      } else if (kind == 3) {
        gamma = 0.0;
        const double z = a.coord(d, j);
        const double z1 = Q(d + 1), z2 = d >= 2 ? Q(d + 2) : z1, z3 = d >= 3 ? Q(d + 3) : z2;
        g = 0.0;
        if (std::abs(z1) <= std::abs(z) && std::abs(z) <= std::abs(z2)) {
          const double f = ratio(z, z1, z2);
          for (int c = 1; c <= d; ++c) base[c - 1] = nu(c, c) * f;
        } else if (std::abs(z2) < std::abs(z) && std::abs(z) <= std::abs(z3)) {
          for (int c = 1; c <= d; ++c) base[c - 1] = nu(c, c);
          g = ratio(z, z2, z3);
        }
      }
      // Nodal force: the type's force components, the base force B and G times the increments.
      for (int c = 1; c <= d; ++c)
        fnode[c - 1] = Q(c) + base[c - 1] + (g > 0.0 ? g * Q(h + c) : 0.0);
      // Water load on a face in two dimensions.
      if (d == 2 && Q(h + 4) != 0.0) {
        const double l0 = Q(h + 4), l1 = Q(h + 7);
        const double wl = l0 < 0.0 ? 1.0 : g;
        const double init = std::abs(l0);
        double final_level = l1;
        if (l1 < 0.0) {
          final_level = std::abs(l1);
          g = 1.0;
        } else if (l1 == 0.0) {
          g = 0.0;
        }
        const double level = wl * init + g * (final_level - init);
        // The pressure is the head above the node times 9810, scaled by 1e-6. For example, level
        // 12 at y = 2 gives p = 0.0981. The clamps keep the x part non-negative and the y part
        // non-positive.
        const double p = (level - a.coord(2, j)) * 9810.0 / 1000000.0;
        fnode[0] = Q(1) + std::max(0.0, Q(h + 5) * p);
        fnode[1] = Q(2) + std::min(0.0, -Q(h + 6) * p);
      }
      // Prescribed displacement by a penalty along the local directions.
      if (gamma != 0.0) {
        // A negative gamma penalises the total displacement rather than the increment. Its target
        // rate times dtime must therefore be zero.
        if (gamma < 0.0)
          for (int k = 1; k <= d; ++k)
            if (Q(d + k) != 0.0)
              fatal_stop(ch, rd.units.genout_unit,
                         {" Gamma negative is not compatible with              displacement "
                          "rate not equal to 0.0"});
        for (int k = 1; k <= d; ++k) {
          double dk = 0.0;
          for (int c = 1; c <= d; ++c) {
            const double delta = gamma > 0.0 ? disp(a.unk2, j, c) - disp(a.unk, j, c)
                                             : disp(a.unk2, j, c);
            dk += nu(k, c) * delta;
          }
          for (int c = 1; c <= d; ++c)
            fnode[c - 1] += std::abs(gamma) * nu(k, c) * (Q(d + k) * ts.dtime - dk);
        }
      }
      // The node's share of the type's boundary measure, forces and penalty stiffness.
      const double l = (kind == 1 || kind == 2 || kind == 3) ? a.dist(t, j) : 1.0;
      for (int c = 1; c <= d; ++c)
        a.grhs[static_cast<std::size_t>(j - 1) * ndf + c - 1] += l * fnode[c - 1];
      if (matrix && gamma != 0.0) {
        for (int r1 = 1; r1 <= d; ++r1)
          for (int c1 = 1; c1 <= d; ++c1) {
            double v = 0.0;
            for (int k = 1; k <= d; ++k) v += nu(k, r1) * nu(k, c1);
            block(r1, c1) = l * v;
          }
        gm.assemble_disp_nodal(j, std::abs(gamma), block);
      }
    }
  }
}

}  // namespace porvane::boundary
