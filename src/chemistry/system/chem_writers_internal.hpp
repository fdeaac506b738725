// What the writers of the chemistry results share: the chemistry of a number and the values
// and names of the items of the output lists.
#pragma once

#include <span>
#include <string>

#include "chemistry/system/chemsys.hpp"
#include "chemistry/system/local_chem.hpp"

namespace porvane::chem::writer_detail {

// Chemistry k (from 1) of the span; a number outside it is a fault of the caller
// (std::logic_error).
const CHEM_T& chemistry_at(std::span<const CHEM_T> chemistries, int k);
// The name of a species without its trailing blanks.
std::string species_name(const CHEMSYS_T& sys, const SPEC_T& s);
// The activity of a species as written (ChemPActi) and its concentration.
double species_p_acti(const LOCALCHEM_T& cur, const SPEC_T& s);
double species_conc(const LOCALCHEM_T& cur, const SPEC_T& s);

}  // namespace porvane::chem::writer_detail
