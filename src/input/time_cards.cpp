// The gravity card and the time cards that open the time intervals.
#include <charconv>
#include <cmath>
#include <string>

#include "base/fatal.hpp"
#include "input/card_io.hpp"
#include "input/general_data_input.hpp"

namespace porvane::input {

void read_gravity(Channels& ch, const RunData& rd, std::span<double> grav) {
  const int ndim = rd.dims.ndim;
  std::span<double> given = grav.subspan(0, ndim);
  read_card(ch.input(rd.units.gen_unit), rd.readmode, "(10F10.0)", {given});
  // The second half keeps the card's vector; the first is the gravity in use.
  for (int j = 0; j < ndim; ++j)
    if (std::fabs(grav[ndim + j]) < 1e-15) grav[ndim + j] = grav[j];
  ch.write(rd.units.genout_unit, "(//' GRAVITY (gx,gy,gz):',3(2X,E15.6))",
           {std::span<const double>(given)});
  for (double& g : grav) g *= 1e-6;
}

double card_step_size(const std::array<double, 9>& x, double carried) {
  const double dtime = std::fabs(x[1]) > 1e-20 ? x[1] : carried;
  return dtime < 1e-20 ? (x[4] - x[0]) / 110000 : dtime;
}

namespace {

// The first two values of a card that announce the extended form.
constexpr double extended_marker = -999.9;
bool extended_marker_card(std::span<const double> x) {
  return x[0] == extended_marker && x[1] == extended_marker;
}
constexpr const char* nine_values = "(timei dtime time1 dtimec timef epsilon itime inter facttime)";
// What a record read as a time card may be instead.
constexpr const char* missing_card =
    "if that record is no time card, the time card of this interval is missing";

// How the values x of a card end the list of time intervals: the end card -1, a first value
// near -1 without a step, or an empty card while the current final time is 0.
enum class CardEnd { none, end_card, closing };
CardEnd card_end(std::span<const double> x, double timef) {
  if (x[0] == -1.0) return CardEnd::end_card;
  if ((std::fabs(x[0] + 1) < 1e-8 && std::fabs(x[1]) < 1e-10) ||
      (std::fabs(x[0]) < 1e-10 && std::fabs(x[4]) < 1e-10 && std::fabs(timef - x[4]) < 1e-10))
    return CardEnd::closing;
  return CardEnd::none;
}

// Whether a read that ended early began with the end card -1, which ends the list whatever
// follows it: its first value read as -1, or in fixed format the free-format habit `-1 /`, a
// slash after the -1 in the first field (which that field cannot read as a number).
bool begins_with_end_card(const fio::ReadOutcome& r, std::span<const double> x, bool fixed_format,
                          std::string_view record) {
  if (r.count >= 1) return x[0] == -1.0;
  if (!fixed_format) return false;
  const std::string_view field = record.substr(0, std::min<std::size_t>(record.size(), 10));
  const std::size_t slash = field.find('/');
  double v = 0;
  return slash != std::string_view::npos && fio::parse_real(field.substr(0, slash), v) &&
         v == -1.0;
}

// The start and end of an interval as the sum of the intervals read takes them: both to the
// last bit, in the shortest text that reads back as them.
std::string interval_text(double timei, double timef) {
  char buf[64];
  char* end = std::to_chars(buf, buf + 30, timei).ptr;
  *end++ = ' ';
  end = std::to_chars(end, buf + sizeof buf - 1, timef).ptr;
  *end++ = '\n';
  return std::string(buf, end);
}

}  // namespace

int read_time_card(Channels& ch, RunData& rd) {
  TimeState& ts = rd.ts;
  const int out = rd.units.genout_unit;
  fio::InputFile& gen = ch.input(rd.units.gen_unit);
  std::array<double, 9>& x = ts.last_card;
  // The values of the card before: the fields a card does not give keep them.
  const std::array<double, 9> previous = x;

  ts.tramp = 0;
  ts.ltcext = 0;
  // Every card read counts, the end of the list as well: a restart file written there names
  // the card that cards added to the list later take the place of.
  if (ts.cards_read > 0) ts.intervals_before_card.add(interval_text(ts.timei, ts.timef));
  ++ts.cards_read;
  ts.read_before_card = gen.sum_read();
  // Where the card starts, for the messages: a card missing from the file makes the next card
  // read as the time card.
  const CardRecord card = next_card_record(gen);
  const std::string& card_place = card.place;
  // The read stops at a value that cannot be read; the card is then refused below, unless it
  // is the end card or the marker of the extended form.
  const std::span<double> fields(x);
  const fio::Target target[] = {fields};
  fio::ReadOutcome r;
  if (rd.readmode == 0) {
    r = fio::read_fixed_tolerant(gen, fio::cached_format("(10F10.0)"), target);
  } else {
    // The extended marker is a record of its own, whatever follows its two values there: its
    // first record is read alone, so that a marker without the other seven values does not
    // take them from the records after it.
    std::array<double, 9> first = x;
    r = fio::read_free_record_tolerant(gen, {std::span<double>(first)});
    if (r.count >= 2 && extended_marker_card(first)) {
      x = first;
    } else if (r.status != fio::ReadStatus::end_of_file) {
      gen.unread_record();
      r = fio::read_free_tolerant(gen, target);
    }
  }
  if (r.status == fio::ReadStatus::end_of_file && r.count == 0) {
    // The file ends where a time card is expected: the list of intervals ends here.
    ch.write_list(out, {" WARNING: end of file where a time card is expected;"});
    ch.write_list(out, {" the list of time intervals ends here"});
    return 1;
  }
  const bool extended = r.count >= 2 && extended_marker_card(x);
  if (!r.ok() && !extended) {
    // A value that cannot be read, or the end of the file inside the card: only the end card
    // may be followed by anything.
    if (!begins_with_end_card(r, x, rd.readmode == 0, card.text))
      stop_at_read_error(ch, out, r.message,
                         {" (time card of " + card_place + ": " + fio::quoted_token(card.text) +
                              "; its nine values " + std::string(nine_values) +
                              " are expected there, or -1 that ends the list of time intervals;",
                          " " + std::string(missing_card) + ")"});
    x[0] = -1.0;  // (the field keeps the former value where it reads `-1 /` in fixed format)
  }
  if (extended) {
    // The nine values follow on the next record or records, in free format whatever the read
    // mode is; a slash among them keeps the values of the card before.
    const CardRecord values = next_card_record(gen);
    x = previous;
    const fio::ReadOutcome e = fio::read_free_tolerant(gen, target);
    const std::string marker = "extended time card (-999.9 -999.9) of " + card_place;
    // The end card right after the marker, whatever follows it, or a card that ends the list.
    if (begins_with_end_card(e, x, false, values.text) ||
        (e.ok() && e.count > 0 && card_end(x, ts.timef) != CardEnd::none))
      fatal_stop(ch, out,
                 {" Error: the " + marker + " is followed by the end of the list",
                  " of time cards (" + values.place + ": " + fio::quoted_token(values.text) +
                      ") where its nine values",
                  " " + std::string(nine_values) + " are expected, stop"});
    if (!e.ok() || e.count == 0)
      fatal_stop(ch, out,
                 {" Error: the nine values " + std::string(nine_values) + " of the",
                  " " + marker + " cannot be read:",
                  " " + (e.ok() ? values.place + ": " + fio::quoted_token(values.text) +
                                      " gives none of them"
                                : e.message) +
                      ", stop"},
                 exit_io_error);
    ts.ltcext = 1;
  }

  // The end card -1.
  const CardEnd end = card_end(x, ts.timef);
  if (end == CardEnd::end_card) {
    if (ts.timeflast > ts.timef) {
      ch.write(out,
               "(/' WARNING: error reading time card,  '/"
               "' execution continues using previous values '/)",
               {});
      ts.timef = ts.timeflast;
      return 0;
    }
    return 1;
  }
  ts.timeflast = x[4];
  if (end == CardEnd::closing) return 1;

  // The step control and the writing frequency are whole numbers of the card.
  for (int k : {6, 7})
    if (!(std::fabs(x[k]) < 1e8))
      fatal_stop(ch, out,
                 {std::string(k == 6 ? " Error: the time step control (itime)"
                                     : " Error: the writing frequency (inter)") +
                      " of the time card (" + card_place + ") is not a whole number",
                  " of at most eight digits, stop"});

  // The card opens an interval.
  ch.write(out, "(/' TIME INTERVAL FOR B.C. AND MAT. PROP.'/' =====================================')",
           {});
  ts.timei = x[0];
  ts.time = x[0];
  if (std::fabs(x[0]) < 1e-20)
    ch.write(out, "(' WARNING: *timei=0.0*, execution continues '/' from this new initial time ')",
             {});
  ts.time1 = std::fabs(x[2]) > 1e-20 ? x[2] : ts.timei;
  ts.dtimecin = x[3];
  if (x[5] >= 0) ts.epsilon = x[5];
  if (x[6] >= 0) ts.itime = static_cast<int>(std::trunc(x[6]));
  if (std::fabs(x[7]) > 1e-20) ts.inter = static_cast<int>(std::trunc(x[7]));
  if (std::fabs(x[8]) > 1e-20) ts.facttime = x[8];
  ts.timef = x[4];
  ts.dtimec = x[3] > 1e-20 ? x[3] : ts.timef - ts.timei;
  ts.dtime = card_step_size(x, ts.dtime);

  const double f = ts.facttime;
  ch.write(out,
           "(' Initial time (timei) ...............:',E10.3,E10.3/"
           "' New step (dtime) ...................:',E10.3,E10.3/"
           "' New limit for dtimec (time1) .......:',E10.3,E10.3/"
           "' New maximum step (dtimec) ..........:',E10.3,E10.3/"
           "' Final time (timef) .................:',E10.3,E10.3/"
           "' Epsilon (epsilon) ..................:',E10.3/"
           "' Time step control (itime) ..........:',I10/"
           "' Writing frequency (inter) ..........:',I10/"
           "' Time factor for output (facttime) ..:',E10.3/"
           "' (example: factime=86400. for output in days)'//)",
           {ts.timei, ts.timei / f, ts.dtime, ts.dtime / f, ts.time1, ts.time1 / f, ts.dtimec,
            ts.dtimec / f, ts.timef, ts.timef / f, ts.epsilon, ts.itime, ts.inter, ts.facttime});

  // An interval must move forward in time (its length divides later).
  if (!(ts.timef > ts.timei))
    fatal_stop(ch, out,
               {" Error: final time (timef) of the time card is not greater than",
                " its initial time (timei), stop",
                " The time card was read from " + card_place + ": " +
                    fio::quoted_token(card.text) + ";",
                " " + std::string(missing_card)});
  // The output rule divides by the writing frequency.
  if (ts.inter == 0)
    fatal_stop(ch, out,
               {" Error: the writing frequency (inter) is 0; give a number of steps (> 0)",
                " or a number of output time units (< 0), stop",
                " (time card of " + card_place + ")"});
  return 0;
}

}  // namespace porvane::input
