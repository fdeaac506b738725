// Reading of one card of an input file in the read mode, and small text helpers shared by the
// readers of the problem input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "base/fortran_format.hpp"

namespace porvane::input {

// One card: in fixed format (readmode 0) one read under the card's layout, in free format one
// free-format read of the same targets.
inline void read_card(fio::InputFile& in, int readmode, std::string_view fixed_layout,
                      fio::Targets targets) {
  if (readmode == 0)
    fio::read_fixed(in, fixed_layout, targets);
  else
    fio::read_free(in, targets);
}

// Ends the run at a record that cannot be read: the read error (file, record, what could not
// be read) followed by the lines of hint, the likely cause as far as the reader can tell, in
// the listing on channel `listing` and on standard error, with the exit status of a read error.
[[noreturn]] inline void stop_at_read_error(Channels& ch, int listing, std::string_view error,
                                            std::vector<std::string> hint) {
  std::vector<std::string> lines = {" Read error: " + std::string(error)};
  for (std::string& l : hint) lines.push_back(std::move(l));
  fatal_stop(ch, listing, lines, exit_io_error);
}

// Reads a card through read(); a card that cannot be read ends the run with the read error
// followed by the lines of hint() (stop_at_read_error).
template <class Read, class Hint>
void read_or_explain(Channels& ch, int listing, Read&& read, Hint&& hint) {
  try {
    read();
  } catch (const fio::ReadError& e) {
    stop_at_read_error(ch, listing, e.what(), hint());
  }
}

// The text cut or padded with blanks to n characters (a character variable of length n).
inline std::string fit(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, ' ');
  return r;
}

// A text of an input record as a message shows it: at most its first 40 characters, "..."
// after them when it is longer.
inline std::string shown_text(std::string_view s) {
  return s.size() > 40 ? std::string(s.substr(0, 40)) + "..." : std::string(s);
}

inline std::string trim_left(std::string_view s) {
  const std::size_t n = s.find_first_not_of(' ');
  return n == std::string_view::npos ? std::string() : std::string(s.substr(n));
}

inline std::string trim_right(std::string_view s) {
  std::size_t n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string() : std::string(s.substr(0, n + 1));
}

// The record a card's reading starts at, as a message names it: "<file>, record <n>" and the
// record's text (blank past the end of the file).  The file stays where it stood.
struct CardRecord {
  std::string place;
  std::string text;
};
inline CardRecord next_card_record(fio::InputFile& in) {
  CardRecord c{in.name() + ", record " + std::to_string(in.record_number() + 1), {}};
  if (in.next_record(c.text)) in.unread_record();
  c.text = trim_right(c.text);
  return c;
}

}  // namespace porvane::input
