/*
 * Reads a PHREEQC-format database line by line to complete species that the chemical system
 * already declares. PhreeqcReadLine yields logical lines and PhreeqcIsKeyword marks block heads.
 * Completion holds the current line and a found flag for every species of every phase. run hands
 * each block head to species_block or phases_block, which consume lines up to the next keyword, so
 * the main loop always stands on a head. At the end, every species never flagged is listed and the
 * run stops.
 */
#include "chemistry/system/phreeqc_database.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/fatal.hpp"
#include "chemistry/system/chem_reading.hpp"
#include "chemistry/system/chem_text.hpp"
#include "chemistry/system/phase_model.hpp"
#include "chemistry/system/phreeqc_internal.hpp"

namespace porvane::chem {

namespace phreeqc {

void stop(Channels& ch, int report, std::string_view message) { fatal_stop(ch, report, {message}); }

std::string first_word(std::string_view text) {
  text = ltrim(text);
  // When no blank follows the word, find returns npos and the whole remaining text is returned.
  return std::string(text.substr(0, text.find(' ')));
}

std::string word_after_equal(std::string_view line) {
  const auto eq = line.find('=');
  // A line without '=' gives an empty word.
  return eq == std::string_view::npos ? std::string() : first_word(line.substr(eq + 1));
}

double read_number(fio::InputFile& in, std::string_view text) {
  double v = 0;
  // Only the first number of the text is taken; callers skip past it themselves to read a second
  // one.
  if (!first_number(text, v)) in.fail("a number is expected in \"" + std::string(rtrim(ltrim(text))) + "\"");
  return v;
}

}  // namespace phreeqc

using namespace phreeqc;

void PhreeqcReadLine(PHREEQC_LINE_T& line, fio::InputFile& in) {
  for (;;) {
    std::string rec;
    // A pending tail from a split record is served before any new record is read. It was already
    // cut to length, detabbed and stripped of its comment together with its record.
    if (line.has_tail) {
      rec = std::move(line.tail);
      line.has_tail = false;
    } else {
      // End of file yields the text end, which PhreeqcIsKeyword recognizes, so every block loop
      // stops there.
      if (!in.next_record(rec)) {
        line.text = "end";
        return;
      }
      if (rec.size() > static_cast<std::size_t>(phreeqc_line_length)) rec.resize(phreeqc_line_length);
      std::replace(rec.begin(), rec.end(), '\t', ' ');
      // A comment runs to the end of the record, so a ';' after a '#' never splits the line.
      if (const auto hash = rec.find('#'); hash != std::string::npos) rec.resize(hash);
    }
    // The text after the first ";" is a line of its own, read next as an indented line.
    if (const auto semi = rec.find(';'); semi != std::string::npos) {
      // Appended to the blank: GCC 12 reports a false overlap for a literal + std::string.
      line.tail.assign(1, ' ').append(rec, semi + 1);
      // The tail keeps any further ';', so a;b;c comes out as a, then " b", then " c". The leading
      // blank makes each piece count as an indented option line for starts_blank.
      line.has_tail = true;
      rec.resize(semi);
    }
    // A blank piece, such as the text before a leading ';', is skipped, and the loop moves on to
    // the tail or the next record.
    if (!is_blank(rec)) {
      line.text = std::string(rtrim(rec));
      return;
    }
  }
}

bool PhreeqcIsKeyword(std::string_view line) {
  static constexpr std::string_view keywords[] = {
      "solution_master_species", "solution_species", "phase", "exchange_master_species",
      "exchange_species", "surface_master_species", "surface_species", "rates"};
  const std::string low = lowercase(line);
  for (const std::string_view k : keywords)
    if (low.find(k) != std::string::npos) return true;
  // These are substring tests: phase also matches PHASES. Any line containing end counts as a
  // keyword unless it contains -end, which stays an option of an entry.
  return low.find("end") != std::string::npos && low.find("-end") == std::string::npos;
}

namespace {

// Option lines of an entry are indented. Lines are only right-trimmed, so a leading blank in the
// record survives.
bool starts_blank(std::string_view line) { return line.empty() || line.front() == ' '; }

// The text after the first blank at or after the start of the option word found at pos.
std::string_view after_option(std::string_view line, std::size_t pos) {
  // The result starts with that blank; for example, after_option("-gamma 5.0 0.165", 0) is " 5.0
  // 0.165".
  const auto blank = line.find(' ', pos);
  return blank == std::string_view::npos ? std::string_view() : line.substr(blank);
}

// The reading of one database: the line, the database and the found flags of the species.
struct Completion {
  Channels& ch;
  int report;
  fio::InputFile& in;
  PhaseList& phases;
  int nphases, nliq, ngas;
  PHREEQC_LINE_T line;
  // found[p-1][j-1] is set when the database defines species j of phase p. It is sized in run
  // before any line is read.
  std::vector<std::vector<bool>> found;

