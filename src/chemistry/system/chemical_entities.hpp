// Species of the chemical system: the record, the index pair that points at a species, the
// reading of the Species elements of one phase, and the two defaults a species name gives (its
// molar mass, reading the name as a chemical formula, and its charge, from the signs in it).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "chemistry/system/chem_list.hpp"
#include "chemistry/system/xml_file.hpp"

namespace porvane::chem {

inline constexpr int chem_name_length = 80;  // names of species, phases and what points at them

// One chemical entity of a phase (an aqueous ion or molecule, a gas, a mineral end-member, an
// exchange species, or a fictitious species such as the electron).
struct SPECIES_T {
  std::string Name;    // also read as formula and charge notation (CaSO4:2H2O, Ca+2, CO2(g))
  double MolMass = 0;  // kg/mol
  double Charge = 0;   // signed charge number
  double IonSize = 0;  // ion-size parameter a of the Truesdell-Jones activity model
  double b_TJ = 0;     // parameter b of the Truesdell-Jones activity model
  bool Fict = false;   // fictitious: zero phase fraction, outside the exchange-site balance
};

using SpeciesList = ChemList<SPECIES_T>;

// A species of the system: its phase in the phase list and its place in that phase's list.
struct SPEC_T {
  std::int32_t iphase = 0;
  std::int32_t ispecies = 0;
};

// The element table: 100 symbols with their molar masses (kg/mol), by increasing mass.
struct ChemElement {
  std::string_view symbol;
  double mass;
};
extern const std::array<ChemElement, 100> element_table;

// The molar mass of the element whose symbol is the given text (case counts), 0 when none is.
double SpeciesMolMass(std::string_view symbol);

// The molar mass (kg/mol) of a species name read as a formula: element symbols with their
// counts, groups in parentheses with a count after them, a ":" multiplier for the rest of the
// name (CaSO4:2H2O), charge signs skipped.  A name that holds no known symbol gives 1.0.
// Throws ChemInputError "Too many parentheses", "Parenthesis error in species",
// "Unbalanced parentheses in species", or for a count that is not a number.
double SpeciesParseFormula(std::string_view text);

// The charge number written in a species name (Ca+2, HCO3-, Fe(OH)2+, Al+++); "e-" has none.
// Throws ChemInputError when the text after a lone sign is not a number.
double SpeciesCharge(std::string_view name);

// Extends a species list by one new record (blank name, zero values) and returns it.
SPECIES_T& SpeciesAppend(SpeciesList& species);

// Reads the Species elements of one Phase element into the list, which it first empties.  The
// reader is a copy standing on the Phase start tag (t its last result); it is used up, and the
// caller puts the file back.  A phase without Species elements gets one species named after
// the phase.  Every content error goes through XML_ERROR and stops the run.
void SpeciesReadXml(XmlIo& io, SpeciesList& species, std::string_view phase_name, XMLFILE_T reader,
                    XmlTag t);

// Writes species first to last as Species elements; aqueous adds the activity parameters.
void SpeciesWriteXml(XmlIo& io, const SpeciesList& species, int first, int last, XMLFILE_T& h,
                     bool aqueous);

}  // namespace porvane::chem
