#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include "chemistry/system/chem_text.hpp"
#include "chemistry/system/phreeqc_database.hpp"
#include "chemistry/system/phreeqc_internal.hpp"

namespace porvane::chem {

namespace {

using namespace phreeqc;

constexpr double kelvin_25 = 298.15;
constexpr double log10_kelvin_25 = 2.474434813681758;
constexpr double kelvin_25_squared = 88893.42249999999;

// The position of the last whole word of the line that is one of the given option words (as
// written: the options are not folded to lower case); npos when none is.
std::size_t last_option(std::string_view line, std::initializer_list<std::string_view> words) {
  std::size_t found = std::string_view::npos;
  std::size_t pos = 0;
  while ((pos = line.find_first_not_of(' ', pos)) != std::string_view::npos) {
    const std::size_t end = std::min(line.size(), line.find(' ', pos));
    const std::string_view word = line.substr(pos, end - pos);
    for (const std::string_view w : words)
      if (word == w) found = pos;
    pos = end;
  }
  return found;
}

// The place of the log K option of a line: the last place, as written, where "-l", "logk" or
// "log_k" stands (so -log_k, -logK, -log and log_k alike), passing over the words that begin
// with "-ll" (-llnl_gamma gives no log K); npos when there is none.
std::size_t log_k_position(std::string_view line) {
  std::size_t found = std::string_view::npos;
  for (const std::string_view w : {"-l", "logk", "log_k"})
    for (std::size_t p = line.find(w); p != std::string_view::npos; p = line.find(w, p + 1)) {
      const std::size_t blank = line.find_last_of(' ', p);
      const std::size_t word = blank == std::string_view::npos ? 0 : blank + 1;
      if (line.substr(word).starts_with("-ll")) continue;
      if (found == std::string_view::npos || p > found) found = p;
    }
  return found;
}

// The text after the option word at pos, leading blanks removed.
std::string after_word(std::string_view line, std::size_t pos) {
  const std::size_t blank = line.find(' ', pos);
  return blank == std::string_view::npos ? std::string() : std::string(ltrim(line.substr(blank)));
}

struct Building {
  fio::InputFile& in;
  Channels& ch;
  int report;
  ReactionList& reactions;
  const PhaseList& phases;
  int nphases, nliq, ngas;
  int& count;
  PHREEQC_LINE_T line;
  ReactionList scratch;

  void next() { PhreeqcReadLine(line, in); }
  const std::string& text() const { return line.text; }
  bool keyword() const { return PhreeqcIsKeyword(line.text); }

  // Parses a reaction line into the scratch reaction; whether it names only species of the
  // system (water aside) and changes one of them.
  bool parse(std::string_view form) {
    REACTION_T& r = scratch(1);
    int ierr = 0;
    std::string errmsg;
    try {
      ReactionParseForm(r, phases, form, nphases, ierr, errmsg, false, phreeqc_line_length);
    } catch (const ChemInputError&) {
      return false;  // not a Form: the entry is not one of the system's
    }
    if (ierr != 0) return false;
    for (const STOIP_T& s : r.stoich)
      for (int k = 1; k <= s.coef.size(); ++k)
        if (std::abs(s.coef(k)) > 1e-10) return true;
    return false;
  }

  REACTION_T& retain(std::string name) {
    ++count;
    REACTION_T& r = ReactionAppend(reactions, phases, nphases);
    r.stoich = scratch(1).stoich;
    if (static_cast<int>(name.size()) > chem_name_length) name.resize(chem_name_length);
    r.Name = std::move(name);
    return r;
  }

  // The log K and analytic-expression options of an entry; the last matching line wins.
  void options(REACTION_T& r, bool analytic) {
    std::string text = this->text();
    if (const auto p = log_k_position(text); p != std::string::npos) {
      text = after_word(text, p);
      r.LogK = read_number(in, text);
    }
    if (!analytic) return;
    const auto a = last_option(text, {"-a", "analytic", "-analytic", "analytical_expression",
                                      "-analytical_expression", "a_e", "-a_e", "ae", "-ae"});
    if (a == std::string::npos) return;
    std::string rest = after_word(text, a);
    double A[6] = {0, 0, 0, 0, 0, 0};
    for (int n = 0; n < 6 && !is_blank(rest); ++n) {
      A[n] = read_number(in, rest);
      const auto blank = rest.find(' ');
      rest = blank == std::string::npos ? std::string() : std::string(ltrim(std::string_view(rest).substr(blank)));
    }
    const double T = kelvin_25;
    r.LogK = A[1] * T + A[0] + A[2] / T + A[3] * log10_kelvin_25 + (A[4] / T) / T +
             A[5] * kelvin_25_squared;
  }

  // SOLUTION_SPECIES and EXCHANGE_SPECIES: every line with "=" is an entry.
  void species_block(bool exchange) {
    next();
    while (!keyword()) {
      if (!holds(text(), "=")) phreeqc::stop(ch, report, no_equal_sign);
      REACTION_T* r = nullptr;
      if (parse(text()))
        r = &retain(word_after_equal(text()) + (exchange ? " exchange" : " formation"));
      next();
      while (!keyword() && !holds(text(), "=")) {
        if (r) options(*r, !exchange);
        next();
      }
    }
  }

  // PHASES: a name line, its reaction line, option lines that begin with a blank.
  void phases_block() {
    next();
    while (!keyword()) {
      const std::string name_line = text();
      next();
      std::string reaction(ltrim(text()));
      if (!holds(reaction, "=")) phreeqc::stop(ch, report, no_equal_sign);
      const bool gas = holds(name_line, "(g)");
      const std::string marker = gas ? "(g)" : "(s)";
      if (!holds(reaction, marker)) {
        reaction.insert(std::min(reaction.size(), reaction.find(' ')), marker);
        if (static_cast<int>(reaction.size()) > phreeqc_line_length) reaction.resize(phreeqc_line_length);
      }
      const bool target = gas || PhaseFind(phases, name_line, nliq + ngas + 1, nphases) > 0;
      REACTION_T* r = nullptr;
      if (parse(reaction) && target)
        r = &retain(name_line.substr(0, name_line.find(' ')) + " dissolution");
      next();
      while (!keyword() && !text().empty() && text().front() == ' ') {
        if (r) options(*r, true);
        next();
      }
    }
  }

  void run() {
    reactions.clear();
    count = 0;
    ReactionAppend(scratch, phases, nphases);
    next();
    for (;;) {
      const std::string head = lowercase(text());
      if (holds(head, "end")) break;
      if (holds(head, "solution_species"))
        species_block(false);
      else if (holds(head, "phases"))
        phases_block();
      else if (holds(head, "exchange_species"))
        species_block(true);
      else
        do next();
        while (!keyword());
    }
  }
};

}  // namespace

void ReactionReadPhreeqc(Channels& ch, ReactionList& reactions, const PhaseList& phases,
                         int nphases, int nliq, int ngas, int& count, int unit, int report) {
  Building b{ch.input(unit), ch, report, reactions, phases, nphases, nliq, ngas, count, {}, {}};
  b.run();
}

}  // namespace porvane::chem
