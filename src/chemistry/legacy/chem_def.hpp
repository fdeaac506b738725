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

#include "base/fview.hpp"

namespace porvane::chem::legacy {

// A vector counted from 1, checked in debug and sanitizer builds.
template <class T>
class Array1 {
 public:
  Array1() = default;
  explicit Array1(idx_t n, T value = T{})
      : a_(static_cast<std::size_t>(std::max<idx_t>(n, 0)), value) {}
  T& operator()(idx_t i) { return view()(i); }
  const T& operator()(idx_t i) const { return view()(i); }
  int size() const { return static_cast<int>(a_.size()); }
  FView<T, 1> view() { return {a_.data(), size()}; }
  FView<const T, 1> view() const { return {a_.data(), size()}; }
  std::vector<T>& values() { return a_; }
  const std::vector<T>& values() const { return a_; }
  void fill(T value) { std::fill(a_.begin(), a_.end(), value); }
  bool operator==(const Array1&) const = default;

 private:
  std::vector<T> a_;
};

// A real matrix counted from 1 in both indices, stored column by column.
class Array2 {
 public:
  Array2() = default;
  Array2(idx_t rows, idx_t cols)
      : rows_(std::max<idx_t>(rows, 0)),
        cols_(std::max<idx_t>(cols, 0)),
        a_(static_cast<std::size_t>(rows_ * cols_), 0.0) {}
  double& operator()(idx_t i, idx_t j) { return view()(i, j); }
  double operator()(idx_t i, idx_t j) const { return view()(i, j); }
  idx_t rows() const { return rows_; }
  idx_t cols() const { return cols_; }
  FView<double, 2> view() { return {a_.data(), rows_, cols_}; }
  FView<const double, 2> view() const { return {a_.data(), rows_, cols_}; }
  double* data() { return a_.data(); }
  void fill(double value) { std::fill(a_.begin(), a_.end(), value); }
  bool operator==(const Array2&) const = default;

 private:
  idx_t rows_ = 0;
  idx_t cols_ = 0;
  std::vector<double> a_;
};

// Activity models of a phase (name_phase_2).
inline constexpr int model_aqueous = 1;  // Truesdell-Jones activity coefficients
inline constexpr int model_ideal = 2;    // activity = concentration
inline constexpr int model_pure = 3;     // activity 1

// Phase classes of the species for the transport terms (isphase).
inline constexpr int class_liquid = 1;
inline constexpr int class_gas = 2;
inline constexpr int class_solid = 3;

inline constexpr int name_length = 20;  // names of phases and species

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
  Array2 stoi;            // (nrequi+nrkin, ns_total) stoichiometric coefficients
  Array1<int> irtype;     // (nrequi+nrkin) reaction type (decides one extra line of the file)
  Array1<double> ak;      // (nrequi) equilibrium constants K (not their logarithms)
  int nsecond = 1;        // extent of ind_second: ns_total - nc, at least 1
  Array2 akinetics;       // (nrkin, 10) kinetic coefficients
  std::vector<phase_record> phases;  // in file order
  Array1<int> ind_prim;   // (nc) primary species of every component
  Array1<int> ind_second; // (nsecond) secondary species fixed by equilibrium reaction k
  int nphases = 0;
  int ns_total = 0;
  int nc = 0;             // components, ns_total - nrequi
  Array1<int> isphase;    // (ns_total) phase class: 1 liquid, 2 gas, 3 solid
  Array2 comp_phases;     // (nc, ns_total) component matrix U
  int ntypes = 0;         // chemical types of <root>_chem_ini.dat
  Array2 concini;         // (ntypes, ns_total) concentrations of every type

  // The phase whose activity model is the aqueous one (the liquid phase of the ionic
  // strength); nullptr when there is none.
  const phase_record* liquid_phase() const;
};

// The chemical state of one node.
struct chem_node_record {
  Array1<double> conc;      // (ns_total) concentration of every species
  Array1<double> ctot;      // (nc) component totals, U times conc
  Array2 dsec;              // (nrequi, nc) d conc(ind_second(k)) / d conc(ind_prim(j))
  Array1<double> acti;      // (ns_total) activities
  Array1<double> gamma;     // (ns_total) activity coefficients
  Array1<double> conc_old;  // conc at the start of the time step
  Array1<double> ctot_old;  // ctot at the start of the time step
  Array1<double> rkin;      // (nrkin) rates of the kinetic reactions
};

// The records of the nodes, counted by node number 1..numnp.
using chem_nodes_t = Array1<chem_node_record>;

// numnp node records, every array sized from the definition and set to zero.
chem_nodes_t alloc_chem_nodes(const chem_def& def, int numnp);

// ctot(j) = sum over i of comp_phases(j, i) * conc(i).
void component_totals(const chem_def& def, chem_node_record& node);

}  // namespace porvane::chem::legacy
