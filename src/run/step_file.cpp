// The step file.
#include "run/step_file.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "base/fortran_format.hpp"
#include "input/general_data_input.hpp"
#include "run/restart_io.hpp"

namespace porvane::run {

using namespace restart_io;

namespace {

// Record 1 of the step file: the time loop's values, the gravity in use, then the boundary
// of the time intervals (the time of the state in seconds and the number of the time card
// read there), the records of the general data read before that card (their length and
// CRC-32) and the time intervals of the cards before it (the length and CRC-32 of their text).
// Step files written by earlier versions end the record after the gravity, after the card's
// number, or after the general data read.
constexpr std::size_t step_loop_values = 13, boundary_values = 2, records_values = 2,
                      intervals_values = 2;
std::size_t untimed_loop_values(const RunData& rd) {
  return step_loop_values + static_cast<std::size_t>(rd.dims.ndim);
}
std::vector<double> loop_values(const RunData& rd, const WorkArrays& wa, const StepState& step) {
  std::vector<double> v = {step.dtnext,
                           step.dt_factor,
                           step.err_tolerance,
                           step.tlastwr,
                           step.dsig_max,
                           static_cast<double>(step.iel_dsig_max),
                           static_cast<double>(step.divhist[0]),
                           static_cast<double>(step.divhist[1])};
  v.insert(v.end(), step.corrprev.begin(), step.corrprev.end());
  v.insert(v.end(), wa.grav.begin(), wa.grav.begin() + rd.dims.ndim);
  v.push_back(rd.ts.timei);
  v.push_back(static_cast<double>(rd.ts.cards_read));
  v.push_back(static_cast<double>(rd.ts.read_before_card.bytes));
  v.push_back(static_cast<double>(rd.ts.read_before_card.crc));
  v.push_back(static_cast<double>(rd.ts.intervals_before_card.bytes));
  v.push_back(static_cast<double>(rd.ts.intervals_before_card.crc));
  return v;
}
// The boundary that the values v of record 1 hold, checked (loop_values_fault); none from an
// earlier version.
std::optional<IntervalBoundary> loop_boundary(std::span<const double> v, const RunData& rd) {
  const std::size_t at = untimed_loop_values(rd);
  if (v.size() < at + boundary_values) return std::nullopt;
  IntervalBoundary b{v[at], static_cast<int>(v[at + 1]), std::nullopt, std::nullopt};
  const auto sum = [&](std::size_t i) {
    return FileSum{static_cast<std::uintmax_t>(v[i]), static_cast<std::uint32_t>(v[i + 1])};
  };
  if (v.size() >= at + boundary_values + records_values) b.read_before = sum(at + 2);
  if (v.size() >= at + boundary_values + records_values + intervals_values)
    b.intervals_before = sum(at + 4);
  return b;
}
// The values of record 1, checked (loop_values_fault), into the state and the gravity in use.
void loop_values_into(std::span<const double> v, const RunData& rd, WorkArrays& wa,
                      StepState& step) {
  step.dtnext = v[0];
  step.dt_factor = v[1];
  step.err_tolerance = v[2];
  step.tlastwr = v[3];
  step.dsig_max = v[4];
  step.iel_dsig_max = static_cast<int>(v[5]);
  step.divhist = {static_cast<int>(v[6]), static_cast<int>(v[7])};
  std::copy(v.begin() + 8, v.begin() + step_loop_values, step.corrprev.begin());
  std::copy(v.begin() + step_loop_values, v.begin() + static_cast<long>(untimed_loop_values(rd)),
            wa.grav.begin());
  step.boundary = loop_boundary(v, rd);
}

// What is wrong with the values v of record 1 of a step file whose first record is h: the
// first value that no run writes in its field; empty when none is.
std::string loop_values_fault(std::span<const double> v, const RunData& rd,
                              const RestartHeader& h) {
  const auto value = [&](std::size_t i, const std::string& field) {
    return field + " " + shown_exactly(v[i]) + " of record 1";
  };
  if (!(std::isfinite(v[0]) && v[0] > 0.0))
    return value(0, "the proposed step size (dtnext)") + " is not a finite number above 0";
  // Unbounded after a step whose error estimate was 0.
  if (!(v[1] > 0.0)) return value(1, "the growth factor of the step size") + " is not above 0";
  if (!(std::isfinite(v[2]) && v[2] >= 0.0))
    return value(2, "the tolerance of the error estimation") +
           " is not a finite number of 0 or more";
  if (!std::isfinite(v[3]))
    return value(3, "the time of the last results write") + " is not a finite number";
  if (!(std::isfinite(v[4]) && v[4] >= 0.0))
    return value(4, "the largest stress change") + " is not a finite number of 0 or more";
  if (!whole_number_in(v[5], 0, rd.dims.numel))
    return value(5, "the element of the largest stress change") +
           " is not a whole number from 0 to numel (" + std::to_string(rd.dims.numel) + ")";
  for (std::size_t i : {6, 7})
    if (!whole_number_in(v[i], 0, rd.dims.ndf))
      return value(i, "the number of diverging fields of a pass") +
             " is not a whole number from 0 to ndf (" + std::to_string(rd.dims.ndf) + ")";
  for (std::size_t i = 8; i < step_loop_values; ++i)
    if (!std::isfinite(v[i]))
      return value(i, "the reference correction of the divergence test") +
             " is not a finite number";
  for (std::size_t i = step_loop_values; i < untimed_loop_values(rd); ++i)
    if (!std::isfinite(v[i])) return value(i, "the gravity in use") + " is not a finite number";
  const std::size_t at = untimed_loop_values(rd);
  if (v.size() < at + boundary_values) return {};
  if (!(std::isfinite(v[at]) && in_restart_units(v[at], h.factor) == h.saved_time))
    return value(at, "the time of the state (s)") + " is not the time of the first record," +
           fio::edit_e(h.saved_time, 15, 6) + " in output units of" +
           fio::edit_e(h.factor, 15, 6) + " s";
  if (!whole_number_in(v[at + 1], 1, std::numeric_limits<int>::max()))
    return value(at + 1, "the number of the time card read at the restart time") +
           " is not a whole number from 1 to " + std::to_string(std::numeric_limits<int>::max());
  // Lengths that a double holds exactly, and CRC-32s.
  const auto sum_fault = [&](std::size_t i, const std::string& what) -> std::string {
    if (!whole_number_in(v[i], 0, 0x1p53))
      return value(i, "the length of " + what) + " is not a whole number from 0 to 2^53";
    if (!whole_number_in(v[i + 1], 0, 0xffffffffp0))
      return value(i + 1, "the CRC-32 of " + what) + " is not a whole number from 0 to 2^32-1";
    return {};
  };
  if (v.size() < at + boundary_values + records_values) return {};
  if (std::string f = sum_fault(at + 2, "the general data read before that card"); !f.empty())
    return f;
  if (v.size() < at + boundary_values + records_values + intervals_values) return {};
  return sum_fault(at + 4, "the time intervals before that card");
}

constexpr const char* step_section = "the state of the next step";

// Record 1 of the step file read and checked against the problem and the step file's first
// record h: its values (loop_values), or those of an earlier version.
std::vector<double> read_loop_record(RestartReader& reader, const RunData& rd,
                                     const RestartHeader& h) {
  const std::size_t untimed = untimed_loop_values(rd);
  std::vector<double> v(untimed + boundary_values + records_values + intervals_values);
  const std::size_t shorter[] = {untimed, untimed + boundary_values,
                                 untimed + boundary_values + records_values};
  v.resize(reader.record(step_section, 1, v, shorter));
  if (const std::string fault = loop_values_fault(v, rd, h); !fault.empty())
    reader.impossible(step_section, fault);
  return v;
}

// Records 2 to 12 of the step file, in their order, as spans of the work arrays and the state
// (of const values for the writer).
template <class Arrays, class State>
auto step_arrays(const RunData& rd, Arrays& wa, State& step) {
  const std::size_t numnu = static_cast<std::size_t>(rd.dims.numnu);
  auto first = [](auto& v, std::size_t n) { return std::span(v).first(std::min(v.size(), n)); };
  auto third = [numnu](auto& v) {
    return v.size() >= 3 * numnu ? std::span(v).subspan(2 * numnu, numnu) : std::span(v).first(0);
  };
  return std::array{std::span(step.unk),      third(wa.unk2),      first(wa.unkaux, 2 * numnu),
                    std::span(step.elem_flux), std::span(step.elem_flux_nd), std::span(wa.hysnod),
                    std::span(wa.hysel),       std::span(wa.hysel2), std::span(wa.coord),
                    std::span(step.zelem),     std::span(step.ifluxnode)};
}

}  // namespace

std::string write_step_temporary(Channels& ch, const RunData& rd, const WorkArrays& wa,
                                 const StepState& step) {
  const std::string name = step_file_name(rd);
  if (name.empty()) return {};
  const std::string temporary = name + std::string(temporary_suffix);
  const int unit = rd.units.restart_unit;
  ch.open_output(unit, temporary, OpenStatus::unknown, restart_file_owner);
  write_header(ch, rd, unit);
  ch.write(unit, record_format, {1, std::span<const double>(loop_values(rd, wa, step))});
  int number = 2;
  for (const std::span<const double> a : step_arrays(rd, wa, step))
    ch.write(unit, record_format, {number++, a});
  finish_temporary(ch, unit);
  return temporary;
}
std::optional<StepState> read_step_file(Channels& ch, const RunData& rd, WorkArrays& wa,
                                        double saved, const std::string& checked) {
  const std::string name =
      companion_in_place(ch, rd, step_part, "step file", "the state of the next step", saved, checked);
  if (name.empty()) return std::nullopt;
  const int unit = rd.units.restart_unit;
  fio::InputFile& in = open_restart(ch, rd, "step file", name);
  RestartReader reader(ch, rd, in);
  const RestartHeader h = read_header(reader, in);
  StepState step;
  const std::size_t nflux = static_cast<std::size_t>(rd.dims.ndim) * static_cast<std::size_t>(rd.dims.numel);
  step.elem_flux.assign(nflux * 3, 0.0);
  step.elem_flux_nd.assign(nflux * 4, 0.0);
  step.unk.assign(3 * static_cast<std::size_t>(rd.dims.numnu), 0.0);
  step.zelem.assign(static_cast<std::size_t>(rd.dims.nelstr), 0.0);
  step.ifluxnode.assign(3 * static_cast<std::size_t>(rd.dims.numnp), 0.0);
  const auto finite = [&](std::span<const double> values, int number) {
    for (double v : values)
      if (!std::isfinite(v))
        reader.impossible(step_section, "the value " + shown_exactly(v) + " of record " +
                                            std::to_string(number) + " is not a finite number");
  };
  loop_values_into(read_loop_record(reader, rd, h), rd, wa, step);
  int number = 2;
  for (const std::span<double> a : step_arrays(rd, wa, step)) {
    reader.record(step_section, number, a);
    finite(a, number++);
  }
  // The flux boundary-condition types of record 12, the one read last: whole numbers, none
  // above the flux types of the problem (a type of 0 or less leaves its slot empty).
  const int types = input::flux_types_declared(rd.dims);
  for (std::size_t i = 0; i < step.ifluxnode.size(); ++i)
    if (!whole_number_in(step.ifluxnode[i], std::numeric_limits<int>::min(), types))
      reader.impossible(
          step_section,
          "the flux boundary-condition type " + shown_exactly(step.ifluxnode[i]) + " of node " +
              std::to_string(i % static_cast<std::size_t>(rd.dims.numnp) + 1) +
              " of record 12 is not a whole number up to the flux types of the problem (" +
              std::to_string(types) + ")");
  reader.at_end();
  ch.close(unit);
  return step;
}

std::optional<IntervalBoundary> step_file_boundary(Channels& ch, const RunData& rd,
                                                   const RestartHeader& h) {
  const std::string name = rd.files.rootname + std::string(step_part) + std::string(save_suffix);
  const Beside b = beside_restart(ch, rd, name, h.nstep, h.saved_time);
  if (b.found.empty()) return std::nullopt;
  fio::InputFile in(ch.full_path(b.found), b.found);
  RestartReader reader(ch, rd, in);
  const RestartHeader sh = read_header(reader, in);
  return loop_boundary(read_loop_record(reader, rd, sh), rd);
}

}  // namespace porvane::run