  void next() { PhreeqcReadLine(line, in); }
  const std::string& text() const { return line.text; }
  bool keyword() const { return PhreeqcIsKeyword(line.text); }
  void require_equal() {
    if (!holds(text(), "=")) phreeqc::stop(ch, report, no_equal_sign);
  }
  void flag(SPEC_T s) { found[static_cast<std::size_t>(s.iphase - 1)][static_cast<std::size_t>(s.ispecies - 1)] = true; }

  // SOLUTION_SPECIES (exchange false) and EXCHANGE_SPECIES (exchange true); the line after
  // the block head is current.
  void species_block(bool exchange) {
    while (!keyword()) {
      require_equal();
      // The name is cut to chem_name_length before it is looked up among phases 1 to nphases.
      const std::string name = word_after_equal(text()).substr(0, chem_name_length);
      const SPEC_T s = PhaseFindSpecies(phases, name, 1, nphases);
      SPECIES_T* sp = s.iphase > 0 ? &phases(s.iphase).species(s.ispecies) : nullptr;
      if (sp) {
        flag(s);
        if (exchange) {
          // The charge of an exchange species is that of the cation written first.
          const std::string cation = first_word(text());
          try {
            sp->Charge = SpeciesCharge(cation);
          } catch (const ChemInputError& e) {
            phreeqc::stop(ch, report, e.what());
          }
          if (lowercase(cation) == "x-") sp->Fict = true;
        } else {
          // These defaults apply until a later -g option overrides them. b_TJ is 0.1 for a neutral
          // species and otherwise 0.15276 z^2, for example 0.61104 for z = 2.
          sp->IonSize = 1.0 / 0.3283;
          sp->b_TJ = std::abs(sp->Charge) < 1e-5 ? 0.1 : 0.15276 * sp->Charge * sp->Charge;
          if (lowercase(name) == "e-") sp->Fict = true;
        }
      }
      next();
      // Option lines run until the next keyword or the next line with '=', which begins the next
      // entry. Lines that belong to species not in the system are read past.
      while (!keyword() && !holds(text(), "=")) {
        if (sp && !exchange) {
          if (const auto g = text().find("-g"); g != std::string::npos) {
            std::string_view rest = after_option(text(), g);
            sp->IonSize = read_number(in, rest);
            rest = ltrim(rest);
            // Skips the first number: for " 5.0 0.165", rest becomes " 0.165", which is read as
            // b_TJ.
            rest = rest.substr(std::min(rest.size(), rest.find(' ')));
            sp->b_TJ = read_number(in, rest);
          }
        }
        next();
      }
    }
  }

