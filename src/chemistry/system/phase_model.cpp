/*
 * Maps the PhaseModel element of a phase in the chemical-system XML to a MODEL_T variant and back,
 * and answers questions about a model by kind. PhaseModelReadXml takes the kind from the Type
 * attribute, or else from the phase name, through kind_from_name and model_of_kind; read_fields
 * then fills in the kind's numbers. PhaseModelWriteXml writes the same attributes back out. The
 * remaining functions are std::visit dispatches in which AQUEOUS_DH_T and MINERAL_UBIQ_T fall into
 * their base's branch.
 */
#include "chemistry/system/phase_model.hpp"

#include <string>
#include <vector>

#include "base/fortran_format.hpp"
#include "chemistry/system/chem_reading.hpp"

namespace porvane::chem {

namespace {

// Kilograms per mole of water, so 0.018/Dens is the volume of one mole of water in m3.
constexpr double water_molar_mass = 0.018;  // kg/mol
constexpr double gas_constant = 8.314e-5;   // m3 bar / (K mol)
constexpr double celsius_to_kelvin = 273.15;

// The kind keyword a phase name gives when its model names none.
std::string_view kind_from_name(std::string_view phase_name) {
  if (same_name(phase_name, "aqueous")) return "Aqueous";
  if (same_name(phase_name, "gas")) return "Gas";
  if (same_name(phase_name, "exchange")) return "Exchange";
  return "Mineral";
}

// An unrecognized keyword yields nullopt, which PhaseModelReadXml turns into a stop.
std::optional<MODEL_T> model_of_kind(std::string_view keyword) {
  if (same_name(keyword, "aqueous")) return AQUEOUS_T{};
  if (same_name(keyword, "aqueous_dh")) return AQUEOUS_DH_T{};
  if (same_name(keyword, "gas")) return GAS_T{};
  if (same_name(keyword, "mineral")) return MINERAL_T{};
  if (same_name(keyword, "mineral_ubiq")) return MINERAL_UBIQ_T{};
  if (same_name(keyword, "exchange")) return EXCHANGE_T{};
  return std::nullopt;
}

// The last species of the phase named water (0 when none is).
std::int32_t water_index(const SpeciesList& species, std::string_view water) {
  // Scanning continues after a match, so with duplicate names the highest index wins. A result of
  // 0 means the phase has no water species and therefore no water constraint.
  std::int32_t found = 0;
  for (int i = 1; i <= species.size(); ++i)
    if (same_name(species(i).Name, water)) found = i;
  return found;
}

// The fields of a model from the attributes of its PhaseModel element; absent attributes keep
// the defaults.  Only the aqueous, mineral and gas kinds read anything, and each of them a
// quantity that amounts are divided by: the density (the water's kilograms), the molar volume
// (the mineral's moles per m3 of mineral) and the reference pressure (the gas's partial
// pressures summing to Pres/PresRef), all above 0.
void read_fields(XmlIo& io, const XMLFILE_T& r, const XmlTag& t, const SpeciesList& species,
                 std::string_view phase_name, MODEL_T& model) {
  const std::string phase = " of phase " + std::string(rtrim(phase_name));
  // The branches take non-const references. AQUEOUS_DH_T binds to the AQUEOUS_T& branch and
  // MINERAL_UBIQ_T to the MINERAL_T& branch, so the derived kinds read the same attributes as
  // their bases.
  std::visit(Branches{[&](AQUEOUS_T& m) {
                        // The Water attribute defaults to h2o. A name that is not in the species
                        // list leaves Water at 0.
                        std::string water = "h2o";
                        XML_FINDATTRIB(t.attribs, "Water", water);
                        m.Water = water_index(species, water);
                        m.Dens = attr_amount(io, r, t, "Dens", 1000.0, "density" + phase, true);
                      },
                      [&](MINERAL_T& m) {
                        m.MolVol = attr_amount(io, r, t, "MolVol", 1.0, "molar volume" + phase, true);
                      },
                      [&](GAS_T& m) {
                        m.PresRef = attr_amount(io, r, t, "PresRef", 1.0,
                                                "reference pressure" + phase, true);
                      },
                      [](EXCHANGE_T&) {}},
             model);
}

}  // namespace

std::string_view model_keyword(const MODEL_T& model) {
  return std::visit(Branches{[](const AQUEOUS_T&) { return std::string_view("Aqueous"); },
                             [](const AQUEOUS_DH_T&) { return std::string_view("Aqueous_DH"); },
                             [](const GAS_T&) { return std::string_view("Gas"); },
                             [](const MINERAL_T&) { return std::string_view("Mineral"); },
                             [](const MINERAL_UBIQ_T&) { return std::string_view("Mineral_ubiq"); },
                             [](const EXCHANGE_T&) { return std::string_view("Exchange"); }},
                    model);
}

void PhaseModelReadXml(XmlIo& io, std::optional<MODEL_T>& model, const SpeciesList& species,
                       std::string_view phase_name, XMLFILE_T r, XmlTag t) {
  model.reset();
  // The reader is a by-value copy, so advancing it here does not move the caller's reader. The
  // loop consumes every child up to the Phase end tag, even after a model has been found.
  while (!is_end_of(t, "Phase")) {
    chem_next(io, r, t, "Phase");
    if (!is_tag(t, "PhaseModel") || model) continue;  // only the first PhaseModel counts
    // The kind given by the name is only the default, and a Type attribute overrides it. For
    // example, a phase named gas with Type Mineral becomes a MINERAL_T.
    std::string keyword(kind_from_name(phase_name));
    XML_FINDATTRIB(t.attribs, "Type", keyword);
    model = model_of_kind(keyword);
    if (!model) chem_stop(io, r, "Error: Unknown PhaseModel type");
    read_fields(io, r, t, species, phase_name, *model);
    read_to_end(io, r, t, "PhaseModel");
  }
  // A Phase with no PhaseModel element gets the kind given by its name, with default fields. Only
  // the aqueous default needs Water resolved here, because read_fields did not run.
  if (!model) {
    model = model_of_kind(kind_from_name(phase_name));
    if (auto* aqueous = std::get_if<AQUEOUS_T>(&*model)) aqueous->Water = water_index(species, "h2o");
  }
}

bool PhaseModelHasConstr(const MODEL_T& model, std::string_view method) {
  // Under fromprim no kind adds a phase constraint. The two component methods decide by kind, with
  // AQUEOUS_DH_T and MINERAL_UBIQ_T taking their bases' answers.
  if (same_name(method, "fromprim")) return false;
  if (!same_name(method, "fromcomaqu") && !same_name(method, "fromcomaqukin"))
    throw ChemInputError("Speciation model does not exist in PhaseModelHasConstr");
  // An aqueous phase constrains only when it has a water species, which matches PhaseModelConstr
  // setting Constr to 0 when Water is below 1.
  return std::visit(Branches{[](const AQUEOUS_T& m) { return m.Water != 0; },
                             [](const EXCHANGE_T&) { return true; },
                             [](const MINERAL_T&) { return true; },
                             [](const GAS_T&) { return false; }},
                    model);
}

// With Dens 1000, 0.018/1000 = 1.8e-5 m3 per mole of water. For a gas at 25 C with PresRef 1 and
// Pres 2, 8.314e-5 * 298.15 / 2 ≈ 0.0124 m3/mol.
double PhaseModelUnitFactor(const MODEL_T& model, double Pres, double Temp) {
  // Moles of the phase times the factor give its volume fraction: the molar volume of the
  // phase (of water for a solution, of an ideal gas at the phase's pressure).
  return std::visit(
      Branches{[](const AQUEOUS_T& m) { return water_molar_mass / m.Dens; },
               [](const EXCHANGE_T&) { return 1.0; },
               [](const MINERAL_T& m) { return m.MolVol; },
               [&](const GAS_T& m) { return gas_constant * (celsius_to_kelvin + Temp) * m.PresRef / Pres; }},
      model);
}

// Only the exact EXCHANGE_T alternative reports no volume; the other five alternatives, derived
// kinds included, report volume.
bool PhaseModelHasVolume(const MODEL_T& model) { return !std::holds_alternative<EXCHANGE_T>(model); }

std::string PhaseModelUnit(const MODEL_T& model) {
  std::string unit(std::visit(Branches{[](const AQUEOUS_T&) { return "(mol/kg_water)"; },
                                       [](const EXCHANGE_T&) { return "(eq/eq_phase)"; },
                                       [](const MINERAL_T&) { return "(mol/mol_phase)"; },
                                       [](const GAS_T&) { return "(bar)"; }},
                              model));
  // Pads with blanks to a fixed 20-character column; for example, (bar) gets 15 trailing blanks.
  unit.resize(20, ' ');
  return unit;
}

bool is_mineral(const MODEL_T& model) {
  return std::visit(Branches{[](const MINERAL_T&) { return true; }, [](const AQUEOUS_T&) { return false; },
                             [](const GAS_T&) { return false; }, [](const EXCHANGE_T&) { return false; }},
                    model);
}

void PhaseModelSetMineral(MODEL_T& model, double MolVol) {
  // A MINERAL_UBIQ_T is set as well, through its base branch. The other kinds ignore the value, so
  // the PHREEQC reader can call this for any target phase.
  std::visit(Branches{[&](MINERAL_T& m) { m.MolVol = MolVol; }, [](AQUEOUS_T&) {}, [](GAS_T&) {},
                      [](EXCHANGE_T&) {}},
             model);
}

void PhaseModelWriteXml(XmlIo& io, const MODEL_T& model, const SpeciesList& species, int n,
                        XMLFILE_T& h) {
  // Type is the variant's own keyword, Aqueous_DH and Mineral_ubiq included, while the remaining
  // attributes follow the base kind's branch.
  std::vector<XmlAttrib> a = {{"Type", std::string(model_keyword(model))}};
  std::visit(Branches{[&](const AQUEOUS_T& m) {
                        a.push_back({"Dens", fio::edit_f(m.Dens, 10, 5)});
                        // Water is written by name, and only when a water species was found, since
                        // index 0 names no species.
                        if (m.Water > 0) a.push_back({"Water", species(m.Water).Name});
                      },
                      [](const EXCHANGE_T&) {},
                      [&](const MINERAL_T& m) { a.push_back({"MolVol", fio::edit_e(m.MolVol, 12, 5)}); },
                      [&](const GAS_T& m) { a.push_back({"PresRef", fio::edit_e(m.PresRef, 12, 5)}); }},
             model);
  XML_PUT(io, h, "PhaseModel", a, {}, "elem");
  // Only AQUEOUS_DH_T passes true here; plain aqueous phases and all other kinds write their
  // species the same way.
  SpeciesWriteXml(io, species, 1, n, h, std::holds_alternative<AQUEOUS_DH_T>(model));
}

}  // namespace porvane::chem
