// The reading of <root>_ChemSys.xml into the chemical system, and its release.
#include "chemistry/system/chemsys.hpp"

#include <string>

#include "base/fatal.hpp"
#include "chemistry/system/chem_reading.hpp"
#include "chemistry/system/phreeqc_database.hpp"

namespace porvane::chem {

namespace {

constexpr std::string_view database_label = "Database file:";
constexpr std::size_t phreeqc_record_length = 160;

// Puts the main reader back on the ChemSys start tag after a sub-reader read ahead.
void back_to_chemsys(XmlIo& io, XMLFILE_T& h) {
  XML_REPOSITION(io, h);
  if (XML_FAILED(h) || h.at_eof) chem_stop(io, h, "Error: XML reading failed in ChemSys");
}

// Steps of the reading on the first ChemSys element, the reader standing on its start tag.
void read_system(XmlIo& io, CHEMSYS_T& sys, std::string_view file_name, XMLFILE_T& h,
                 XmlTag& t) {
  std::string value;
  sys.Name = XML_FINDATTRIB(t.attribs, "Name", value) > 0 ? value : "Chemical system";
  std::string phreeqc;
  if (XML_FINDATTRIB(t.attribs, "phreeqcfile", value) > 0) phreeqc = rtrim(value);
  if (t.end_tag) chem_stop(io, h, "Error: Chemical system must have at least one phase and one component");

  PhaseReadXml(io, sys.phases, sys.nliq, sys.ngas, sys.nimm, h, t);
  back_to_chemsys(io, h);
  const int nphases = sys.phases.size();
  if (is_blank(phreeqc)) {
    ReactionReadXml(io, sys.reactions, sys.phases, nphases, sys.nequi, sys.nkin, h, t);
    back_to_chemsys(io, h);
  } else {
    ChemSysOpenDb(io, h, sys, phreeqc);
  }
  const int nreac = sys.reactions.size();
  {
    XMLFILE_T r = h;  // the component reader reads on the handle it is given
    XmlTag tc = t;
    CompReadXml(io, sys.comps, sys.phases, sys.reactions, nphases, nreac, sys.nequi, sys.nliq,
                sys.ngas, sys.nimm, sys.nhet, sys.nholc, sys.nhoi, r, tc);
    back_to_chemsys(io, h);
  }
  const int ncomp = ChemSysNumComAll(sys);
  const int nc = ChemSysNumCom(sys);
  ChemSysReadNumerics(io, sys.numerics, sys.phases, sys.comps, nphases, ncomp, nc,
                      sys.nhoi + sys.nequi, h, t);
  back_to_chemsys(io, h);
  ChemSysReadOutput(io, sys.output, sys.phases, nphases, sys.reactions, nreac, sys.comps, ncomp,
                    file_name, h, t);
  back_to_chemsys(io, h);
  while (XML_OK(h) && !is_end_of(t, "ChemSys")) XML_GET(io, h, t, chem_scan_slots);

  // The phases with a constraint equation.  A liquid phase has none: the water of a solution
  // is fixed by the balance of its component, and a constraint on it as well would leave the
  // liquid volume fraction as an unknown on which no equation depends.
  sys.constr.clear();
  for (int p = sys.nliq + 1; p <= nphases; ++p)
    if (PhaseModelHasConstr(sys.phases(p), sys.numerics.Speciation)) sys.constr.append() = p;

  sys.work.clear();
  for (const PHASE_T& p : sys.phases) sys.work.append() = WorkSetup(p.species.size(), nreac, ncomp, nc);
  sys.rate_scratch = RateScratchSetup(sys.phases, nphases);
  sys.numerics.niter = 0;
}

}  // namespace

int ChemSysNumIter(CHEMSYS_T& sys) {
  const int n = sys.numerics.niter;
  sys.numerics.niter = 0;
  return n;
}

void ChemSysSetSpeciation(CHEMSYS_T& sys, std::string_view method) {
  sys.numerics.Speciation = rtrim(method.substr(0, chem_name_length));
}

void ChemSysOpenDb(XmlIo& io, const XMLFILE_T& h, CHEMSYS_T& sys, std::string_view phreeqc_file) {
  const std::string output_name(rtrim(phreeqc_file));
  std::string database;
  {
    const int u = open_chem_input(io, output_name);
    fio::InputFile& in = io.ch.input(u);
    std::string line;
    bool found = false;
    while (!found && in.next_record(line)) {
      line = line.substr(0, phreeqc_record_length);
      const std::size_t at = line.find(database_label);
      if (at == std::string::npos) continue;
      found = true;
      // The name follows the label and one blank, and ends with its ".dat".
      const std::size_t start = std::min(line.size(), at + database_label.size() + 1);
      const std::size_t dat = line.find(".dat", start);
      if (dat == std::string::npos) {
        io.ch.close(u);
        chem_stop(io, h, "Error: the Database file: line of " + output_name + " names no .dat file");
      }
      database = line.substr(start, dat + 4 - start);
    }
    io.ch.close(u);
    if (!found) chem_stop(io, h, "Error: no Database file: line in " + output_name);
  }
  const std::string db(rtrim(database));
  const int nphases = sys.phases.size();
  int u = open_chem_input(io, db);
  PHASEREADPHREEQC(io.ch, sys.phases, nphases, sys.nliq, sys.ngas, u, io.report_unit());
  io.ch.close(u);
  u = open_chem_input(io, db);
  int count = 0;
  ReactionReadPhreeqc(io.ch, sys.reactions, sys.phases, nphases, sys.nliq, sys.ngas, count, u,
                      io.report_unit());
  io.ch.close(u);
  sys.nequi = count;
  sys.nkin = 0;
}

void ChemSysReadXml(XmlIo& io, CHEMSYS_T& sys, std::string_view file_name, int report_channel) {
  XMLFILE_T h;
  XML_OPEN(io, h, file_name, true);
  XML_OPTIONS(io, h, {.report_channel = report_channel, .report_errors = true});
  if (h.file_name.empty()) h.file_name = rtrim(file_name.substr(0, xml_file_name_length));
  XmlTag t;
  if (!seek_block(io, h, t, "ChemSys")) chem_stop(io, h, "Error: No chemical system found");
  read_system(io, sys, file_name, h, t);
  // What follows the system, a later ChemSys among it, is passed over.
  while (XML_OK(h)) XML_GET(io, h, t, chem_scan_slots);
  XML_CLOSE(io, h);
}

void ChemSysDestroy(Channels& ch, CHEMSYS_T& sys) {
  sys.numerics.Primaries.clear();
  sys.numerics.secondaries.clear();
  ChemSysCloseOutput(ch, sys.output);
  sys.constr.clear();
  CompDestroy(sys.comps, 1, sys.comps.size());
  sys.comps.clear();
  ReactionDestroy(sys.reactions, 1, sys.reactions.size(), sys.phases.size());
  sys.reactions.clear();
  PhaseDestroy(sys.phases, 1, sys.phases.size());
  sys.phases.clear();
  sys = CHEMSYS_T{};  // the work records and the name go with the rest
}

}  // namespace porvane::chem
