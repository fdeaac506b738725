// Initial compositions of the local chemistries from the printed output of PHREEQC: the block
// of every local chemistry and the sections of it that give concentrations, volume fractions
// and the temperature.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "base/fortran_format.hpp"
#include "chemistry/system/chem_reading.hpp"
#include "chemistry/system/local_chem.hpp"

namespace porvane::chem {

namespace {

constexpr std::size_t phreeqc_line_length = 160;

bool begins(std::string_view line, std::string_view text) { return line.starts_with(text); }

// The lines of the output file, with the stop at an end of file before "End of Run".
class PhreeqcOutput {
 public:
  PhreeqcOutput(XmlIo& io, fio::InputFile& in, std::string name, int report)
      : io_(io), in_(in), name_(std::move(name)), report_(report) {}

  const std::string& line() const { return line_; }
  // Reads the next line into line().
  void next() {
    if (!in_.next_record(line_))
      fatal_stop(io_.ch, report_, {"Error: end of file before 'End of Run' in " + name_});
    if (line_.size() > phreeqc_line_length) line_.resize(phreeqc_line_length);
  }
  void skip(int n) {
    for (int i = 0; i < n; ++i) next();
  }
  // The next line as a row of a list: false at the blank line that ends the list.  The row is
  // read free-format into the name and the numbers (a row short of values is a read error).
  bool row(std::string& name, std::span<double> numbers) {
    next();
    if (is_blank(line_)) return false;
    in_.unread_record();
    std::vector<fio::Target> targets{&name};
    for (double& v : numbers) targets.emplace_back(&v);
    fio::read_free(in_, targets);
    return true;
  }
  // The number in columns 45 to 56 of the current line.
  double columns_45_56() const {
    const std::string field = line_.size() > 44 ? line_.substr(44, 12) : std::string();
    double v = 0;
    if (!fio::parse_real(std::string(ltrim(rtrim(field))), v))
      in_.fail("no number in columns 45 to 56");
    return v;
  }
  int report() const { return report_; }
  // A volume fraction taken from the current line, refused below 0 as the local-chemistry
  // file refuses one: "Error: the volume fraction of phase Calcite is negative: VolF=-0.0001
  // - at or near line 44 - in file initial.out".
  double volume_fraction(const PHASE_T& phase, double v) const {
    const std::string refusal = amount_refusal(
        v, "volume fraction of phase " + std::string(rtrim(phase.Name)), "VolF=" + message_exact(v));
    if (!refusal.empty()) chem_stop_at(io_.ch, report_, refusal, in_.record_number(), name_);
    return v;
  }

