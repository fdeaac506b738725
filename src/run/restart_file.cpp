// The restart file and the chemistry restart file, and the writing of the files of a restart.
#include "run/restart_file.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/fatal.hpp"
#include "base/fortran_format.hpp"
#include "run/lengths_file.hpp"
#include "run/restart_io.hpp"
#include "run/step_file.hpp"

namespace porvane::run {

using namespace restart_io;

std::string restart_file_name(const RunData& rd) {
  const std::string& root = rd.files.rootname;
  switch (rd.info.isaveopt) {
    case 1:
      return root + "_save.dat";
    case 2: {
      // This is the start of the current card, in output units.
      const std::string time = fio::edit_e(rd.ts.timei / rd.ts.facttime, 15, 6);
      const bool alike = rd.files.restart_times.contains(time);
      return root + "_" + time + (alike ? "_card" + std::to_string(rd.ts.cards_read) : "") +
             "_save.dat";
    }
    default:
      return {};
  }
}

void note_restart_written(RunData& rd, double t) {
  // The time is stored as its E15.6 text, so restart_file_name compares printed strings. Two times
  // that differ only beyond 6 digits count as the same boundary.
  rd.files.restart_times.insert(fio::edit_e(t, 15, 6));
}

namespace {

// The restart file under its temporary name; empty when isaveopt asks for none.
std::string write_restart_temporary(Channels& ch, const RunData& rd, const WorkArrays& wa) {
  // An empty name means isaveopt asks for no restart file. The caller then returns before syncing
  // any output or renaming anything.
  const std::string name = restart_file_name(rd);
  if (name.empty()) return {};
  const std::string temporary = name + std::string(temporary_suffix);
  const int unit = rd.units.restart_unit;
  const Dimensions& d = rd.dims;
  const StoragePositions& s = rd.seq;

  // The file is written under the temporary name, so a restart file already at the final name
  // stays whole until put_in_place replaces it.
  ch.open_output(unit, temporary, OpenStatus::unknown, restart_file_owner);
  write_header(ch, rd, unit);

  // Value, rate, and the change of the value over the step that converged last: the change
  // the next step's prediction takes (unk holds the values at the start of that step).
  const auto unk2 = view<2>(wa.unk2, d.numnu, 3);
  const auto unk = view<2>(wa.unk, d.numnu, 3);
  for (idx_t e = 1; e <= d.numnu; ++e) {
    // The third value is the change over the last converged step. For example, unk2 5.2 against
    // unk 5.0 writes 0.2. read_restart loads all three values back into unk2.
    const double v[3] = {unk2(e, 1), unk2(e, 2), unk2(e, 1) - unk(e, 1)};
    // Each record starts with its index. The reader checks that number against the count it
    // expects, so writer and reader loops must keep the same order.
    ch.write(unit, record_format, {e, std::span<const double>(v)});
  }
  const auto stress_new = view<3>(wa.stress_new, d.nstress, d.mnval, d.nelstr);
  const auto hvar = view<3>(wa.hvar, d.nhv, d.mnval, d.nelstr);
  // There is one record per integration point j of each stress element k: the stresses, then the
  // history variables. With nhv 0 the record holds the stresses alone.
  for (int k = 1; k <= d.nelstr; ++k)
    for (int j = 1; j <= d.mnval; ++j) {
      const std::span<const double> sv(&stress_new(1, j, k), static_cast<std::size_t>(d.nstress));
      const std::span<const double> hv =
          d.nhv > 0 ? std::span<const double>(&hvar(1, j, k), static_cast<std::size_t>(d.nhv))
                    : std::span<const double>();
      ch.write(unit, record_format, {k, sv, hv});
    }
  // With ndve 0 each element still gets a record, holding only its index, so the record count
  // stays numel.
  const auto depve = view<2>(wa.depve, s.ndve, d.numel);
  for (int k = 1; k <= d.numel; ++k)
    ch.write(unit, record_format,
             {k, s.ndve > 0 ? std::span<const double>(&depve(1, k), static_cast<std::size_t>(s.ndve))
                            : std::span<const double>()});
  // There are ndvn records per node, each with nvdvn values, in the same node-major order that
  // read_restart reads.
  const auto depvn = view<3>(wa.depvn, s.nvdvn, s.ndvn, d.numnp);
  for (int n = 1; n <= d.numnp; ++n)
    for (int m = 1; m <= s.ndvn; ++m)
      ch.write(unit, record_format,
               {n, std::span<const double>(&depvn(1, m, n), static_cast<std::size_t>(s.nvdvn))});
  finish_temporary(ch, unit);
  return temporary;
}

// The chemistry restart file under its temporary name; empty when there is none to write.
std::string write_chem_temporary(Channels& ch, const RunData& rd, const WorkArrays& wa,
                                 const chemistry::ChemistryService& chem) {
  const std::string name = chem_restart_file_name(rd);
  // A restart_size of 0 or less means the chemistry keeps no state of its own, so no chemistry
  // file is written and the caller's temporary name stays empty.
  const int size = chem.restart_size();
  if (name.empty() || size <= 0) return {};
  const std::string temporary = name + std::string(temporary_suffix);
  const int unit = rd.units.restart_unit;
  const int ndf = rd.dims.ndf, nc = rd.dims.nc;
  ch.open_output(unit, temporary, OpenStatus::unknown, restart_file_owner);
  write_header(ch, rd, unit);
  const auto unk = view<2>(wa.unk, rd.dims.numnu, 3);
  // This buffer is reused for every node: nc primary unknowns first, then the size state values
  // that the chemistry fills.
  std::vector<double> values(static_cast<std::size_t>(nc + size));
  for (int n = 1; n <= rd.dims.numnp; ++n) {
    for (int c = 1; c <= nc; ++c)
      values[static_cast<std::size_t>(c - 1)] = unk(static_cast<idx_t>(n - 1) * ndf + ndf - nc + c, 1);
    chem.restart_state(n, std::span<double>(values).subspan(static_cast<std::size_t>(nc)));
    ch.write(unit, record_format, {n, std::span<const double>(values)});
  }
  finish_temporary(ch, unit);
  return temporary;
}
}  // namespace

std::string chem_restart_file_name(const RunData& rd) { return beside_name(rd, chem_part); }
std::string step_file_name(const RunData& rd) { return beside_name(rd, step_part); }
std::string output_lengths_file_name(const RunData& rd) { return beside_name(rd, outputs_part); }

void write_restart_files(Channels& ch, const RunData& rd, const WorkArrays& wa,
                         const chemistry::ChemistryService* chem, const StepState* step,
                         RestartStage stop_after) {
  // The companions are written before the restart file. A temporary restart file on the disk
  // therefore means the chemistry and step temporaries beside it are already complete.
  const std::string chem_temporary = chem ? write_chem_temporary(ch, rd, wa, *chem) : std::string();
  const std::string step_temporary = step ? write_step_temporary(ch, rd, wa, *step) : std::string();
  const std::string temporary = write_restart_temporary(ch, rd, wa);
  if (temporary.empty()) return;
  // Everything the run wrote up to this state reaches the disk before the restart file that
  // continues from it takes its place; the lengths file then records how far each file goes.
  ch.sync_all();
  const std::string lengths_temporary =
      write_lengths_temporary(ch, rd, temporary, chem_temporary, step_temporary);
  // Tests end the writing after a chosen stage, to leave the files just as a run killed at that
  // moment would.
  if (stop_after == RestartStage::written) return;

  // Each file beside the restart file replaces its former one, which stays under its own name
  // until the new restart file is in place.
  struct Replacing {
    // This refers to the local temporary names above, which outlive the array.
    const std::string& temporary;
    std::string name;
  };
  const Replacing beside[] = {{chem_temporary, chem_restart_file_name(rd)},
                              {step_temporary, step_file_name(rd)},
                              {lengths_temporary, output_lengths_file_name(rd)}};
  for (const Replacing& b : beside) {
    if (b.temporary.empty()) continue;
    // The former companion is renamed to .previous, not deleted. Until the new restart file takes
    // its place, the restart file still in place keeps a matching companion on the disk.
    if (ch.exists(b.name)) put_in_place(ch, rd, b.name, b.name + std::string(previous_suffix));
    put_in_place(ch, rd, b.temporary, b.name);
  }
  if (stop_after == RestartStage::companions_in_place) return;
  // The restart file is renamed only after its companions are in place, so whenever it is present
  // the files of its own step are beside it.
  put_in_place(ch, rd, temporary, restart_file_name(rd));
  if (stop_after == RestartStage::restart_in_place) return;
  // The former companions are removed only once the new restart file is in place. The error_code
  // overload keeps a failed removal from throwing, and the result is ignored.
  for (const Replacing& b : beside) {
    std::error_code ec;
    if (!b.temporary.empty())
      std::filesystem::remove(ch.full_path(b.name + std::string(previous_suffix)), ec);
  }
}
void read_chem_restart(Channels& ch, const RunData& rd, WorkArrays& wa,
                       chemistry::ChemistryService& chem, double saved, const std::string& checked) {
  const int size = chem.restart_size();
  // A chemistry without restart state reads nothing, matching write_chem_temporary, which writes
  // no file in that case.
  if (size <= 0) return;
  const std::string name = rd.files.rootname + std::string(chem_part) + std::string(save_suffix);
  const int unit = rd.units.restart_unit;
  companion_in_place(ch, rd, chem_part, "chemistry restart file", "the chemistry", saved, checked);
  fio::InputFile& in = open_restart(ch, rd, "chemistry restart file", name);
  RestartReader reader(ch, rd, in);
  read_header(reader, in);
  const int ndf = rd.dims.ndf, nc = rd.dims.nc;
  const auto unk = wa.unk_view(rd);
  std::vector<double> values(static_cast<std::size_t>(nc + size));
  for (int n = 1; n <= rd.dims.numnp; ++n) {
    reader.record("node chemistries", n, values);
    // Every value is checked, the primaries and the chemistry state alike, before any of them is
    // stored.
    for (double v : values)
      if (!std::isfinite(v))
        reader.impossible("node chemistries", "the value " + shown(v) + " of the chemistry of node " +
                                                  std::to_string(n) + " is not a finite number");
    for (int c = 1; c <= nc; ++c)
      unk(static_cast<idx_t>(n - 1) * ndf + ndf - nc + c, 1) = values[static_cast<std::size_t>(c - 1)];
    chem.restore_state(n, std::span<const double>(values).subspan(static_cast<std::size_t>(nc)));
  }
  reader.at_end();
  ch.close(unit);
}
RestartHeader read_restart(Channels& ch, RunData& rd, WorkArrays& wa) {
  const std::string name = rd.files.rootname + "_save.dat";
  const int unit = rd.units.restart_unit;
  const Dimensions& d = rd.dims;
  const StoragePositions& s = rd.seq;
  fio::InputFile& in = open_restart(ch, rd, "restart file", name);
  RestartReader reader(ch, rd, in);
  const RestartHeader h = read_header(reader, in);

  // The buffer holds the 3 values of an unknown record and also the nstress + nhv values of a
  // stress record. For example, nstress 4 and nhv 0 gives 4, and nstress 0 with nhv 0 gives 3.
  std::vector<double> buffer(static_cast<std::size_t>(std::max(3, d.nstress + d.nhv)));
  const auto unk2 = wa.unk2_view(rd);
  for (idx_t e = 1; e <= d.numnu; ++e) {
    // All three columns, including the change over the last step, go into unk2. The continued run
    // predicts its first step from them.
    reader.record("nodal unknowns", e, std::span<double>(buffer.data(), 3));
    for (int c = 1; c <= 3; ++c) {
      const double v = buffer[static_cast<std::size_t>(c - 1)];
      if (!std::isfinite(v))
        reader.impossible("nodal unknowns", "the value " + shown(v) + " of unknown " +
                                                std::to_string(e) + " is not a finite number");
      unk2(e, c) = v;
    }
  }
  const auto stress_new = view<3>(wa.stress_new, d.nstress, d.mnval, d.nelstr);
  const auto hvar = view<3>(wa.hvar, d.nhv, d.mnval, d.nelstr);
  for (int k = 1; k <= d.nelstr; ++k)
    for (int j = 1; j <= d.mnval; ++j) {
      reader.record("stresses and history variables", k,
                    std::span<double>(buffer.data(), static_cast<std::size_t>(d.nstress + d.nhv)));
      for (int i = 1; i <= d.nstress; ++i) stress_new(i, j, k) = buffer[static_cast<std::size_t>(i - 1)];
      for (int i = 1; i <= d.nhv; ++i)
        hvar(i, j, k) = buffer[static_cast<std::size_t>(d.nstress + i - 1)];
    }
  const auto depve = view<2>(wa.depve, s.ndve, d.numel);
  // Saturations (at the element's nodes, of the element, their mean) lie in 0 to 1; the
  // porosity below 1, and above 0 where a fluid flows through the pores.
  const int last_saturation = s.iordsl > 0 ? std::min(s.iordpor - 1, s.ndve) : 0;
  // The porosity may be 0 only when neither the liquid nor the gas flows.
  const bool fluid = rd.opts.ioptpl == 1 || rd.opts.ioptpg == 1 || rd.opts.ioptpg == 2;
  const char* elements = "element variables";
  for (int k = 1; k <= d.numel; ++k) {
    reader.record(elements, k,
                  s.ndve > 0 ? std::span<double>(&depve(1, k), static_cast<std::size_t>(s.ndve))
                             : std::span<double>());
    for (int i = std::max(s.iordsl, 1); i <= last_saturation; ++i)
      if (!(depve(i, k) >= 0.0 && depve(i, k) <= 1.0))
        reader.impossible(elements, "the saturation " + shown(depve(i, k)) + " of element " +
                                        std::to_string(k) + " is outside 0 to 1");
    if (s.iordpor >= 1 && s.iordpor <= s.ndve) {
      const double phi = depve(s.iordpor, k);
      if (!(phi < 1.0 && (fluid ? phi > 0.0 : phi >= 0.0)))
        reader.impossible(elements, "the porosity " + shown(phi) + " of element " +
                                        std::to_string(k) + " is outside 0 to 1" +
                                        (fluid ? " (0 excluded where a fluid flows)" : ""));
    }
  }
  const auto depvn = view<3>(wa.depvn, s.nvdvn, s.ndvn, d.numnp);
  for (int n = 1; n <= d.numnp; ++n)
    for (int m = 1; m <= s.ndvn; ++m)
      reader.record("nodal dependent variables", n,
                    std::span<double>(&depvn(1, m, n), static_cast<std::size_t>(s.nvdvn)));
  reader.at_end();
  ch.close(unit);

  // Only the step number and the last step size are set here. The saved time is left to the caller
  // through the returned header.
  rd.ts.nstep = h.nstep;
  rd.ts.dtime_conv = h.dtime_conv;
  return h;
}

void check_last_step_size(Channels& ch, const RunData& rd, const RestartHeader& h,
                          double earliest_start, double latest_end) {
  // saved_time is in output units, and multiplying by the factor gives seconds, the unit of
  // earliest_start and latest_end.
  const double t = h.saved_time * h.factor;  // seconds
  // A card that starts before the end of the card before takes the time back: the intervals
  // run then reach past the restart time.
  const bool past = latest_end > t;
  // The time is written with 6 digits: its value within 5e-6 of it.
  const double longest = std::max(t, latest_end) - earliest_start + 5e-6 * std::fabs(t) +
                         1e-9 * std::fabs(earliest_start);
  if (h.dtime_conv <= longest) return;
  refuse_record(ch, rd, rd.files.rootname + std::string(save_suffix), 1, "header",
                "the last step size (dtime_conv) " + shown(h.dtime_conv) +
                    " s is longer than the time from the earliest start of the time intervals (" +
                    shown(earliest_start) + " s) to " +
                    (past ? "the latest end of those run before it (" + shown(latest_end)
                          : "the saved time (" + shown(t)) +
                    " s) (or the time cards run before the saved time are not all in " +
                    rd.files.gen_file + ")",
                impossible_value);
}

RestartHeader read_restart_header(Channels& ch, const RunData& rd) {
  const std::string name = rd.files.rootname + "_save.dat";
  const int unit = rd.units.restart_unit;
  // An unopenable file throws here instead of stopping the run, leaving the handling to the
  // caller.
  if (!ch.open_input(unit, name)) throw std::runtime_error("file " + name + " cannot be opened");
  const RestartHeader h = read_header(ch.input(unit));
  ch.close(unit);
  return h;
}

double in_restart_units(double seconds, double factor) {
  double t = 0;
  // The value goes through the E15.6 text and back, so the result equals a restart file's
  // saved_time exactly. For example, 3600.0000001 s with factor 3600 reads back as 1.0.
  fio::parse_real(fio::edit_e(seconds / factor, 15, 6), t);
  return t;
}

}  // namespace porvane::run
