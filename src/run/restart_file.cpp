// The restart file.
#include "run/restart_file.hpp"

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/fatal.hpp"
#include "base/fortran_format.hpp"

namespace porvane::run {

namespace {

constexpr std::string_view record_format = "(I8,100(1X,E))";
constexpr int values_per_line = 100;

// Reads the records of the file one by one and checks them against the counts of the problem.
class RestartReader {
 public:
  RestartReader(Channels& ch, const RunData& rd, fio::InputFile& in)
      : ch_(ch), rd_(rd), in_(in) {}

  // One record: its leading number must be `number`, then `values.size()` values, 100 to a
  // line, further lines beginning directly with the values.
  void record(const char* section, long long number, std::span<double> values) {
    std::size_t done = 0;
    bool first = true;
    do {
      if (!in_.next_record(line_))
        refuse(section, "the file ends before this record", in_.record_number() + 1);
      words(line_);
      std::size_t w = 0;
      if (first) {
        long long lead = 0;
        if (words_.empty() || !fio::parse_int(words_[0], lead))
          refuse(section, "the record does not begin with a number", in_.record_number());
        if (lead != number)
          refuse(section,
                 "the record begins with " + std::to_string(lead) + " where " +
                     std::to_string(number) + " is expected",
                 in_.record_number());
        w = 1;
      }
      const std::size_t want =
          std::min<std::size_t>(values_per_line, values.size() - done);
      if (words_.size() - w != want)
        refuse(section,
               "the record holds " + std::to_string(words_.size() - w) + " values where " +
                   std::to_string(want) + " are expected",
               in_.record_number());
      for (std::size_t i = 0; i < want; ++i, ++w)
        if (!fio::parse_real(words_[w], values[done + i]))
          refuse(section, "the value " + std::string(words_[w]) + " cannot be read",
                 in_.record_number());
      done += want;
      first = false;
    } while (done < values.size());
  }

  // Nothing but blank records may follow the last record.
  void at_end() {
    while (in_.next_record(line_)) {
      words(line_);
      if (!words_.empty())
        refuse("end", "the file holds more records than the problem has values",
               in_.record_number());
    }
  }

  [[noreturn]] void refuse(const char* section, const std::string& why, int record) {
    const int out = rd_.units.genout_unit;
    ch_.write_list(out, {" Error reading the restart file " + in_.name() + ", record " +
                         std::to_string(record) + " (" + section + "):"});
    ch_.write_list(out, {" " + why + ";"});
    ch_.write_list(out, {" the restart file does not match the problem, stop"});
    ch_.flush_all();
    stop_run();
  }

 private:
  void words(std::string_view s) {
    words_.clear();
    std::size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
      const std::size_t b = i;
      while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
      if (i > b) words_.push_back(s.substr(b, i - b));
    }
  }

  Channels& ch_;
  const RunData& rd_;
  fio::InputFile& in_;
  std::string line_;
  std::vector<std::string_view> words_;
};

}  // namespace

std::string restart_file_name(const RunData& rd) {
  const std::string& root = rd.files.rootname;
  switch (rd.info.isaveopt) {
    case 1:
      return root + "_save.dat";
    case 2:
      return root + "_" + fio::edit_e(rd.ts.timei / rd.ts.facttime, 15, 6) + "_save.dat";
    default:
      return {};
  }
}

