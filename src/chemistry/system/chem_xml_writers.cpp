// The chemical system and chemistries written back as the XML files the chemistry readers
// take: <root>_ChemSys.xml and a local-chemistry file.
#include <algorithm>
#include <string>
#include <vector>

#include "base/fortran_format.hpp"
#include "chemistry/system/chem_writers.hpp"
#include "chemistry/system/chem_writers_internal.hpp"

namespace porvane::chem {

using namespace writer_detail;

namespace {

// A number as an attribute value: the edit of the field, its leading blanks left out by the
// writer.  The field is wide enough for every value, so nothing is cut.
constexpr int attribute_field = 80;
std::string e_value(double v, int d) { return fio::edit_e(v, attribute_field, d); }
std::string f_value(double v, int d) { return fio::edit_f(v, attribute_field, d); }

// Names joined by "; ".
template <class Name>
std::string joined(int n, Name name) {
  std::string s;
  // Each name 1..n has its trailing blanks cut before joining, so names "Ca+2  " and "Na+" give
  // "Ca+2; Na+"; n of zero or less gives an empty string.
  for (int i = 1; i <= n; ++i) {
    if (i > 1) s += "; ";
    s += rtrim(name(i));
  }
  return s;
}

void empty_line(XmlIo& io, const XMLFILE_T& h) {
  // The blank line is written only when the handle's channel is not negative; a handle without a
  // channel gets nothing.
  if (h.channel >= 0) io.ch.write_line(h.channel, "");
}

// The first n characters of a text, lower-cased, equal to a keyword.
bool starts_as(std::string_view text, std::string_view keyword) {
  // Only the first keyword.size() characters are compared, so "FromPrimaries" matches "fromprim";
  // a text shorter than the keyword stays shorter after lowercasing and never matches.
  return lowercase(text.substr(0, std::min(text.size(), keyword.size()))) == keyword;
}

}  // namespace

void ChemSysWriteNumerics(XmlIo& io, const NUMERICS_T& numerics, const PhaseList& phases,
                          int nprim, XMLFILE_T& h) {
  // These six attributes are always written: Tol and MaxFac with two decimals in the E edit, UseLn
  // as "Yes" or "No".
  std::vector<XmlAttrib> a = {{"Method", numerics.Method},
                              {"Speciation", numerics.Speciation},
                              {"Tol", e_value(numerics.Tol, 2)},
                              {"MaxIter", std::to_string(numerics.MaxIter)},
                              {"MaxFac", e_value(numerics.MaxFac, 2)},
                              {"UseLn", numerics.UseLn ? "Yes" : "No"}};
  // Primaries appear only for a speciation starting with "fromprim"; each primary is named through
  // its phase index and its species index in that phase.
  if (starts_as(numerics.Speciation, "fromprim")) {
    a.push_back({"Primaries", joined(nprim, [&](int i) {
                   const SPEC_T& s = numerics.Primaries(i);
                   return std::string_view(phases(s.iphase).species(s.ispecies).Name);
                 })});
  }
  if (starts_as(numerics.Speciation, "fromcomaqu"))
    a.push_back({"TimeWeight", f_value(numerics.TimeWeight, 2)});
  // "elem" writes the element whole, while the "open"/"close" pairs elsewhere bracket child
  // elements.
  XML_PUT(io, h, "Numerics", a, {}, "elem");
}

void ChemSysWriteOutput(XmlIo& io, const OUTPUT_T& output, const PhaseList& phases,
                        const ReactionList& reactions, const ComponentList& comps, XMLFILE_T& h) {
  std::vector<XmlAttrib> files = {{"File", output.File}, {"FileTime", output.FileTime}};
  XML_PUT(io, h, "Output", files, {}, "open");
  auto put = [&](std::string_view tag, std::string_view attribute, int n, auto name) {
    // A list with no items writes no child element at all.
    if (n < 1) return;
    std::vector<XmlAttrib> a = {{std::string(attribute), joined(n, name)}};
    XML_PUT(io, h, tag, a, {}, "elem");
  };
  auto species = [&](const ChemList<SPEC_T>& list) {
    // The returned name function refers to the list and the phases; it is used only inside the put
    // call it is handed to.
    return [&](int i) {
      return std::string_view(phases(list(i).iphase).species(list(i).ispecies).Name);
    };
  };
  auto reaction = [&](const ChemList<std::int32_t>& list) {
    return [&](int i) { return std::string_view(reactions(list(i)).Name); };
  };
  put("Acti", "Species", output.Acti.size(), species(output.Acti));
  put("Conc", "Species", output.Conc.size(), species(output.Conc));
  put("Comp", "Components", output.Comp.size(),
      [&](int i) { return std::string_view(comps(output.Comp(i)).name); });
  put("SatI", "Reactions", output.SatI.size(), reaction(output.SatI));
  put("Rate", "Reactions", output.Rate.size(), reaction(output.Rate));
  put("VolF", "Phases", output.VolF.size(),
      [&](int i) { return std::string_view(phases(output.VolF(i)).Name); });
  XML_PUT(io, h, "Output", {}, {}, "close");
}

void ChemSysWriteXml(XmlIo& io, const CHEMSYS_T& sys, std::string_view file_name) {
  XMLFILE_T h;
  XML_OPEN(io, h, file_name, false);
  std::vector<XmlAttrib> name = {{"Name", sys.Name}};
  XML_PUT(io, h, "ChemSys", name, {}, "open");
  empty_line(io, h);
  // The counts serve as the last index of each full-range write, 1..n.
  const int nphases = sys.phases.size();
  const int nreac = sys.reactions.size();
  const int ncomp = sys.comps.size();
  PhaseWriteXml(io, sys.phases, 1, nphases, h);
  empty_line(io, h);
  ReactionWriteXml(io, sys.reactions, sys.phases, 1, nreac, nphases, h);
  empty_line(io, h);
  CompWriteXml(io, sys.comps, sys.phases, 1, ncomp, nphases, sys.nhet, sys.nholc, h);
  empty_line(io, h);
  // The size of the Primaries list becomes nprim, the number of names joined under fromprim.
  ChemSysWriteNumerics(io, sys.numerics, sys.phases, sys.numerics.Primaries.size(), h);
  empty_line(io, h);
  ChemSysWriteOutput(io, sys.output, sys.phases, sys.reactions, sys.comps, h);
  empty_line(io, h);
  XML_PUT(io, h, "ChemSys", {}, {}, "close");
  XML_CLOSE(io, h);
}

void LocalChemWriteXml(XmlIo& io, std::span<const CHEM_T> chemistries, int first, int last,
                       std::string_view file_name) {
  XMLFILE_T h;
  XML_OPEN(io, h, file_name, false);
  XML_PUT(io, h, "LocalChemS", {}, {}, "open");
  // With first > last only the LocalChemS open and close tags and one blank line are written; a k
  // outside the span makes chemistry_at throw std::logic_error.
  for (int k = first; k <= last; ++k) {
    const CHEM_T& c = chemistry_at(chemistries, k);
    empty_line(io, h);
    // The temperature is written with five decimals in the F edit.
    std::vector<XmlAttrib> chem = {{"Name", c.Name}, {"Temp", f_value(c.Cur.Temp, 5)}};
    XML_PUT(io, h, "LocalChem", chem, {}, "open");
    // Phases are walked by the count of the current state's Chep list; each is paired with phase p
    // of the chemistry's own system, and concentration s goes with species s of that phase.
    for (int p = 1; p <= c.Cur.Chep.size(); ++p) {
      const PHASE_T& phase = c.Sys->phases(p);
      const CHEP_T& chep = c.Cur.Chep(p);
      std::vector<XmlAttrib> pa = {{"Name", phase.Name}, {"VolF", e_value(chep.VolF, 5)}};
      XML_PUT(io, h, "Phase", pa, {}, "open");
      for (int s = 1; s <= phase.species.size(); ++s) {
        std::vector<XmlAttrib> sa = {{"Name", phase.species(s).Name},
                                     {"Conc", e_value(chep.Conc(s), 5)}};
        XML_PUT(io, h, "Species", sa, {}, "elem");
      }
      XML_PUT(io, h, "Phase", {}, {}, "close");
    }
    XML_PUT(io, h, "LocalChem", {}, {}, "close");
  }
  // One blank line separates the last LocalChem from the closing tag, as one precedes each
  // LocalChem.
  empty_line(io, h);
  XML_PUT(io, h, "LocalChemS", {}, {}, "close");
  XML_CLOSE(io, h);
}

}  // namespace porvane::chem
