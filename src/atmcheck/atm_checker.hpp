// atmcheck: checks the layout of a problem's atmospheric data table <root>_atm.dat before a
// run.  The table is a first line with the number of data lines (rows) and of columns, then
// one line of values per row; the checker asks for exactly 14 columns, values separated
// consistently by TABs or by blanks, and as many data lines as the first line announces.
#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace porvane::atmcheck {

// Empty base of the checker's exceptions.
class except {};

// The checker's only exception: the message shown to the user after "Execution error :".
class Error : public except {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

// Number of fields of a table line for the given separator, TAB or blank.
//  - blank: the maximal runs of characters other than a blank; blanks at the start, repeated
//    blanks and blanks at the end add no field, a TAB is an ordinary character;
//  - TAB: every TAB ends a field, empty fields included (a line beginning with a TAB, or two
//    TABs in a row, hold an empty field), except that one TAB at the very end of the line adds
//    no field; a blank is an ordinary character.
// An empty line has no field.
std::int64_t count_fields(std::string_view line, char separator);

// The checker: opens root.dat in the current directory, reads the problem's root name from it
// and checks <root>_atm.dat.
class AtmChecker {
 public:
  // The whole check; throws Error at the first failed test, otherwise writes the report on
  // standard output and closes both files.
  void check();
  // Opens root.dat, reads the root name and opens <root>_atm.dat; throws Error when a file
  // cannot be opened.
  void open_files();
  // Writes the report of a table that passed the check.
  void report(std::ostream& out) const;
  void close_files();

  const std::string& root_name() const noexcept { return root_name_; }
  std::int32_t rows() const noexcept { return rows_; }
  std::int32_t columns() const noexcept { return columns_; }

 private:
  std::ifstream root_stream_;
  std::ifstream atm_stream_;
  std::string root_name_;
  std::int32_t rows_ = 0;     // data lines announced by the first line
  std::int32_t columns_ = 0;  // columns announced by the first line
};

}  // namespace porvane::atmcheck
