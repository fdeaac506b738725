// The reading of <root>_LocalChem.xml: the initial compositions from which the node
// chemistries start.
#include <string>

#include "base/fatal.hpp"
#include "base/fortran_format.hpp"
#include "chemistry/system/chem_equilibrium.hpp"
#include "chemistry/system/chem_reading.hpp"
#include "chemistry/system/local_chem.hpp"

namespace porvane::chem {

namespace {

// The next tag; a tag with more attributes than the reader takes is refused (the dropped rest
// could hold the end of an empty element).
void next_local_tag(XmlIo& io, XMLFILE_T& h, XmlTag& t) {
  XML_GET(io, h, t, chem_slots);
  if (h.attribs_dropped)
    chem_stop(io, h, "Error: more than " + std::to_string(chem_slots.attribs) + " attributes in " + t.tag);
}

std::string no_liquid_message(const CHEM_T& c) {
  return "Error: local chemistry " + c.Name + " has no liquid volume fraction";
}

// One Species element of phase p.
void read_species(XmlIo& io, XMLFILE_T& h, XmlTag& t, const CHEMSYS_T& sys, CHEP_T& chep, int p) {
  std::string name;
  if (XML_FINDATTRIB(t.attribs, "Name", name) < 0)
    chem_stop(io, h, "LocalChem must have a name of the species");
  const SPEC_T s = PhaseFindSpecies(sys.phases, name, p, p);
  if (s.ispecies == 0)
    chem_stop(io, h, "Error: species " + std::string(rtrim(name)) + " is not in chemical system.");
  chep.Conc(s.ispecies) = attr_amount(io, h, t, "Conc", chep.Conc(s.ispecies),
                                      "concentration of species " + std::string(rtrim(name)));
  while (!t.end_tag && XML_OK(h) && !is_end_of(t, "Species")) next_local_tag(io, h, t);
}

// One Phase element with its species.
void read_phase(XmlIo& io, XMLFILE_T& h, XmlTag& t, const CHEMSYS_T& sys, LOCALCHEM_T& cur) {
  std::string name;
  if (XML_FINDATTRIB(t.attribs, "Name", name) < 0)
    chem_stop(io, h, "LocalChem must have a name of the phase");
  const int p = PhaseFind(sys.phases, name, 1, sys.phases.size());
  if (p == 0)
    chem_stop(io, h, "Error: phase " + std::string(rtrim(name)) + " is not in chemical system.");
  CHEP_T& chep = cur.Chep(p);
  const std::string phase = " of phase " + std::string(rtrim(name));
  chep.VolF = attr_amount(io, h, t, "VolF", chep.VolF, "volume fraction" + phase);
  // The pressure of a gas gives its partial pressures their sum and its moles their volume,
  // so it must be above 0; no other kind of phase reads its pressure.
  if (std::holds_alternative<GAS_T>(*sys.phases(p).model))
    chep.Pres = attr_amount(io, h, t, "Pres", chep.Pres, "pressure" + phase, true);
  else
    chep.Pres = attr_number(io, h, t, "Pres", chep.Pres);
  if (t.end_tag) return;  // an empty element
  for (;;) {
    next_local_tag(io, h, t);
    if (!XML_OK(h) || is_end_of(t, "Phase")) return;
    if (is_tag(t, "Species")) read_species(io, h, t, sys, chep, p);
  }
}

}  // namespace

void LocalChemReadXml(XmlIo& io, ChemList<CHEM_T>& chemistries, CHEMSYS_T& sys, int& count,
                      std::string_view file_name, int report_channel) {
  XMLFILE_T h;
  XML_OPEN(io, h, file_name, true);
  XML_OPTIONS(io, h, {.report_channel = report_channel, .report_errors = true});
  if (h.file_name.empty()) h.file_name = rtrim(file_name.substr(0, xml_file_name_length));
  count = 0;
  chemistries.clear();
  std::string phreeqc_file;
  const bool need_liquid = component_method(speciation_method(sys.numerics.Speciation));
  XmlTag t;
  while (XML_OK(h) && !is_end_of(t, "LocalChemS")) {
    next_local_tag(io, h, t);
    if (!XML_OK(h)) continue;
    // Tags are taken by their names; an empty element (an end tag) has nothing inside.
    if (is_tag(t, "LocalChemS")) {
      std::string value;
      if (XML_FINDATTRIB(t.attribs, "phreeqcfile", value) >= 0) phreeqc_file = rtrim(value);
    } else if (is_tag(t, "LocalChem")) {
      ++count;
      CHEM_T& c = LocalChemSetup(chemistries, sys);
      std::string name;
      if (XML_FINDATTRIB(t.attribs, "Name", name) >= 0)
        c.Name = rtrim(name);
      else
        c.Name = "LocalChem" + fio::edit_i(count, 10);
      c.Cur.Temp = attr_number(io, h, t, "Temp", c.Cur.Temp);
      const bool empty = t.end_tag;
      while (!empty) {
        next_local_tag(io, h, t);
        if (!XML_OK(h) || is_end_of(t, "LocalChem")) break;
        if (is_tag(t, "Phase")) read_phase(io, h, t, sys, c.Cur);
      }
      // Without a PHREEQC file the composition is complete here.
      if (need_liquid && phreeqc_file.empty() && !(liquid_volume(sys, c.Cur) > 0.0))
        chem_stop(io, h, no_liquid_message(c));
    }
  }
  XML_CLOSE(io, h);

  if (!is_blank(phreeqc_file)) {
    LocalChemReadPhreeqc(io, chemistries, sys, count, phreeqc_file);
    for (int k = 1; k <= count; ++k)
      if (need_liquid && !(liquid_volume(sys, chemistries(k).Cur) > 0.0))
        fatal_stop(io.ch, report_channel < 0 ? Channels::console : report_channel,
                   {no_liquid_message(chemistries(k)) + " after " + phreeqc_file});
  }
  for (int k = 1; k <= count; ++k) {
    CHEM_T& c = chemistries(k);
    ChemSysUpdate(sys, c.Cur, c.Der, 0);
    c.Old = c.Cur;
  }
}

}  // namespace porvane::chem
