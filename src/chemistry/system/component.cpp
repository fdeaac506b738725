/*
 * Reads the ComponentS element of a chemical system into the component list, then checks the
 * result. Components come either from each Component's Form text (method "manual") or from
 * CompRref (method "rref"). CompReadXml first gives every component a zeroed coefficient vector
 * per phase, so read_manual, CompParseForm and CompRref all write into slots that already exist.
 * After reading, CompReadXml computes each component's change by every kinetic reaction and stops
 * the run for any component that breaks the equilibrium, conservation or homogeneity rules.
 * CompDestroy empties components without removing them.
 */
#include "chemistry/system/component.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/fortran_format.hpp"
#include "chemistry/system/chem_reading.hpp"
#include "chemistry/system/chem_text.hpp"

namespace porvane::chem {

namespace {

// A coefficient or change counts as zero only when its magnitude exceeds this; all checks below
// compare against it.
constexpr double zero_tolerance = 1e-10;
constexpr int form_name_length = 20;  // characters of a species name that a Form term uses

// The Type attribute is optional; when it is absent the component is het.
enum class CompType { het, holc, hoi };

// One Component element: its type, name and Form into comp.
CompType read_component(XmlIo& io, COMP_T& comp, int i, const PhaseList& phases, int nphases,
                        const XMLFILE_T& r, const XmlTag& t) {
  std::string value;
  CompType type = CompType::het;
  if (XML_FINDATTRIB(t.attribs, "Type", value) > 0) {
    // Types match without regard to case once trailing blanks are trimmed.
    const std::string v = lowercase(rtrim(value));
    if (v == "het")
      type = CompType::het;
    else if (v == "holc")
      type = CompType::holc;
    else if (v == "hoi")
      type = CompType::hoi;
    else
      chem_stop(io, r, "Error: No such type of component");
  }
  // Without a Name, the component is named by its position as text, e.g. "3".
  comp.name = XML_FINDATTRIB(t.attribs, "Name", value) > 0
                  ? std::string(rtrim(value.substr(0, chem_name_length)))
                  : std::to_string(i);
  if (XML_FINDATTRIB(t.attribs, "Form", value) < 0) chem_stop(io, r, "Error: Component without a Form");
  int ierr = 0;
  std::string errmsg;
  // A ChemInputError for an unreadable number ends the run in the same way as the ierr faults.
  try {
    CompParseForm(comp, phases, nphases, value, ierr, errmsg);
  } catch (const ChemInputError& e) {
    chem_stop(io, r, e.what());
  }
  if (ierr != 0) chem_stop(io, r, errmsg);
  return type;
}

// The listed components, from the ComponentS start tag t to its end.
void read_manual(XmlIo& io, ComponentList& comps, const PhaseList& phases, int nphases,
                 int& nhet, int& nholc, int& nhoi, XMLFILE_T& r, XmlTag& t) {
  // CompReadXml has already appended exactly this many zeroed components, so ncomp is the number
  // expected.
  const int ncomp = comps.size();
  std::vector<CompType> types;
  // The prepared components are moved aside so that comps can be rebuilt in type order; read keeps
  // the input order that types indexes.
  ComponentList read = std::move(comps);
  int i = 0;
  while (!is_end_of(t, "ComponentS")) {
    chem_next(io, r, t, "ComponentS", chem_scan_slots);
    // Other elements inside ComponentS are skipped.
    if (!is_tag(t, "Component")) continue;
    // Checked before read(i) is used, so the index never passes the prepared list.
    if (++i > ncomp) chem_stop(io, r, "Error: more components than needed");
    types.push_back(read_component(io, read(i), i, phases, nphases, r, t));
  }
  if (i != ncomp) chem_stop(io, r, "Error: Number of components not equal to Ns - Nequ");
  // het first, then holc, then hoi, each in the order read.
  comps.clear();
  // Example: types hoi, het, holc, het give comps read(2), read(4), read(3), read(1) with nhet 2,
  // nholc 1, nhoi 1. The counts are only incremented, so they rely on CompReadXml zeroing them.
  for (const CompType type : {CompType::het, CompType::holc, CompType::hoi}) {
    int& count = type == CompType::het ? nhet : type == CompType::holc ? nholc : nhoi;
    for (int k = 1; k <= ncomp; ++k)
      if (types[static_cast<std::size_t>(k - 1)] == type) {
        comps.append() = std::move(read(k));
        ++count;
      }
  }
}

// The sum over the species of the component's coefficients times the reaction's.
double change_by(const COMP_T& comp, const REACTION_T& reaction, int nphases) {
  // Dot product per phase; each component vector is sized to its phase's species list.
  double x = 0;
  for (int p = 1; p <= nphases; ++p) {
    const ChemVector& c = comp.coef(p).c;
    const ChemVector& s = reaction.stoich(p).coef;
    for (int j = 1; j <= c.size(); ++j) x += c(j) * s(j);
  }
  return x;
}

// Whether the component has a coefficient on a species of phases first to last.
bool present_in(const COMP_T& comp, int first, int last) {
  // Phases first to last inclusive; an empty range gives false.
  for (int p = first; p <= last; ++p)
    for (int j = 1; j <= comp.coef(p).c.size(); ++j)
      if (std::abs(comp.coef(p).c(j)) > zero_tolerance) return true;
  return false;
}

}  // namespace

void CompReadXml(XmlIo& io, ComponentList& comps, const PhaseList& phases,
                 const ReactionList& reactions, int nphases, int nreac, int nequi, int nliq,
                 int ngas, int nimm, int& nhet, int& nholc, int& nhoi, XMLFILE_T& r, XmlTag& t) {
  nhet = nholc = nhoi = 0;
  int ns = 0;
  // Example: 6 species and 2 equilibrium reactions give 4 components.
  for (int p = 1; p <= nphases; ++p) ns += phases(p).species.size();
  if (nequi > ns) chem_stop(io, r, "Error: more equilibrium reactions than species");
  const int ncomp = ns - nequi;
  comps.clear();
  for (int i = 1; i <= ncomp; ++i) {
    COMP_T& comp = comps.append();
    // Each component has one vector per phase, sized to that phase's species, so parsing and row
    // reduction can index by (phase, species).
    for (int p = 1; p <= nphases; ++p) comp.coef.append().c = ChemVector(phases(p).species.size());
  }

  // The first ComponentS ahead of the reader.
  if (!seek_block(io, r, t, "ComponentS")) {
    // A missing ComponentS is accepted only when the system has no components.
    if (ncomp >= 1) chem_stop(io, r, "Error: no ComponentS element");
  } else {
    std::string method = "manual";
    if (std::string value; XML_FINDATTRIB(t.attribs, "Method", value) > 0)
      method = lowercase(rtrim(value));
    if (method == "manual") {
      read_manual(io, comps, phases, nphases, nhet, nholc, nhoi, r, t);
    } else if (method == "rref") {
      try {
        CompRref(comps, phases, reactions, ncomp, nphases, nreac, nliq, ngas, nimm, nequi, nhoi,
                 nholc, nhet);
      } catch (const ChemInputError& e) {
        chem_stop(io, r, e.what());
      }
      while (!is_end_of(t, "ComponentS")) chem_next(io, r, t, "ComponentS", chem_scan_slots);
    } else {
      chem_stop(io, r, "Error: No such method for Components");
    }
  }

  // The change of each component by each kinetic reaction.
  const int nkin = nreac - nequi;
  for (COMP_T& comp : comps) {
    comp.kin = ChemVector(nkin);
    for (int k = 1; k <= nkin; ++k) comp.kin(k) = change_by(comp, reactions(nequi + k), nphases);
  }

  auto refuse = [&](const COMP_T& comp, std::string_view what) {
    chem_stop(io, r, "Error: Component " + std::string(rtrim(comp.name)) + std::string(what));
  };
  for (int i = 1; i <= ncomp; ++i)
    for (int k = 1; k <= nequi; ++k)
      if (std::abs(change_by(comps(i), reactions(k), nphases)) > zero_tolerance)
        refuse(comps(i), " does not eliminate equilibrium stoichiometry");
  // After sorting, holc components sit at nhet+1..nhet+nholc and must not change under any kinetic
  // reaction.
  for (int i = nhet + 1; i <= nhet + nholc; ++i)
    for (int k = 1; k <= nkin; ++k)
      if (std::abs(comps(i).kin(k)) > zero_tolerance) refuse(comps(i), " is not conservative");
  // Phases after nliq are gas or immobile, where holc components must have no coefficients; the
  // check is skipped when every phase is liquid.
  if (nliq < nphases)
    for (int i = nhet + 1; i <= nhet + nholc; ++i)
      if (present_in(comps(i), nliq + 1, nphases)) refuse(comps(i), " is not homogeneously liquid");
  // hoi components follow the holc ones and must have no coefficients in phases 1..nliq+ngas.
  if (nimm < nphases)
    for (int i = nhet + nholc + 1; i <= nhet + nholc + nhoi; ++i)
      if (present_in(comps(i), 1, nliq + ngas)) refuse(comps(i), " is not homogeneously immobile");
}

void CompParseForm(COMP_T& comp, const PhaseList& phases, int nphases, std::string_view form,
                   int& ierr, std::string& errmsg, int field_length) {
  ierr = 0;
  errmsg.clear();
  // The field, blank-padded, its characters counted from 1.
  std::string text(form);
  // Shorter text is padded to field_length; longer text keeps its full length.
  if (static_cast<int>(text.size()) < field_length) text.resize(static_cast<std::size_t>(field_length), ' ');
  const int L = static_cast<int>(text.size());
  // Positions outside 1..L read as blank, so every scan stops at the end of the field.
  auto at = [&](int i) { return i >= 1 && i <= L ? text[static_cast<std::size_t>(i - 1)] : ' '; };
  auto skip = [&](int& i) {
    while (i <= L && at(i) == ' ') ++i;
  };
  auto fail = [&](std::string message) {
    ierr = -1;
    errmsg = std::move(message);
  };
  int pos = 1;
  do {
    skip(pos);
    double sign = 1.0;
    if (at(pos) == '-' || at(pos) == '+') {
      if (at(pos) == '-') sign = -1.0;
      ++pos;
    }
    skip(pos);
    int j = pos;
    while (j <= L && is_number_char(at(j))) ++j;
    // A term without a number has coefficient 1, e.g. "- OH-" adds -1.
    double number = 1.0;
    if (j > pos) {
      // A number running to the last character of the field, with no room for a species, is
      // reported as too long.
      if (j > L) {
        fail("Error: Form is too long. Maximum number of characters is " + fio::edit_i(L, 5));
        return;
      }
      const std::string item = text.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(j - pos));
      if (!first_number(item, number))
        throw ChemInputError("Error: bad number in component Form: " + item);
    }
    pos = j;
    skip(pos);
    int end = pos;
    while (end <= L && at(end) != ' ') ++end;
    const std::string word =
        pos <= L ? text.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(end - pos)) : "";
    // Past the end the word is empty, so a trailing sign such as "A +" fails here.
    if (!(is_letter(at(pos)) || at(pos) == '(')) {
      fail("Error: " + word + " is not a species. Species must start with letter or (");
      return;
    }
    // Only the first 20 characters of the word are used to look up the species.
    const std::string name = word.substr(0, form_name_length);
    const SPEC_T s = PhaseFindSpecies(phases, name, 1, nphases);
    if (s.iphase < 1 || s.ispecies < 1) {
      fail("Error: Species not found: " + std::string(rtrim(name)));
      return;
    }
    // Terms add, so "H2O + H2O" gives coefficient 2; terms added before a later fault stay.
    comp.coef(s.iphase).c(s.ispecies) += sign * number;
    pos = end;
    skip(pos);
  } while (pos <= L);
}

void CompDestroy(ComponentList& comps, int first, int last) {
  // The components stay in the list; only their coefficients and kinetic changes are emptied.
  for (int i = first; i <= last; ++i) {
    comps(i).coef.clear();
    comps(i).kin = ChemVector();
  }
}

}  // namespace porvane::chem
