#include "chemistry/system/phase.hpp"

#include <utility>
#include <vector>

#include "chemistry/system/chem_reading.hpp"

namespace porvane::chem {

namespace {

// The mobility group a phase name gives when the phase names none.
std::string_view mob_from_name(std::string_view phase_name) {
  if (same_name(phase_name, "aqueous")) return "Liq";
  if (same_name(phase_name, "gas")) return "Gas";
  return "Imm";
}

// The attributes of a Phase start tag: its name (unique in the system) and its group.
void read_phase_attributes(XmlIo& io, const XMLFILE_T& r, const XmlTag& t, PhaseList& phases,
                           PHASE_T& phase) {
  std::string value;
  if (XML_FINDATTRIB(t.attribs, "Name", value) < 0) chem_stop(io, r, "Error: Phase without a name");
  for (int i = 1; i < phases.size(); ++i)
    if (same_name(phases(i).Name, value)) chem_stop(io, r, "Error: Two phases cannot have the same name");
  phase.Name = value;
  phase.Mob = mob_from_name(phase.Name);
  if (XML_FINDATTRIB(t.attribs, "Mob", value) > 0) {
    if (!same_name(value, "liq") && !same_name(value, "gas") && !same_name(value, "imm"))
      chem_stop(io, r, "Error: No such mobility phase group");
    phase.Mob = value;
  }
}

// Every species of the last phase read bears a name no species before it bears, in that phase
// or an earlier one.
void check_species_names(XmlIo& io, const XMLFILE_T& r, const PhaseList& phases) {
  const int n = phases.size();
  for (int i = 1; i <= phases(n).species.size(); ++i) {
    const SPEC_T first = PhaseFindSpecies(phases, phases(n).species(i).Name, 1, n);
    if (first.iphase != n || first.ispecies != i)
      chem_stop(io, r, "Error: Two species cannot have the same name");
  }
}

// The water of a solution has the concentration 1/MolMass mol per kg of water, so its molar
// mass must be positive.
void check_water(XmlIo& io, const XMLFILE_T& r, const PHASE_T& phase) {
  std::visit(Branches{[&](const AQUEOUS_T& m) {
                        if (m.Water >= 1 && phase.species(m.Water).MolMass <= 0.0)
                          chem_stop(io, r, "Error: The water species must have a positive MolMass");
                      },
                      [](const GAS_T&) {}, [](const MINERAL_T&) {}, [](const EXCHANGE_T&) {}},
             *phase.model);
}

// The phases of the list in the order of the groups liq, gas, imm.
void order_by_group(PhaseList& phases, int& nliq, int& ngas, int& nimm) {
  PhaseList read = std::move(phases);
  phases.clear();
  int* counts[3] = {&nliq, &ngas, &nimm};
  const std::string_view groups[3] = {"liq", "gas", "imm"};
  for (int g = 0; g < 3; ++g) {
    *counts[g] = 0;
    for (PHASE_T& p : read)
      if (same_name(p.Mob, groups[g])) {
        phases.append() = std::move(p);
        ++*counts[g];
      }
  }
}

}  // namespace

void PhaseReadXml(XmlIo& io, PhaseList& phases, int& nliq, int& ngas, int& nimm, XMLFILE_T r,
                  XmlTag t) {
  phases.clear();
  nliq = ngas = nimm = 0;
  // Everything before the first PhaseS is passed over; a file without one has no phase.
  if (!seek_block(io, r, t, "PhaseS")) return;
  while (!is_end_of(t, "PhaseS")) {
    chem_next(io, r, t, "PhaseS");
    if (!is_tag(t, "Phase")) continue;
    PHASE_T& phase = PhaseAppend(phases);
    read_phase_attributes(io, r, t, phases, phase);
    // The species and the model are read each from a copy of the reader standing on the Phase
    // start tag; the file is put back after each.
    SpeciesReadXml(io, phase.species, phase.Name, r, t);
    XML_REPOSITION(io, r);
    check_species_names(io, r, phases);
    PhaseModelReadXml(io, phase.model, phase.species, phase.Name, r, t);
    XML_REPOSITION(io, r);
    check_water(io, r, phase);
    read_to_end(io, r, t, "Phase");
  }
  order_by_group(phases, nliq, ngas, nimm);
}

SPEC_T PhaseFindSpecies(const PhaseList& phases, std::string_view name, int first, int last) {
  for (int ip = first; ip <= last; ++ip)
    for (int is = 1; is <= phases(ip).species.size(); ++is)
      if (same_name(phases(ip).species(is).Name, name)) return {ip, is};
  return {0, 0};
}

SPEC_T PhaseFindSpecies(const PhaseList& phases, std::string_view name, int n) {
  return PhaseFindSpecies(phases, name, 1, n);
}

int PhaseFind(const PhaseList& phases, std::string_view name, int first, int last) {
  for (int ip = first; ip <= last; ++ip)
    if (same_name(phases(ip).Name, name)) return ip;
  return 0;
}

PHASE_T& PhaseAppend(PhaseList& phases) { return phases.append(); }

void PhaseDestroy(PhaseList& phases, int first, int last) {
  for (int ip = first; ip <= last; ++ip) {
    phases(ip).species.clear();
    phases(ip).model.reset();
  }
}

bool PhaseModelHasConstr(const PHASE_T& phase, std::string_view method) {
  return PhaseModelHasConstr(*phase.model, method);
}

double PhaseModelUnitFactor(const PHASE_T& phase, double Pres, double Temp) {
  return PhaseModelUnitFactor(*phase.model, Pres, Temp);
}

bool PhaseModelHasVolume(const PHASE_T& phase) { return PhaseModelHasVolume(*phase.model); }

std::string PhaseModelUnit(const PHASE_T& phase) { return PhaseModelUnit(*phase.model); }

void PhaseWriteXml(XmlIo& io, const PhaseList& phases, int first, int last, XMLFILE_T& h) {
  XML_PUT(io, h, "PhaseS", {}, {}, "open");
  for (int ip = first; ip <= last; ++ip) {
    const PHASE_T& p = phases(ip);
    std::vector<XmlAttrib> a = {{"Name", p.Name}, {"Mob", p.Mob}};
    XML_PUT(io, h, "Phase", a, {}, "open");
    PhaseModelWriteXml(io, *p.model, p.species, p.species.size(), h);
    XML_PUT(io, h, "Phase", {}, {}, "close");
  }
  XML_PUT(io, h, "PhaseS", {}, {}, "close");
}

}  // namespace porvane::chem
