// Reactions of the chemical system: a name, the decimal logarithm of the equilibrium constant,
// the stoichiometric coefficients over every species of the system grouped by phase, and for a
// kinetic reaction its rate law.  A reaction list holds the equilibrium reactions first and the
// kinetic ones after them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/fview.hpp"
#include "chemistry/system/chem_list.hpp"
#include "chemistry/system/chem_state.hpp"
#include "chemistry/system/phase.hpp"
#include "chemistry/system/rate_law.hpp"
#include "chemistry/system/xml_file.hpp"

namespace porvane::chem {

// The coefficients of one phase's species in a reaction: negative for a reactant, positive for
// a product, 0 for a species that takes no part.
struct STOIP_T {
  ChemVector coef;
};

struct REACTION_T {
  std::string Name;
  double LogK = 0;                    // log10 of the equilibrium constant as written
  ChemList<STOIP_T> stoich;           // one entry per phase of the system
  std::optional<RATELAW_T> ratelaw;   // present exactly when the reaction is kinetic
};

using ReactionList = ChemList<REACTION_T>;

// Adds one reaction at the end of the list, all coefficients 0, LogK 0, no rate law; its name
// is the caller's to set.
REACTION_T& ReactionAppend(ReactionList& reactions, const PhaseList& phases, int nphases);

// Sets the coefficients of the reaction from a Form text ("Ca+2 + CO3-2 = CaCO3(s)"), read as a
// field of field_length characters (blank-padded).  Terms left of the first "=" are reactants.
// ierr 0 on success; -1 with the message in errmsg when a name does not begin with a letter or
// "(", when a species is not in the system (a water species "h2o" is dropped unless strict), or
// when a number runs to the end of the field.  A number that cannot be read throws
// ChemInputError.
void ReactionParseForm(REACTION_T& reaction, const PhaseList& phases, std::string_view form,
                       int nphases, int& ierr, std::string& errmsg, bool strict,
                       int field_length = 80);

// Copies the coefficients of reactions i1 to i2 of the list into the rows 1 to i2 - i1 + 1 of
// S, one column per species of phases p1 to p2 in phase and species order.  ncols only sizes S
// for the caller.
void ReactionCopy(FView<double, 2> S, const ReactionList& reactions, int i1, int i2, int p1, int p2,
                  int ncols);

// Releases what reactions first to last own.
void ReactionDestroy(ReactionList& reactions, int first, int last, int nphases);

// The Form text of a reaction, reactants and products in phase and species order (trailing
// blanks cut): "A + 0.500B = 2C + 12.250D".
std::string ReactionForm(const REACTION_T& reaction, const PhaseList& phases, int nphases);

// One term of a Form for the multiple m > 0 of a species: no number for 1, else the whole
// number (in as many digits as it needs) or the number with 1, 2 or 3 decimals (as few as
// represent it within 1e-10), then the name up to its first blank ("2H2O", "0.25CO3-2").
std::string FormTerm(double m, std::string_view name);

// Reads the first ReactionS element after the reader's position (the ChemSys start tag, t the
// last result of the reader, which is a copy: the caller puts its own file back afterwards).
// The list holds the nequi equilibrium reactions in file order, then the nkin kinetic ones in
// file order.  No ReactionS gives no reaction.  Every content error goes through XML_ERROR and
// stops the run.
void ReactionReadXml(XmlIo& io, ReactionList& reactions, const PhaseList& phases, int nphases,
                     int& nequi, int& nkin, XMLFILE_T r, XmlTag t);

// Writes reactions first to last as a ReactionS element.
void ReactionWriteXml(XmlIo& io, const ReactionList& reactions, const PhaseList& phases, int first,
                      int last, int nphases, XMLFILE_T& h);

}  // namespace porvane::chem