  void phases_block() {
    while (!keyword()) {
      // The name line of an entry, and the phase whose species it defines.
      const std::string name_line = text();
      int target = 0;
      // A name line holding (g) goes to the first gas phase, nliq+1, when there is one. Any other
      // name is looked up among phases nliq+ngas+1 to nphases, and a result of 0 means the entry
      // is read but not used.
      if (holds(name_line, "(g)") && ngas > 0)
        target = nliq + 1;
      else
        target = PhaseFind(phases, name_line, nliq + ngas + 1, nphases);
      next();
      require_equal();
      SPEC_T s{};
      if (target > 0) {
        // Only the gas case yields a target at or below nliq+ngas, so a phase found by name always
        // gets the (s) marker.
        const bool gas = target <= nliq + ngas;
        const std::string_view marker = gas ? "(g)" : "(s)";
        std::string formula = first_word(text());
        // The marker test looks at the whole reaction line. For example, CaCO3 = CO3-2 + Ca+2
        // gives CaCO3(s), which is looked up only in the target phase.
        if (!holds(text(), marker)) formula += marker;
        s = PhaseFindSpecies(phases, formula, target, target);
        if (s.iphase > 0) flag(s);
      }
      next();
      while (!keyword() && starts_blank(text())) {
        const std::string low = lowercase(text());
        if (s.iphase > 0)
          if (const auto vm = low.find("-vm"); vm != std::string::npos) {
            std::string_view rest = ltrim(after_option(text(), vm));
            const double v = read_number(in, rest);
            const std::string_view unit_text = rest.substr(std::min(rest.size(), rest.find(' ')));
            // cm3/mol and dm3/mol are tested before m3/mol because both contain it, and a missing
            // or unknown unit counts as cm3/mol. For example, -Vm 36.9 cm3/mol stores 3.69e-5
            // m3/mol.
            const double factor = holds(unit_text, "cm3/mol")   ? 1e-6
                                  : holds(unit_text, "dm3/mol") ? 1e-3
                                  : holds(unit_text, "m3/mol")  ? 1.0
                                                                : 1e-6;
            // A mineral's molar volume divides its moles, as in the chemical-system file.
            MODEL_T& model = *phases(target).model;
            // Only mineral targets are checked by amount_refusal; a non-empty message stops the
            // run at the current record of the database.
            if (is_mineral(model)) {
              const std::string refusal =
                  amount_refusal(v * factor, "molar volume of phase " + std::string(rtrim(phases(target).Name)),
                                 rtrim(text().substr(vm)), true);
              if (!refusal.empty()) chem_stop_at(ch, report, refusal, in.record_number(), in.name());
            }
            // For a target that is not a mineral this call changes nothing, so the value is read
            // and then dropped.
            PhaseModelSetMineral(model, v * factor);
          }
        next();
      }
    }
  }

  void run() {
    for (int p = 1; p <= nphases; ++p)
      found.emplace_back(static_cast<std::size_t>(phases(p).species.size()), false);
    next();
    for (;;) {
      const std::string head = lowercase(text());
      // Block loops return standing on the next keyword, so the head is taken without reading
      // another line. An end line, whether from the file or from its end, leaves the loop.
      if (holds(head, "end")) break;
      const bool solution = holds(head, "solution_species");
      const bool phase = !solution && holds(head, "phases");
      const bool exchange = !solution && !phase && holds(head, "exchange_species");
      next();
      if (solution || exchange)
        species_block(exchange);
      else if (phase)
        phases_block();
      else
        while (!keyword()) next();
    }
    std::vector<std::string> missing;
    for (int p = 1; p <= nphases; ++p)
      for (int j = 1; j <= phases(p).species.size(); ++j)
        if (!found[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(j - 1)])
          missing.push_back("Error reading phreeqc: Species not found: " + phases(p).species(j).Name);
    // All missing species are collected first, so a single stop reports every one of them.
    if (!missing.empty()) fatal_stop(ch, report, missing);
  }
};

}  // namespace

void PHASEREADPHREEQC(Channels& ch, PhaseList& phases, int nphases, int nliq, int ngas, int unit,
                      int report) {
  // The line and found start empty; run sizes found and reads the first line.
  Completion c{ch, report, ch.input(unit), phases, nphases, nliq, ngas, {}, {}};
  c.run();
}

}  // namespace porvane::chem
