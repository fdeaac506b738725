#include "atmcheck/atm_checker.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <sstream>

namespace porvane::atmcheck {

namespace {

constexpr char kTab = '\t';
constexpr char kBlank = ' ';
// The only table width the checker accepts.
constexpr std::int32_t kTableColumns = 14;
// A table of times and values begins at the eighth data line.
constexpr std::int64_t kFirstSeriesRow = 8;

// Reads one line without its line end.  A line ends at a line feed; a carriage return right
// before the line feed is dropped with it.  A last line without a line feed is returned as it
// is.  False when nothing is left to read.
bool read_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  const bool ended_by_line_feed = !in.eof();
  if (ended_by_line_feed && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Opens a file of the current directory for reading; a directory of that name does not count.
bool open_for_reading(std::ifstream& stream, const std::string& name) {
  std::error_code ignored;
  if (std::filesystem::is_directory(name, ignored)) return false;
  stream.open(name);
  return stream.is_open();
}

// Whether the first data line holds a nonzero integer, which asks for a table of times and
// values.  Its values are read in turn as decimal integers, at most `fields` of them; the first
// nonzero one answers yes, and a value that is not an integer (0.5 reads as 0, then stops at
// the decimal point) ends the reading with no.
bool asks_for_series(const std::string& line, std::int64_t fields) {
  std::istringstream values(line);
  for (std::int64_t i = 0; i < fields; ++i) {
    std::int32_t value = 0;
    values >> value;
    // A value too large for the integer reads as the largest one: nonzero all the same.
    if (value != 0) return true;
    if (!values) return false;
  }
  return false;
}

}  // namespace

std::int64_t count_fields(std::string_view line, char separator) {
  if (line.empty()) return 0;
  if (separator == kBlank) {
    std::int64_t runs = 0;
    bool in_field = false;
    for (const char c : line) {
      const bool field_char = c != kBlank;
      if (field_char && !in_field) ++runs;
      in_field = field_char;
    }
    return runs;
  }
  const auto separators = static_cast<std::int64_t>(std::count(line.begin(), line.end(), separator));
  return separators + 1 - (line.back() == separator ? 1 : 0);
}

void AtmChecker::open_files() {
  if (!open_for_reading(root_stream_, "root.dat")) throw Error("could not open root.dat");
  // The root name is the first word of root.dat, quotes included; an empty file gives an
  // empty name.
  root_stream_ >> root_name_;
  const std::string table = root_name_ + "_atm.dat";
  if (!open_for_reading(atm_stream_, table)) throw Error("could not open " + table);
}

void AtmChecker::check() {
  open_files();

  // First line: the number of data lines and the number of columns.
  std::string line;
  if (!read_line(atm_stream_, line) || line.empty()) throw Error("First line is empty");
  // The first line's separator, TAB unless it has no TAB between its values, holds for the
  // whole table.
  char separator = kTab;
  std::int64_t fields = count_fields(line, separator);
  if (fields == 1) {
    separator = kBlank;
    fields = count_fields(line, separator);
  }
  if (fields != 2) throw Error("error reading dimensions");
  {
    // A dimension that is not a decimal integer reads as 0 and stops the reading.
    std::istringstream dimensions(line);
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    dimensions >> rows >> columns;
    rows_ = rows;
    columns_ = columns;
  }
  if (rows_ < 1 || columns_ < 1) throw Error("dimensions should be positive integers");
  if (columns_ != kTableColumns) throw Error("dimension 2 is incorrect ");

  // Data lines, up to the first empty line or the end of the file.  Reading stops as soon as
  // there is one data line more than announced.
  std::int64_t n = 0;
  bool series = false;
  while (read_line(atm_stream_, line) && !line.empty()) {
    if (n >= rows_) {
      n = std::int64_t{rows_} + 1;
      break;
    }
    ++n;
    fields = count_fields(line, separator);
    if (fields != columns_) throw Error("bad format, line " + std::to_string(n));
    if (n == 1) series = asks_for_series(line, fields);
  }
  if (n != rows_) throw Error("bad number of lines: found " + std::to_string(n));
  if (series && n < kFirstSeriesRow) throw Error("no data available for interpolation");

  report(std::cout);
  close_files();
}

void AtmChecker::report(std::ostream& out) const {
  out << "*** Atmospheric boundary conditions ***" << std::endl;
  out << "Data file format check:" << std::endl;
  out << std::endl;
  out << "data matrix dimensions:" << std::endl;
  out << '\t' << rows_ << " lines" << std::endl;
  out << '\t' << columns_ << " columns" << std::endl;
  out << std::endl;
  out << "*** file format is ok ***" << std::endl;
}

void AtmChecker::close_files() {
  root_stream_.close();
  atm_stream_.close();
}

}  // namespace porvane::atmcheck
