// The root name, the names of the problem's files, their channels, the title and the banner.
#include <stdexcept>

#include "base/clock.hpp"
#include "input/card_io.hpp"
#include "input/general_data_input.hpp"

namespace porvane::input {

namespace {

// Longest input file name that cut keeps; the _ChemSys.xml name and the output names built in
// open_files are not cut.
constexpr std::size_t name_length = 60;  // longest name of an input file

// Keeps the first name_length characters, so a 65-character name keeps its first 60 and a shorter
// name passes unchanged.
std::string cut(std::string s) {
  if (s.size() > name_length) s.resize(name_length);
  return s;
}

// The prefix up to (not including) the first blank followed by another blank.
std::string prefix_part(std::string_view prefix) {
  // With no double blank the whole prefix is kept; the kept part is then passed through
  // trim_right.
  std::size_t end = prefix.find("  ");
  return trim_right(prefix.substr(0, end == std::string_view::npos ? prefix.size() : end));
}

// Callers pass every name that was tried, so the message lists both the .dat and .inp candidates.
[[noreturn]] void missing_file(const std::string& what) {
  throw std::runtime_error("file " + what + " does not exist");
}

}  // namespace

// Reads only the first 40 characters and drops every double quote, so a record holding "case1"
// gives case1.
std::string root_name_from_record(std::string_view record) {
  std::string name;
  for (char c : record.substr(0, std::min<std::size_t>(40, record.size())))
    if (c != '"') name += c;
  return trim_right(name);
}

// Needs rd.files.title and rd.files.rootname set first; fit sizes the title and root to 40
// characters and the date to 10.
void write_banner(Channels& ch, int unit, const RunData& rd, const std::string& date) {
  ch.write(unit,
           "(//1X,78('*')/' * PROBLEM: ',A40,5X,' DATE:',A10/' * FILES ROOT: ',A40/"
           "1X,78('*')//)",
           {fit(rd.files.title, 40), fit(date, 10), fit(rd.files.rootname, 40)});
}

void open_files(Channels& ch, RunData& rd, std::string_view prefix) {
  ChannelNumbers& u = rd.units;
  ProblemFiles& f = rd.files;
  // Starts from the default channel numbers, because the opens below set a unit to 0 when its
  // optional file is absent.
  u = ChannelNumbers{};
  const std::string pre = prefix_part(prefix);

  // Root file: root.inp when it exists, else root.dat.
  std::string root_file = pre + "root.inp";
  if (!ch.exists(root_file)) root_file = pre + "root.dat";
  if (!ch.open_input(u.root_unit, root_file)) missing_file("root.inp or root.dat");
  std::string record;
  // Only the first 40 characters of the root record form the root name.
  fio::read_fixed(ch.input(u.root_unit), "(A40)", {&record});
  ch.close(u.root_unit);
  // The prefix goes into the root name, so every name derived from r below carries it too.
  f.rootname = pre + root_name_from_record(record);

  const std::string& r = f.rootname;
  // The .dat name wins when it exists; otherwise the .inp name is used, and the open below fails
  // with both names in the message.
  const std::string gen_dat = cut(r + "_gen.dat"), gen_inp = cut(r + "_gen.inp");
  const std::string gri_dat = cut(r + "_gri.dat"), gri_inp = cut(r + "_gri.inp");
  const std::string atm_dat = cut(r + "_atm.dat"), atm_inp = cut(r + "_atm.inp");
  f.bcf_file = cut(r + "_bcf.dat");
  f.save_file = cut(r + "_save.dat");

  // A restart file continues the run.
  f.irestart = ch.exists(f.save_file) ? 1 : 0;

  f.gen_file = ch.exists(gen_dat) ? gen_dat : gen_inp;
  f.grid_file = ch.exists(gri_dat) ? gri_dat : gri_inp;
  f.atm_file = ch.exists(atm_dat) ? atm_dat : atm_inp;

  if (!ch.open_input(u.gen_unit, f.gen_file)) missing_file(gen_dat + " or " + gen_inp);
  if (!ch.open_input(u.grid_unit, f.grid_file)) missing_file(gri_dat + " or " + gri_inp);
  // The boundary table file is optional; unit 0 marks it absent.
  if (!ch.open_input(u.bcf_unit, f.bcf_file)) u.bcf_unit = 0;

  // Chemistry input: <root>_chem.dat wins over <root>_ChemSys.xml.
  f.ichemfile = u.chem_unit;
  // ichemfile keeps the chem.dat channel when that file opens; otherwise it is 902 when the XML
  // file exists, else 0.
  if (!ch.open_input(u.chem_unit, cut(r + "_chem.dat")))
    f.ichemfile = ch.exists(r + "_ChemSys.xml") ? 902 : 0;

  ch.open_output(u.genout_unit, r + "_gen.out", OpenStatus::unknown, echo_listing_owner);
  ch.open_output(u.mesh_unit, r + "msh.dat", OpenStatus::unknown, mesh_export_owner);
  ch.open_output(u.flaviares_unit, r + ".flavia.res", OpenStatus::unknown, flavia_results_owner);
  ch.open_output(u.outout_unit, r + "_out.out", OpenStatus::unknown, results_listing_owner);

  const std::string date = date_string();
  std::string title;
  // The title is the first record of the general data file and must be read before write_banner,
  // which prints it.
  fio::read_fixed(ch.input(u.gen_unit), "(A40)", {&title});
  f.title = fit(title, 40);

  write_banner(ch, u.genout_unit, rd, date);
  write_banner(ch, u.outout_unit, rd, date);

  // Opened last; unit 0 makes storage_sequence keep the 1 by 1 atmospheric table dimensions.
  if (!ch.open_input(u.atm_unit, f.atm_file)) u.atm_unit = 0;
}

}  // namespace porvane::input
