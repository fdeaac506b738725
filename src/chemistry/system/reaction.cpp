/*
 * Builds, parses, copies and prints reactions over the species of the system. ReactionAppend gives
 * a new reaction one coefficient vector per phase, sized to that phase's species.
 * ReactionParseForm fills that shape from a Form text, ReactionCopy flattens it into matrix rows,
 * and ReactionForm turns it back into text through FormTerm. Phase and species indices count from
 * 1 throughout.
 */
#include "chemistry/system/reaction.hpp"

#include <cmath>
#include <string>

#include "base/fortran_format.hpp"
#include "chemistry/system/chem_text.hpp"

namespace porvane::chem {

REACTION_T& ReactionAppend(ReactionList& reactions, const PhaseList& phases, int nphases) {
  REACTION_T& r = reactions.append();
  for (int p = 1; p <= nphases; ++p) r.stoich.append().coef = ChemVector(phases(p).species.size());
  return r;
}

namespace {

// Only the first 40 characters of a term's name are looked up, so two names that agree in them
// count as the same species.
constexpr int name_length = 40;  // characters of a species name that a Form term uses

}  // namespace

void ReactionParseForm(REACTION_T& reaction, const PhaseList& phases, std::string_view form,
                       int nphases, int& ierr, std::string& errmsg, bool strict,
                       int field_length) {
  // If an error return follows, the coefficients of the terms read before it stay set.
  for (STOIP_T& s : reaction.stoich) s.coef.fill(0.0);
  ierr = 0;
  errmsg.clear();
  // The field, blank-padded, its characters counted from 1.
  std::string text(form);
  // A longer form is not cut: L is then its own length.
  if (static_cast<int>(text.size()) < field_length) text.resize(field_length, ' ');
  const int L = static_cast<int>(text.size());
  auto at = [&](int i) { return i >= 1 && i <= L ? text[i - 1] : ' '; };
  // E is the 1-based place of the first "=", or 0 when there is none, in which case no term is a
  // reactant. In "A + B = C" E is 7, so A (j 1) and B (j 5) are reactants.
  const int E = static_cast<int>(text.find('=') == std::string::npos ? 0 : text.find('=') + 1);
  // A field of one character or less leaves every coefficient 0 with ierr 0.
  if (L <= 1) return;

  // Passing over "=" as if it were a blank keeps it from being read as a term; only the first "="
  // decides the sides.
  auto skip = [&](int& i) {
    while (i <= L && (at(i) == ' ' || at(i) == '=')) ++i;
  };
  auto fail = [&](std::string message) {
    ierr = -1;
    errmsg = std::move(message);
  };
  int i = 1;
  while (i <= L) {
    skip(i);
    double factor = 1.0;
    if (at(i) == '-' || at(i) == '+') {
      if (at(i) == '-') factor = -1.0;
      ++i;
      skip(i);
    }
    // The number: digits, signs and points (a point not on the last character).
    int j = i;
    while (j <= L && is_number_char(at(j)) && !(at(j) == '.' && j == L)) ++j;
    double number = 1.0;
    if (j > i) {
      // The number reached past the last character of the field.
      if (j > L) {
        fail("Error: Form is too long. Maximum number of characters is " + fio::edit_i(L, 5));
        return;
      }
      const std::string item = text.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j - i));
      // An unreadable number throws instead of setting ierr.
      if (!first_number(item, number))
        throw ChemInputError("Error: bad number in reaction Form: " + item);
    }
    double coef = factor * number;
    if (j <= E) coef = -coef;  // left of the first "=": a reactant
    i = j;
    skip(i);
    int end = i;
    while (end <= L && at(end) != ' ') ++end;
    const std::string word =
        i <= L ? text.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(end - i)) : "";
    // A trailing sign with no name after it (as in "A +") reaches past the field and fails here
    // with an empty word.
    if (!(is_letter(at(i)) || at(i) == '(')) {
      fail("Error: " + word + " is not a species. Species must start with letter or (");
      return;
    }
    const std::string name = word.substr(0, name_length);
    const SPEC_T s = PhaseFindSpecies(phases, name, 1, nphases);
    // Coefficients add up, so "A + A = B" gives A -2, and "A = A" leaves A at 0.
    if (s.iphase > 0 && s.ispecies > 0) {
      reaction.stoich(s.iphase).coef(s.ispecies) += coef;
    } else if (strict || lowercase(name) != "h2o") {
      fail("Error: Species not found: " + std::string(rtrim(name)));
      return;
    }
    i = end;
    skip(i);
  }
}

// Row i - i1 + 1 takes reaction i. Its columns run over every species of phases p1 to p2 in turn,
// and columns of S past them are not written.
void ReactionCopy(FView<double, 2> S, const ReactionList& reactions, int i1, int i2, int p1, int p2,
                  [[maybe_unused]] int ncols) {
  for (int i = i1; i <= i2; ++i) {
    const int row = i - i1 + 1;
    int col = 0;
    for (int p = p1; p <= p2; ++p) {
      const ChemVector& coef = reactions(i).stoich(p).coef;
      for (int k = 1; k <= coef.size(); ++k) S(row, ++col) = coef(k);
    }
  }
}

// Only the coefficient lists and the rate law are released; the reactions stay in the list with
// their Name and LogK.
void ReactionDestroy(ReactionList& reactions, int first, int last, [[maybe_unused]] int nphases) {
  for (int i = first; i <= last; ++i) {
    REACTION_T& r = reactions(i);
    r.stoich.clear();
    if (r.ratelaw) RateLawDestroy(*r.ratelaw);
    r.ratelaw.reset();
  }
}

std::string FormTerm(double m, std::string_view name) {
  std::string term;
  if (std::abs(m - 1.0) > 1e-10) {
    // Width of the integer part: one digit below 10, two below 100, and so on.
    int o = 1;
    // o counts integer digits: 12 gives 2, and 100 gives 3 because 100 is not below the bound 100.
    for (double bound = 10.0; m >= bound; bound *= 10.0) ++o;
    // Whole numbers are written in exactly o digits: 12 gives "12" and 2 gives "2".
    if (m - std::floor(m) <= 1e-10) {
      term = fio::edit_i(static_cast<long long>(std::floor(m)), o);
    } else {
      const int w = std::fmod(m, 0.1) <= 1e-10 ? 1 : std::fmod(m, 0.01) <= 1e-10 ? 2 : 3;
      // The width o + w + 1 leaves room for the point.
      term = fio::edit_f(m, o + w + 1, w);
    }
  }
  const auto blank = name.find(' ');
  term += name.substr(0, blank);
  return term;
}

std::string ReactionForm(const REACTION_T& reaction, const PhaseList& phases, int nphases) {
  auto side = [&](double sign) {
    std::string s;
    for (int p = 1; p <= nphases; ++p)
      for (int k = 1; k <= phases(p).species.size(); ++k) {
        const double m = sign * reaction.stoich(p).coef(k);
        if (m > 1e-10) s += FormTerm(m, phases(p).species(k).Name) + " + ";
      }
    // Drops the last " + " separator.
    if (!s.empty()) s.resize(s.size() - 3);
    return s;
  };
  // Reactants are the negated negative coefficients. Coefficients within 1e-10 of 0 are left out,
  // and a side with no terms is empty: A -1 and C 2 give "A = 2C".
  std::string form = side(-1.0) + " = " + side(1.0);
  return std::string(rtrim(form));
}

}  // namespace porvane::chem
