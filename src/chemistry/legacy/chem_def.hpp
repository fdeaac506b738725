// The text-format chemistry: its definition (phases with their species, equilibrium and
// kinetic reactions, the component matrix, the primary and secondary species and the table
// of chemical types) and the chemical state of every node.
//
// Species are numbered 1..ns_total through the phases in file order, and every list of the
// definition refers to them by that global number; reactions, components and chemical types
// are counted from 1 as well.  Vectors and matrices are therefore counted from 1, matrices
// stored column by column.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "base/farray.hpp"

namespace porvane::chem::legacy {

// Activity models of a phase (name_phase_2).
inline constexpr int model_aqueous = 1;  // Truesdell-Jones activity coefficients
inline constexpr int model_ideal = 2;    // activity = concentration
inline constexpr int model_pure = 3;     // activity 1

// Phase classes of the species for the transport terms (isphase).
inline constexpr int class_liquid = 1;
inline constexpr int class_gas = 2;
inline constexpr int class_solid = 3;

inline constexpr int name_length = 20;  // names of phases and species

// Channels of the start-up: the definition and its echo, the types and their echo.
inline constexpr int chem_dat_unit = 901;
inline constexpr int chem_out_unit = 902;
inline constexpr int chem_ini_unit = 903;
inline constexpr int chem_ini_out_unit = 904;

// Sizes a sound definition stays within, checked when the files are read (so that an absurd
// count is refused before the tables are made).
inline constexpr int max_phases = 100;
inline constexpr int max_species = 1000;  // all phases together
inline constexpr int max_kinetic_reactions = 1000;
inline constexpr int max_types = 100000;  // chemical types of <root>_chem_ini.dat

// Density of the solid that turns the amounts of the solid species (mol per kg of solid) into
// amounts per unit volume of the medium: rho_s (1 - porosity) per m3 of medium.
inline constexpr double solid_density = 2700.0;  // kg/m3

struct species_record {
  double aion_size_parameter = 0;  // ion-size parameter a of the Truesdell-Jones law
  double bion_size_parameter = 0;  // parameter b of the Truesdell-Jones law
  double charge_number = 0;        // charge z
  std::string name_species;        // at most 20 characters
};

struct phase_record {
  std::vector<species_record> species;  // in file order
  int ns_phase = 0;
  int ind_conc = 0;  // global number of the phase's first species
  std::string name_phase;
  int name_phase_2 = 0;  // activity model: 1 aqueous, 2 ideal, 3 pure

  // The global number of the phase's last species.
  int last_species() const { return ind_conc + ns_phase - 1; }
  bool holds(int g) const { return g >= ind_conc && g <= last_species(); }
};

// The definition of the text-format chemistry, read from <root>_chem.dat (the chemical
// types from <root>_chem_ini.dat).
struct chem_def {
  int nrequi = 0;         // equilibrium reactions, reactions 1..nrequi
  int nrkin = 0;          // kinetic reactions, reactions nrequi+1..nrequi+nrkin
  FArray<double, 2> stoi;            // (nrequi+nrkin, ns_total) stoichiometric coefficients
  FArray<int, 1> irtype;     // (nrequi+nrkin) reaction type (decides one extra line of the file)
  FArray<double, 1> ak;      // (nrequi) equilibrium constants K (not their logarithms)
  int nsecond = 1;        // extent of ind_second: ns_total - nc, at least 1
  FArray<double, 2> akinetics;       // (nrkin, 10) kinetic coefficients
  std::vector<phase_record> phases;  // in file order
  FArray<int, 1> ind_prim;   // (nc) primary species of every component
  FArray<int, 1> ind_second; // (nsecond) secondary species fixed by equilibrium reaction k
  int nphases = 0;
  int ns_total = 0;
  int nc = 0;             // components, ns_total - nrequi
  FArray<int, 1> isphase;    // (ns_total) phase class: 1 liquid, 2 gas, 3 solid
  FArray<double, 2> comp_phases;     // (nc, ns_total) component matrix U
  int ntypes = 0;         // chemical types of <root>_chem_ini.dat
  FArray<double, 2> concini;         // (ntypes, ns_total) concentrations of every type

  // The phase whose activity model is the aqueous one (the liquid phase of the ionic
  // strength); nullptr when there is none.
  const phase_record* liquid_phase() const;
  // The name of species g (1..ns_total).
  const std::string& species_name(int g) const;
};

// The chemical state of one node.
struct chem_node_record {
  FArray<double, 1> conc;      // (ns_total) concentration of every species
  FArray<double, 1> ctot;      // (nc) component totals, U times conc
  FArray<double, 2> dsec;              // (nrequi, nc) d conc(ind_second(k)) / d conc(ind_prim(j))
  FArray<double, 1> acti;      // (ns_total) activities
  FArray<double, 1> gamma;     // (ns_total) activity coefficients
  FArray<double, 1> conc_old;  // conc at the start of the time step
  FArray<double, 1> ctot_old;  // ctot at the start of the time step
  FArray<double, 1> rkin;      // (nrkin) rates of the kinetic reactions
};

// The records of the nodes, counted by node number 1..numnp.
using chem_nodes_t = FArray<chem_node_record, 1>;

// numnp node records, every array sized from the definition and set to zero.
chem_nodes_t alloc_chem_nodes(const chem_def& def, int numnp);

// ctot(j) = sum over i of comp_phases(j, i) * conc(i).
void component_totals(const chem_def& def, chem_node_record& node);

}  // namespace porvane::chem::legacy