void write_restart(Channels& ch, const RunData& rd, const WorkArrays& wa) {
  const std::string name = restart_file_name(rd);
  if (name.empty()) return;
  const std::string temporary = name + ".tmp";
  const int unit = rd.units.restart_unit;
  const Dimensions& d = rd.dims;
  const StoragePositions& s = rd.seq;

  ch.open_output(unit, temporary, OpenStatus::unknown, "restart file");
  ch.write(unit, "(' **Time step#',I15,' Time: ',E15.6,G,1X,G)",
           {rd.ts.nstep, rd.ts.timei / rd.ts.facttime, rd.ts.dtime_conv, rd.ts.facttime});

  const auto unk2 = view<2>(wa.unk2, d.numnu, 3);
  for (idx_t e = 1; e <= d.numnu; ++e) {
    const double v[3] = {unk2(e, 1), unk2(e, 2), unk2(e, 3)};
    ch.write(unit, record_format, {e, std::span<const double>(v)});
  }
  const auto strwk = view<3>(wa.strwk, d.nstress, d.mnval, d.nelstr);
  const auto hvar = view<3>(wa.hvar, d.nhv, d.mnval, d.nelstr);
  for (int k = 1; k <= d.nelstr; ++k)
    for (int j = 1; j <= d.mnval; ++j) {
      const std::span<const double> sv(&strwk(1, j, k), static_cast<std::size_t>(d.nstress));
      const std::span<const double> hv =
          d.nhv > 0 ? std::span<const double>(&hvar(1, j, k), static_cast<std::size_t>(d.nhv))
                    : std::span<const double>();
      ch.write(unit, record_format, {k, sv, hv});
    }
  const auto depve = view<2>(wa.depve, s.ndve, d.numel);
  for (int k = 1; k <= d.numel; ++k)
    ch.write(unit, record_format,
             {k, s.ndve > 0 ? std::span<const double>(&depve(1, k), static_cast<std::size_t>(s.ndve))
                            : std::span<const double>()});
  const auto depvn = view<3>(wa.depvn, s.nvdvn, s.ndvn, d.numnp);
  for (int n = 1; n <= d.numnp; ++n)
    for (int m = 1; m <= s.ndvn; ++m)
      ch.write(unit, record_format,
               {n, std::span<const double>(&depvn(1, m, n), static_cast<std::size_t>(s.nvdvn))});
  ch.close(unit);

  // The complete file takes the place of the former one in one step.
  std::error_code ec;
  std::filesystem::rename(ch.full_path(temporary), ch.full_path(name), ec);
  if (ec) {
    ch.write_list(rd.units.genout_unit,
                  {" Error: the restart file " + name + " cannot be written: " + ec.message()});
    ch.write_list(rd.units.genout_unit, {" (the state is kept in " + temporary + "), stop"});
    ch.flush_all();
    stop_run();
  }
}

double read_restart(Channels& ch, RunData& rd, WorkArrays& wa) {
  const std::string name = rd.files.rootname + "_save.dat";
  const int unit = rd.units.restart_unit;
  const int out = rd.units.genout_unit;
  const Dimensions& d = rd.dims;
  const StoragePositions& s = rd.seq;
  if (!ch.open_input(unit, name)) {
    ch.write_list(out, {" Error: the restart file " + name + " cannot be opened, stop"});
    ch.flush_all();
    stop_run();
  }
  fio::InputFile& in = ch.input(unit);
  RestartReader reader(ch, rd, in);

  int nstep = 0;
  double saved_time = 0, dtime_conv = 0, factor = 0;
  try {
    fio::read_fixed(in, "(14X,I14,7X,E15.6,G,1X,G)", {&nstep, &saved_time, &dtime_conv, &factor});
  } catch (const fio::ReadError& e) {
    reader.refuse("header", e.what(), in.record_number());
  }

  std::vector<double> buffer(static_cast<std::size_t>(std::max(3, d.nstress + d.nhv)));
  const auto unk2 = wa.unk2_view(rd);
  for (idx_t e = 1; e <= d.numnu; ++e) {
    reader.record("nodal unknowns", e, std::span<double>(buffer.data(), 3));
    for (int c = 1; c <= 3; ++c) unk2(e, c) = buffer[static_cast<std::size_t>(c - 1)];
  }
  const auto strwk = view<3>(wa.strwk, d.nstress, d.mnval, d.nelstr);
  const auto hvar = view<3>(wa.hvar, d.nhv, d.mnval, d.nelstr);
  for (int k = 1; k <= d.nelstr; ++k)
    for (int j = 1; j <= d.mnval; ++j) {
      reader.record("stresses and history variables", k,
                    std::span<double>(buffer.data(), static_cast<std::size_t>(d.nstress + d.nhv)));
      for (int i = 1; i <= d.nstress; ++i) strwk(i, j, k) = buffer[static_cast<std::size_t>(i - 1)];
      for (int i = 1; i <= d.nhv; ++i)
        hvar(i, j, k) = buffer[static_cast<std::size_t>(d.nstress + i - 1)];
    }
  const auto depve = view<2>(wa.depve, s.ndve, d.numel);
  for (int k = 1; k <= d.numel; ++k)
    reader.record("element variables", k,
                  s.ndve > 0 ? std::span<double>(&depve(1, k), static_cast<std::size_t>(s.ndve))
                             : std::span<double>());
  const auto depvn = view<3>(wa.depvn, s.nvdvn, s.ndvn, d.numnp);
  for (int n = 1; n <= d.numnp; ++n)
    for (int m = 1; m <= s.ndvn; ++m)
      reader.record("nodal dependent variables", n,
                    std::span<double>(&depvn(1, m, n), static_cast<std::size_t>(s.nvdvn)));
  reader.at_end();
  ch.close(unit);

  rd.ts.nstep = nstep;
  rd.ts.dtime_conv = dtime_conv;
  return saved_time;
}

}  // namespace porvane::run
