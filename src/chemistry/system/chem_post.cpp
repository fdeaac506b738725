// The chemistry results of the nodes in the post-processing results file, and the items of the
// output lists as the results and the tables name and read them.
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/fortran_format.hpp"
#include "chemistry/system/chem_writers.hpp"
#include "chemistry/system/chem_writers_internal.hpp"

namespace porvane::chem {

// A non-positive activity, NaN (which fails the comparison) and infinity all give
// undefined_p_acti. Any other activity gives minus its base-10 logarithm, so an activity of 1e-3
// gives 3.
double ChemPActi(double acti) {
  if (!(acti > 0.0) || !std::isfinite(acti)) return undefined_p_acti;
  return 0.0 - std::log10(acti);  // an activity of 1 gives 0, not minus 0
}

namespace writer_detail {

// Chemistries are numbered from 1, so k picks element k-1. A k below 1 or above the span's size
// throws std::logic_error naming both, e.g. chemistry 5 asked of 4.
const CHEM_T& chemistry_at(std::span<const CHEM_T> chemistries, int k) {
  if (k < 1 || static_cast<std::size_t>(k) > chemistries.size())
    throw std::logic_error("chemistry " + std::to_string(k) + " asked of " +
                           std::to_string(chemistries.size()));
  return chemistries[static_cast<std::size_t>(k - 1)];
}

// The species is found by its phase index and then its index within that phase.
std::string species_name(const CHEMSYS_T& sys, const SPEC_T& s) {
  return std::string(rtrim(sys.phases(s.iphase).species(s.ispecies).Name));
}

double species_p_acti(const LOCALCHEM_T& cur, const SPEC_T& s) {
  return ChemPActi(cur.Chep(s.iphase).Acti(s.ispecies));
}

double species_conc(const LOCALCHEM_T& cur, const SPEC_T& s) {
  return cur.Chep(s.iphase).Conc(s.ispecies);
}

}  // namespace writer_detail

using namespace writer_detail;

namespace {

// One scalar block: the result line, the value of every chemistry first..last, its end.
template <class Value>
void post_block(Channels& ch, int unit, std::string_view name, double time,
                std::span<const CHEM_T> chemistries, int first, int last, Value value) {
  // The header names the result and gives the time in a 15-character exponent field with 6 digits
  // after the point.
  std::string line = "Result  \"";
  line += rtrim(name);
  line += "\" Isochrones ";
  line += fio::edit_e(time, 15, 6);
  line += " Scalar onNodes";
  ch.write_line(unit, line);
  ch.write_line(unit, "Values");
  // Each value record is the chemistry number in 12 characters, a blank, and the value in the same
  // 15.6 exponent field.
  const fio::Format& record = fio::cached_format("(I12,1X,E15.6)");
  for (int k = first; k <= last; ++k) {
    // The value comes from the chemistry's current state Cur, and the number written beside it is
    // k, its position from 1.
    const fio::Item items[] = {k, value(chemistry_at(chemistries, k).Cur)};
    ch.write(unit, record, items);
  }
  ch.write_line(unit, "End Values");
}

}  // namespace

// Blocks come out in the order Acti, Conc, the component totals, SatI, Rate and VolF. Each block
// lists every chemistry from first to last.
void ChemWritePost(Channels& ch, int unit, const CHEMSYS_T& sys,
                   std::span<const CHEM_T> chemistries, int first, int last, double time) {
  const OUTPUT_T& out = sys.output;
  auto block = [&](const std::string& name, auto value) {
    post_block(ch, unit, name, time, chemistries, first, last, value);
  };
  for (const SPEC_T& s : out.Acti)
    block("p" + species_name(sys, s) + " (-logActi)",
          [&](const LOCALCHEM_T& c) { return species_p_acti(c, s); });
  for (const SPEC_T& s : out.Conc)
    block("Conc " + species_name(sys, s) + std::string(rtrim(PhaseModelUnit(sys.phases(s.iphase)))),
          [&](const LOCALCHEM_T& c) { return species_conc(c, s); });
  auto comp_name = [&](int k) { return std::string(rtrim(sys.comps(k).name)); };
  // The component list gives liquid, gas and immobile blocks only for the kinds of phase the
  // system has, so with no gas phase no Gas Comp block is written.
  if (sys.nliq >= 1)
    for (const int k : out.Comp)
      block("Liq Comp " + comp_name(k) + " (mol/m3_phase)",
            [&](const LOCALCHEM_T& c) { return c.ComLiq(k); });
  if (sys.ngas >= 1)
    for (const int k : out.Comp)
      block("Gas Comp " + comp_name(k) + " (mol/m3_phase)",
            [&](const LOCALCHEM_T& c) { return c.ComGas(k); });
  if (sys.nimm >= 1)
    for (const int k : out.Comp)
      block("Imm Comp " + comp_name(k) + " (mol/m3_medium)",
            [&](const LOCALCHEM_T& c) { return c.ComImm(k); });
  auto reaction_name = [&](int r) { return std::string(rtrim(sys.reactions(r).Name)); };
  for (const int r : out.SatI)
    block("SatI " + reaction_name(r), [&](const LOCALCHEM_T& c) { return c.SatI(r); });
  for (const int r : out.Rate)
    block("Rate " + reaction_name(r) + " (mol/m3_medium/s)",
          [&](const LOCALCHEM_T& c) { return c.Rate(r); });
  for (const int p : out.VolF)
    block("VolF " + std::string(rtrim(sys.phases(p).Name)) + " (m3_phase/m3_medium)",
          [&](const LOCALCHEM_T& c) { return c.Chep(p).VolF; });
}

}  // namespace porvane::chem
