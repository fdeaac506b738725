// Start-up of the text-format chemistry: the definition <root>_chem.dat is read, the node
// records are created and every node gets the concentrations of its chemical type from the
// table of <root>_chem_ini.dat, speciated.  The type of a node is its first chemical unknown
// of the initial conditions, rounded to the nearest integer.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/channels.hpp"
#include "chemistry/legacy/chem_def.hpp"

namespace porvane::chem::legacy {

// Owner names of the channels of the echo files <root>_chem.out and <root>_chem_ini.out.
inline constexpr std::string_view chemistry_echo_owner = "chemistry echo";
inline constexpr std::string_view initial_chemistry_echo_owner = "initial chemistry echo";

// unk holds the initial conditions, ndf values per node, the chemical unknowns of a node
// being its last nc (only read).  root is the root name of the problem without trailing
// blanks.
void init_chem_dat(Channels& ch, chem_def& def, chem_nodes_t& nodes, int numnp, int ndf,
                   std::span<const double> unk, const std::string& root);

// Reads the chemical types into def (ntypes, concini), gives every node its type's
// concentrations, speciates it (when there are equilibrium reactions), computes its component
// totals and writes the echo <root>_chem_ini.out.  A count of types outside 1..max_types, a
// type number outside 1..ntypes (on a type card or at a node), a type given twice (so one is
// never given), a concentration that is negative or not finite, and a node whose type gives a
// secondary species no positive concentration to start the speciation from stop the run with a
// message in the echo.  The values of a type card ended early by a slash are 0.
void read_chem_ini(Channels& ch, chem_def& def, chem_nodes_t& nodes, int numnp, int ndf,
                   std::span<const double> unk, const std::string& root);

}  // namespace porvane::chem::legacy
