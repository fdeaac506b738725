// Phase models: the closed family of kinds a phase obeys (an aqueous solution with ideal or
// Truesdell-Jones activities, a gas, a mineral or ubiquitous mineral, a cation exchanger), their
// reading from the PhaseModel element of a phase, their properties and their writer.
//
// A kind that extends another (AQUEOUS_DH_T extends AQUEOUS_T, MINERAL_UBIQ_T extends
// MINERAL_T) holds its base's fields and takes its base's branch of every operation that has
// none of its own.  Operations dispatch with std::visit over Branches of the four root kinds:
// a derived kind reaches the branch of its base through the conversion to the base reference,
// and a branch written for the derived kind itself is the better match and wins.  (A generic
// branch, "const auto&", would win over the base branch too: write one branch per root kind.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "chemistry/system/chemical_entities.hpp"
#include "chemistry/system/xml_file.hpp"

namespace porvane::chem {

struct AQUEOUS_T {
  std::int32_t Water = 0;  // the water species in the phase's species list, 0 when none
  double Dens = 1000.0;    // density of the solution, kg/m3
};
struct AQUEOUS_DH_T : AQUEOUS_T {};
struct GAS_T {
  double PresRef = 1.0;  // reference pressure, bar
};
struct MINERAL_T {
  double MolVol = 1.0;  // molar volume, m3/mol
};
struct MINERAL_UBIQ_T : MINERAL_T {};
struct EXCHANGE_T {};

using MODEL_T = std::variant<AQUEOUS_T, AQUEOUS_DH_T, GAS_T, MINERAL_T, MINERAL_UBIQ_T, EXCHANGE_T>;

// The branches of an operation on a model, one callable per kind it treats.
template <class... F>
struct Branches : F... {
  using F::operator()...;
};
template <class... F>
Branches(F...) -> Branches<F...>;

// The kind keyword of a model as the Type attribute writes it ("Aqueous", "Aqueous_DH", "Gas",
// "Mineral", "Mineral_ubiq", "Exchange").
std::string_view model_keyword(const MODEL_T& model);

// Reads the model of one phase from its first PhaseModel element (the kind from Type, else from
// the phase name: aqueous, gas, exchange, any other name a mineral); a phase without one gets
// the model its name gives, with the defaults.  The reader is a copy standing on the Phase start
// tag; it is used up.  An unknown Type stops the run through XML_ERROR.
void PhaseModelReadXml(XmlIo& io, std::optional<MODEL_T>& model, const SpeciesList& species,
                       std::string_view phase_name, XMLFILE_T reader, XmlTag t);

// Whether the phase adds a constraint equation to the speciation under the method "fromprim",
// "fromcomaqu" or "fromcomaqukin" (any case).  Throws ChemInputError for any other method.
bool PhaseModelHasConstr(const MODEL_T& model, std::string_view method);
// The factor that turns an amount of the phase in moles into its volume fraction: 0.018/Dens
// (water), 1 (exchanger), MolVol (mineral), R*T*PresRef/Pres (gas at pressure Pres in bar and
// temperature Temp in degrees Celsius).
double PhaseModelUnitFactor(const MODEL_T& model, double Pres, double Temp);
// Whether the phase occupies volume (every kind but the exchanger).
bool PhaseModelHasVolume(const MODEL_T& model);
// The unit of the phase's concentrations, 20 characters blank-padded: "(mol/kg_water)",
// "(eq/eq_phase)", "(mol/mol_phase)", "(bar)".
std::string PhaseModelUnit(const MODEL_T& model);
// Whether the model is of the mineral branch (MINERAL_T, MINERAL_UBIQ_T): the kinds that have
// a molar volume.
bool is_mineral(const MODEL_T& model);
// Sets the molar volume of a mineral model; other kinds are left as they are.
void PhaseModelSetMineral(MODEL_T& model, double MolVol);

// Writes the PhaseModel element of the model, then the species 1 to n of the phase.
void PhaseModelWriteXml(XmlIo& io, const MODEL_T& model, const SpeciesList& species, int n,
                        XMLFILE_T& h);

}  // namespace porvane::chem
