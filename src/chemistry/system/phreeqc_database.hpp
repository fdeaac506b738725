// A thermodynamic database in the PHREEQC format as the source of a chemical system's species
// data and equilibrium reactions.  Of the database only the blocks SOLUTION_SPECIES, PHASES and
// EXCHANGE_SPECIES are read; every other block is passed over.
//
// The species and phases come from <root>_ChemSys.xml; the database completes them (activity
// parameters, charges of exchange species, fictitious species, molar volumes of minerals) and
// supplies the reactions among them.  How an entry of the database names a species of the
// system:
//   SOLUTION_SPECIES, EXCHANGE_SPECIES  the first word after "=" (CaOH+ of Ca+2 + H2O = CaOH+ + H+)
//   PHASES, a gas (name line CO2(g))    the first word of the reaction line with "(g)", in the
//                                       first gas phase
//   PHASES, other (name line Calcite)   the first word of the reaction line with "(s)"
//                                       (CaCO3(s)), in the immobile phase named Calcite
// The marker is added only when the reaction line does not hold it already.
#pragma once

#include <string>
#include <string_view>

#include "base/channels.hpp"
#include "chemistry/system/phase.hpp"
#include "chemistry/system/reaction.hpp"

namespace porvane::chem {

inline constexpr int phreeqc_line_length = 160;  // longer records of the database are cut

// The logical line of the database read last, and the rest of its record that is delivered
// next: a record a;b gives the line a, then the line " b".
struct PHREEQC_LINE_T {
  std::string text;  // without trailing blanks; "end" at the end of the file
  std::string tail;
  bool has_tail = false;
};

// The next logical line: tabs read as blanks, comments (from "#") and blank lines passed over,
// a record split at its first ";" into the text before it and, delivered by the next call, the
// text after it with one leading blank.  At the end of the file the line is "end".
void PhreeqcReadLine(PHREEQC_LINE_T& line, fio::InputFile& in);

// Whether a line heads a data block or ends the database: in lower case it holds a block
// keyword (solution_master_species, solution_species, phase, exchange_master_species,
// exchange_species, surface_master_species, surface_species, rates) anywhere, or "end" and not
// "-end".
bool PhreeqcIsKeyword(std::string_view line);

// Completes the species of the phases from the database opened for reading on unit, read from
// its start.  Every species of the system that the database does not define is listed on the
// report channel (the listing; "Error reading phreeqc: Species not found: " and its name), and
// then the run stops.  An entry without "=" where a reaction is due stops the run with "Error
// reading phreeqc file: reaction with = is expected".  The messages of a stop go to standard
// error as well.
void PHASEREADPHREEQC(Channels& ch, PhaseList& phases, int nphases, int nliq, int ngas, int unit,
                      int report);

// Builds the equilibrium reactions among the species of the system from the database opened
// for reading on unit, read from its start: the formation reactions of SOLUTION_SPECIES ("CaOH+
// formation"), the dissolution reactions of PHASES ("Calcite dissolution") and the exchange
// reactions of EXCHANGE_SPECIES ("NaX exchange"), in database order.  An entry is kept only
// when every species it names is in the system (water excepted) and it changes at least one.
// log K comes from a log_k option or (not for exchange species) an analytic expression at
// 298.15 K, the last such line of an entry winning; 0 without either.  A stop writes its
// message on the report channel, as PHASEREADPHREEQC does.
void ReactionReadPhreeqc(Channels& ch, ReactionList& reactions, const PhaseList& phases,
                         int nphases, int nliq, int ngas, int& count, int unit, int report);

}  // namespace porvane::chem
