// The Numerics element of <root>_ChemSys.xml: the options of the Newton-Raphson speciation and,
// for the speciation from primary species, the primary and secondary species.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "chemistry/system/chem_options.hpp"
#include "chemistry/system/chem_reading.hpp"

namespace porvane::chem {

SpeciationMethod speciation_method(std::string_view keyword) {
  if (same_name(keyword, "fromprim")) return SpeciationMethod::fromprim;
  if (same_name(keyword, "fromcomaqu")) return SpeciationMethod::fromcomaqu;
  if (same_name(keyword, "fromcomaqukin")) return SpeciationMethod::fromcomaqukin;
  return SpeciationMethod::unknown;
}

bool component_method(SpeciationMethod m) {
  return m == SpeciationMethod::fromcomaqu || m == SpeciationMethod::fromcomaqukin;
}

namespace {

// The ranges of the options that end a speciation.  Tol is a relative change of a
// concentration (an absolute one of a volume fraction): above 1e-14 it lies clear of the
// rounding of a double (2.2e-16), so that a converging iteration meets it.  A Newton iteration
// from any sound start needs far fewer than 1000 steps; the limit keeps every speciation short.
constexpr double tol_min = 1e-14;
constexpr double tol_max = 1.0;
constexpr std::int32_t max_iter_max = 1000;

// An option outside its range stops the run, naming it with its value as written and how it
// left the range (`where`: "lies outside 0 to 1"); the line and the file follow.
void refuse_unless(XmlIo& io, const XMLFILE_T& r, const XmlTag& t, std::string_view name,
                   bool inside, std::string_view where) {
  if (inside) return;
  std::string value;
  XML_FINDATTRIB(t.attribs, name, value);
  chem_stop(io, r, "Error: " + std::string(name) + "=" + std::string(rtrim(value)) + " " +
                       std::string(where));
}

// Whether MaxFac reaches 1 + 10 Tol, the least step limit.  The bound is computed in binary
// from Tol as read, so that a MaxFac written as the decimal of 1 + 10 Tol may lie an ulp or
// two below it (Tol 0.07 gives 1.7000000000000002, MaxFac 1.7 reads as 1.7): a value within 4
// ulps of the bound (a relative 4 x 2.2e-16, beyond the rounding of Tol, of 10 Tol, of the sum
// and of MaxFac itself, each half an ulp) counts as reaching it.
bool reaches_least_max_fac(double max_fac, double least) {
  return max_fac >= least * (1.0 - 4.0 * std::numeric_limits<double>::epsilon());
}

// A whole number of an attribute, or the value kept when the attribute is absent.
std::int32_t attr_whole(XmlIo& io, const XMLFILE_T& r, const XmlTag& t, std::string_view name,
                        std::int32_t dflt) {
  std::string value;
  if (XML_FINDATTRIB(t.attribs, name, value) < 0) return dflt;
  double v = 0;
  if (!first_number(value, v) || v != std::floor(v) ||
      std::abs(v) > std::numeric_limits<std::int32_t>::max())
    chem_stop(io, r, "Error: the value of " + std::string(name) + " is not a whole number");
  return static_cast<std::int32_t>(v);
}

// The primary species under fromprim, from the names of the Primaries attribute or from the
// species that name the first nc components; then the other species as secondaries.
void read_primaries(XmlIo& io, NUMERICS_T& num, const PhaseList& phases,
                    const ComponentList& comps, int nphases, int nc, const XMLFILE_T& r,
                    const XmlTag& t) {
  std::string value;
  if (XML_FINDATTRIB(t.attribs, "Primaries", value) > 0) {
    std::vector<std::string> names;
    int count = 0;
    CompSplitNames(value, names, count);
    if (count < nc) chem_stop(io, r, "Error: To few primary species.");
    if (count > nc) chem_stop(io, r, "Error: To many primary species.");
    for (const std::string& name : names) {
      const SPEC_T s = PhaseFindSpecies(phases, name, nphases);
      if (s.iphase < 1) chem_stop(io, r, "Error: Primary species not found.");
      num.Primaries.append() = s;
    }
  } else {
    for (int u = 1; u <= nc; ++u) {
      if (comps(u).iphase < 1)
        chem_stop(io, r,
                  "Error: Primary species must be specified or Rref method used for components.");
      num.Primaries.append() = {comps(u).iphase, comps(u).ispec};
    }
  }
  // A species named twice would leave one secondary species too many.
  auto is_primary = [&](int p, int s, int upto) {
    for (int i = 1; i <= upto; ++i)
      if (num.Primaries(i).iphase == p && num.Primaries(i).ispecies == s) return true;
    return false;
  };
  for (int i = 2; i <= num.Primaries.size(); ++i)
    if (is_primary(num.Primaries(i).iphase, num.Primaries(i).ispecies, i - 1))
      chem_stop(io, r, "Error: Primary species named twice.");
  for (int p = 1; p <= nphases; ++p)
    for (int s = 1; s <= phases(p).species.size(); ++s)
      if (!is_primary(p, s, num.Primaries.size())) num.secondaries.append() = {p, s};
}

}  // namespace

void ChemSysReadNumerics(XmlIo& io, NUMERICS_T& numerics, const PhaseList& phases,
                         const ComponentList& comps, int nphases, [[maybe_unused]] int ncomp,
                         int nc, [[maybe_unused]] int nsec, XMLFILE_T r, XmlTag t) {
  numerics = NUMERICS_T{};
  if (!seek_block(io, r, t, "Numerics")) return;
  NUMERICS_T& num = numerics;
  std::string value;
  if (XML_FINDATTRIB(t.attribs, "Method", value) > 0) {
    if (!same_name(value, "nr")) chem_stop(io, r, "Error: No such numerical method");
    num.Method = rtrim(value);
  }
  if (XML_FINDATTRIB(t.attribs, "Speciation", value) > 0) {
    if (speciation_method(value) == SpeciationMethod::unknown)
      chem_stop(io, r, "Error: No such numerical method");
    num.Speciation = rtrim(value);
  }
  // The tolerance, the iterations and the step limit must let a Newton iteration end and move.
  num.Tol = attr_number(io, r, t, "Tol", num.Tol);
  refuse_unless(io, r, t, "Tol", num.Tol >= tol_min && num.Tol <= tol_max,
                "lies outside 1e-14 to 1");
  num.MaxIter = attr_whole(io, r, t, "MaxIter", num.MaxIter);
  refuse_unless(io, r, t, "MaxIter", num.MaxIter >= 0 && num.MaxIter <= max_iter_max,
                "lies outside 0 to " + std::to_string(max_iter_max));
  // A step held at the factor MaxFac changes its concentration by 1 - 1/MaxFac at least:
  // from 1 + 10 Tol on that is 10 Tol / (1 + 10 Tol), more than Tol for any Tol below 0.9, so
  // that a step the limit cut short does not count as converged.
  // The bound is shown to its last bit, so that a refused value is seen to lie below it.
  const double least_max_fac = 1.0 + 10.0 * num.Tol;
  num.MaxFac = attr_number(io, r, t, "MaxFac", num.MaxFac);
  refuse_unless(io, r, t, "MaxFac", reaches_least_max_fac(num.MaxFac, least_max_fac),
                "lies below 1 + 10 Tol = " + message_exact(least_max_fac));
  if (XML_FINDATTRIB(t.attribs, "UseLn", value) > 0) {
    if (same_name(value, "yes"))
      num.UseLn = true;
    else if (same_name(value, "no"))
      num.UseLn = false;
    else
      chem_stop(io, r, "Error: No such option for UseLn");
  }
  if (speciation_method(num.Speciation) == SpeciationMethod::fromprim)
    read_primaries(io, num, phases, comps, nphases, nc, r, t);
  // The weight of the end of the step in the kinetic sources: between the two ends of the step.
  num.TimeWeight = attr_number(io, r, t, "TimeWeight", num.TimeWeight);
  refuse_unless(io, r, t, "TimeWeight", num.TimeWeight >= 0.0 && num.TimeWeight <= 1.0,
                "lies outside 0 to 1");
}

}  // namespace porvane::chem
