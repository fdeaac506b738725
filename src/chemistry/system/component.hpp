// Components of the chemical system: fixed linear combinations of its species that no
// equilibrium reaction changes.  Their totals are what the component balances of reactive
// transport carry.  The ComponentS element of <root>_ChemSys.xml lists them (Method "manual")
// or has them computed by row reduction of the stoichiometry (Method "rref").
//
// The ncomp = (species of all phases) - nequi components are ordered by type: the nhet
// components of type het (any phase), then the nholc of type holc (liquid phases only, changed
// by no reaction), then the nhoi of type hoi (immobile phases only, not transported).  The type
// of a component is known only from its position and these counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chemistry/system/chem_list.hpp"
#include "chemistry/system/chem_reading.hpp"
#include "chemistry/system/chem_state.hpp"
#include "chemistry/system/phase.hpp"
#include "chemistry/system/reaction.hpp"
#include "chemistry/system/xml_file.hpp"

namespace porvane::chem {

// The coefficients of a component for the species of one phase, in the phase's species
// order; always as long as the phase's species list.
struct COEFP_T {
  ChemVector c;
};

struct COMP_T {
  std::string name;
  ChemList<COEFP_T> coef;   // one per phase of the system
  ChemVector kin;           // change per unit advance of kinetic reaction nequi + r, r = 1..nkin
  std::int32_t iphase = 0;  // the species that names the component (0 when listed by hand)
  std::int32_t ispec = 0;
};

using ComponentList = ChemList<COMP_T>;

// The longest Form text of a component that the reader takes and the writer builds.
inline constexpr int comp_form_length = chem_form_width;

// Reads the first ComponentS element ahead of the reader (which the caller owns; t is its
// last result) into comps, replacing what they held, and leaves the reader after the end of
// the element.  The phases and the reactions (nequi equilibrium reactions first) must be
// complete.  The counts are zeroed first.  Every fault stops the run through XML_ERROR: among
// them more equilibrium reactions than species, a missing ComponentS when the system has
// components, listed components of the wrong number or type, and components that do not
// eliminate the equilibrium reactions or break the rules of their type.
void CompReadXml(XmlIo& io, ComponentList& comps, const PhaseList& phases,
                 const ReactionList& reactions, int nphases, int nreac, int nequi, int nliq,
                 int ngas, int nimm, int& nhet, int& nholc, int& nhoi, XMLFILE_T& r, XmlTag& t);

// Adds the terms of a Form ("2 H2O - OH- + 0.5CO3-2"; terms separated by blanks, each an
// optional sign, an optional number and a species name beginning with a letter or "(") into
// the coefficients of comp.  The Form is read as a field of field_length characters.  ierr 0,
// or -1 with the message in errmsg; the terms added before a fault stay.  A number that cannot
// be read throws ChemInputError.
void CompParseForm(COMP_T& comp, const PhaseList& phases, int nphases, std::string_view form,
                   int& ierr, std::string& errmsg, int field_length = comp_form_length);

// The components by row reduction of the stoichiometry: first the hoi components (the null
// space of the equilibrium reactions over the immobile species), then the holc components (of
// every reaction over the liquid species), then the het components (of the equilibrium
// reactions over the species that name no hoi or holc component).  Each is named after a
// species on which it has coefficient 1, the earliest species that the reduction leaves free.
// comps holds ncomp components with zero coefficients; nothing is written when ncomp < 1.
// Throws ChemInputError, before writing anything, when the three counts do not add up to
// ncomp: the equilibrium reactions are then linearly dependent.
void CompRref(ComponentList& comps, const PhaseList& phases, const ReactionList& reactions,
              int ncomp, int nphases, int nreac, int nliq, int ngas, int nimm, int nequi,
              int& nhoi, int& nholc, int& nhet);

// Frees the coefficients and kinetic changes of components first to last.
void CompDestroy(ComponentList& comps, int first, int last);

// Splits a list of names separated by ";" (the primary species, the items of the output
// options): one entry per item, left-justified, cut to 80 characters; an empty item gives an
// empty entry.  Always at least one entry.
void CompSplitNames(std::string_view text, std::vector<std::string>& names, int& count);

// The Form text of a component, terms in phase and species order ("A + 2B - 0.25C"), as
// CompParseForm reads it back; empty when every coefficient is 0.
std::string CompFormString(const COMP_T& comp, const PhaseList& phases, int nphases);

// Writes components first to last as a ComponentS element of Method "Manual".
void CompWriteXml(XmlIo& io, const ComponentList& comps, const PhaseList& phases, int first,
                  int last, int nphases, int nhet, int nholc, XMLFILE_T& h);

}  // namespace porvane::chem