 private:
  XmlIo& io_;
  fio::InputFile& in_;
  std::string name_;
  int report_;
  std::string line_;
};

bool holds_gas_marker(std::string_view name) { return holds(name, "(g)"); }

// The sections of one block, from the line after its header to the next header or end.
void read_block(PhreeqcOutput& out, const CHEMSYS_T& sys, LOCALCHEM_T& cur) {
  const PhaseList& phases = sys.phases;
  const int nphases = phases.size();
  std::string name;
  std::array<double, 5> v{};
  for (;;) {
    const std::string& line = out.line();
    if (begins(line, "Initial solution") || begins(line, "Reaction step") ||
        begins(line, "Beginning of") || begins(line, "End of"))
      return;
    if (holds(line, "--Phase assemblage--")) {
      out.skip(4);
      while (out.row(name, v)) {
        const double moles = v[4];
        if (holds_gas_marker(name)) {
          const SPEC_T s = PhaseFindSpecies(phases, name, nphases);
          if (s.iphase == 0) continue;
          CHEP_T& chep = cur.Chep(s.iphase);
          // Moles of gas into its volume at the phase's pressure and the temperature.
          chep.VolF = out.volume_fraction(
              phases(s.iphase),
              chep.VolF + moles * PhaseModelUnitFactor(phases(s.iphase), chep.Pres, cur.Temp));
        } else {
          const int p = PhaseFind(phases, name, 1, nphases);
          if (p == 0) continue;
          CHEP_T& chep = cur.Chep(p);
          chep.VolF = out.volume_fraction(phases(p),
                                          moles * PhaseModelUnitFactor(phases(p), chep.Pres, cur.Temp));
        }
      }
    } else if (holds(line, "--Exchange composition--")) {
      out.skip(1);
      double moles = 0;
      if (!out.row(name, std::span<double>(&moles, 1))) {
        out.next();
        continue;
      }
      const int p = PhaseFind(phases, name, 1, nphases);
      if (p == 0) {
        out.next();
        continue;
      }
      cur.Chep(p).VolF = out.volume_fraction(phases(p), moles);
      out.skip(4);
      while (out.row(name, std::span<double>(v.data(), 3))) {
        const SPEC_T s = PhaseFindSpecies(phases, ltrim(name), nphases);
        if (s.iphase != 0) cur.Chep(s.iphase).Conc(s.ispecies) = v[2];
      }
    } else if (holds(line, "--Description of solution--")) {
      out.skip(1);
      for (;;) {
        out.next();
        if (is_blank(out.line())) break;
        if (holds(out.line(), "Volume (L)"))
          cur.Chep(1).VolF = out.volume_fraction(phases(1), out.columns_45_56() / 1000.0);
        else if (holds(out.line(), "Temperature"))
          cur.Temp = out.columns_45_56();
      }
    } else if (holds(line, "--Distribution of species--")) {
      out.skip(4);
      while (out.row(name, std::span<double>(v.data(), 1))) {
        const SPEC_T s = PhaseFindSpecies(phases, name, nphases);
        if (s.iphase != 0) cur.Chep(s.iphase).Conc(s.ispecies) = v[0];
      }
    } else if (holds(line, "--Saturation indices--")) {
      out.skip(3);
      while (out.row(name, std::span<double>(v.data(), 1))) {
        const double value = std::pow(10.0, v[0]);
        if (holds_gas_marker(name)) {
          const SPEC_T s = PhaseFindSpecies(phases, name, nphases);
          if (s.iphase != 0) cur.Chep(s.iphase).Conc(s.ispecies) = value;
        } else {
          const int p = PhaseFind(phases, name, 1, nphases);
          if (p != 0) cur.Chep(p).Conc(1) = value;
        }
      }
    }
    out.next();
  }
}

// The exchanger site from the sodium exchange of the block, when the system holds all three.
void exchanger_site(const CHEMSYS_T& sys, LOCALCHEM_T& cur) {
  const int n = sys.phases.size();
  const SPEC_T nax = PhaseFindSpecies(sys.phases, "NaX", n);
  const SPEC_T na = PhaseFindSpecies(sys.phases, "Na+", n);
  const SPEC_T x = PhaseFindSpecies(sys.phases, "X-", n);
  if (nax.iphase == 0 || na.iphase == 0 || x.iphase == 0) return;
  cur.Chep(x.iphase).Conc(x.ispecies) =
      cur.Chep(nax.iphase).Conc(nax.ispecies) / cur.Chep(na.iphase).Conc(na.ispecies);
}

}  // namespace

void LocalChemReadPhreeqc(XmlIo& io, ChemList<CHEM_T>& chemistries, const CHEMSYS_T& sys,
                          int count, std::string_view file_name) {
  const std::string name(rtrim(file_name));
  const int report = io.report_unit();
  const int unit = open_chem_input(io, name);
  std::vector<bool> read(static_cast<std::size_t>(count), false);
  PhreeqcOutput out(io, io.ch.input(unit), name, report);

  out.next();
  while (!holds(out.line(), "End of Run")) {
    const std::string& header = out.line();
    if (!begins(header, "Initial solution") && !begins(header, "Reaction step")) {
      out.next();
      continue;
    }
    int matches = 0, k = 0;
    for (int i = 1; i <= count; ++i)
      if (holds(header, rtrim(chemistries(i).Name))) {
        ++matches;
        k = i;
      }
    out.next();
    if (matches == 0) continue;
    if (matches > 1 || read[static_cast<std::size_t>(k - 1)])
      fatal_stop(io.ch, report,
                 {"Local chemistry name refers to multiple names in Preeqc output file"});
    read[static_cast<std::size_t>(k - 1)] = true;
    LOCALCHEM_T& cur = chemistries(k).Cur;
    read_block(out, sys, cur);
    exchanger_site(sys, cur);
  }
  io.ch.close(unit);

  for (int i = 1; i <= count; ++i)
    if (!read[static_cast<std::size_t>(i - 1)])
      io.ch.write_line(Channels::console, "Warning: " + std::string(rtrim(chemistries(i).Name)) +
                                              " cannot be found in Phreeqc output file " + name);
}

}  // namespace porvane::chem
