// Start-up of the text-format chemistry: the definition <root>_chem.dat is read, the node
// records are created and every node gets the concentrations of its chemical type from the
// table of <root>_chem_ini.dat, speciated.  The type of a node is its first chemical unknown
// of the initial conditions, rounded to the nearest integer.
#pragma once

#include <span>
#include <string>

#include "base/channels.hpp"
#include "chemistry/legacy/chem_def.hpp"

namespace porvane::chem::legacy {

// Channels of the start-up: the definition and its echo, the types and their echo.
inline constexpr int chem_dat_unit = 901;
inline constexpr int chem_out_unit = 902;
inline constexpr int chem_ini_unit = 903;
inline constexpr int chem_ini_out_unit = 904;

// unk holds the initial conditions, ndf values per node, the chemical unknowns of a node
// being its last nc (only read).  root is the root name of the problem without trailing
// blanks.
void init_chem_dat(Channels& ch, chem_def& def, chem_nodes_t& nodes, int numnp, int ndf,
                   std::span<const double> unk, const std::string& root);

// Reads the chemical types into def (ntypes, concini), gives every node its type's
// concentrations, speciates it (when there are equilibrium reactions), computes its component
// totals and writes the echo <root>_chem_ini.out.  A type number outside 1..ntypes (on a type
// card or at a node), a type never given, and a node whose type gives a secondary species no
// positive concentration to start the speciation from stop the run with a message in the echo.
void read_chem_ini(Channels& ch, chem_def& def, chem_nodes_t& nodes, int numnp, int ndf,
                   std::span<const double> unk, const std::string& root);

// The chemical type a node's first chemical unknown names: rounded to the nearest integer,
// halves away from zero; 0 when the value is not finite or lies outside 1..ntypes.
int chemical_type(double value, int ntypes);

}  // namespace porvane::chem::legacy
