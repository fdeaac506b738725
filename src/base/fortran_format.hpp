// Fortran-style formatted output and input: the one place where edit descriptors are parsed
// and applied.  Every writer and reader of the system goes through this layer; a format text
// that comes from an input file is parsed here too, so that input never reaches printf or
// scanf as a format.
//
// Output descriptors: Iw[.m], Fw.d, Ew.d[Ee], ESw.d[Ee], Gw.d[Ee], Aw, A, nX, 'literal',
// "literal", /, repeat counts r(...) and rD, format reversion, kP scale factors.  A field
// that does not fit is filled with asterisks (or, when the writer asks, widened: Overflow).  I, E, G and F without a width write the value
// in a default width that keeps the full precision of an integer or a double:
//   I -> I12 (wider when the value needs it, so that a blank always leads),
//   E -> E26.17E3,  F and G -> G26.17E3 (17 significant digits: a double read back is
//   the same double; one column more than the longest value, so that fields never touch).
// List-directed records begin with one blank; texts are written as they are, integers in
// I12 and reals in G25.16E3 (each number set off by the blanks of its field); no other
// separator is written, so consecutive texts join.
// Rounding is that of the exact binary value (ties to even), as the Fortran run time does;
// a negative value that rounds to zero keeps its sign ("-0.0"); Ew.d writes 0.ddd with E+xx,
// and +xxx without the letter when the exponent exceeds 99 and no Ee is given; the zero
// before the point is left out when the field has no room for it.  Trailing X or T moves
// write nothing.  A double under I, a text under a numeric descriptor or a number under A
// throws std::logic_error (a fault of the program).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/file_sum.hpp"

namespace porvane::fio {

// A format text that is not a sequence of edit descriptors.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value handed to a formatted or list-directed write.  Spans of numbers are expanded
// in order, so a whole row can be passed as one item.
class Item {
 public:
  using Value = std::variant<long long, double, std::string_view, std::span<const int>,
                             std::span<const double>, std::span<const long long>>;
  Item(int v) : v_(static_cast<long long>(v)) {}
  Item(long v) : v_(static_cast<long long>(v)) {}
  Item(long long v) : v_(v) {}
  Item(unsigned v) : v_(static_cast<long long>(v)) {}
  Item(unsigned long v) : v_(static_cast<long long>(v)) {}
  Item(double v) : v_(v) {}
  Item(float v) : v_(static_cast<double>(v)) {}
  Item(const char* s) : v_(std::string_view(s)) {}
  Item(const std::string& s) : v_(std::string_view(s)) {}
  Item(std::string_view s) : v_(s) {}
  Item(std::span<const int> s) : v_(s) {}
  Item(std::span<const double> s) : v_(s) {}
  Item(std::span<const long long> s) : v_(s) {}
  Item(const std::vector<int>& s) : v_(std::span<const int>(s)) {}
  Item(const std::vector<double>& s) : v_(std::span<const double>(s)) {}
  Item(bool) = delete;
  const Value& value() const { return v_; }

 private:
  Value v_;
};

using Items = std::initializer_list<Item>;

struct FormatProgram;  // the parsed descriptors (fortran_format.cpp)

// A parsed format.  Cheap to copy; parse once and keep where a format is used in a loop.
class Format {
 public:
  // Parses a format text such as "(I5,50(1X,E14.8),4(G15.3))"; the outer parentheses are
  // required.  Throws FormatError naming the offending position for anything that is not an
  // edit descriptor.
  static Format parse(std::string_view text);
  const FormatProgram& program() const { return *prog_; }
  const std::string& text() const { return text_; }

 private:
  std::shared_ptr<const FormatProgram> prog_;
  std::string text_;
};

// The parsed format of a text, parsed once per thread and kept (for the format texts of
// the code, which are literals).
const Format& cached_format(std::string_view text);

// What a numeric field too narrow for its value writes: asterisks, as the Fortran run time
// does, or (the echo of the input) the value in the narrowest width of the same descriptor
// that shows it (beyond 64 columns more, in the default width of a real), after one blank.
enum class Overflow { stars, widen };

// Formatted write: appends the records, each ended by '\n', to out.  Writing stops at the
// first data descriptor (or the end of the format) that finds no item left.
void write_formatted(std::string& out, const Format& fmt, std::span<const Item> items,
                     Overflow overflow = Overflow::stars);
std::string format_records(const Format& fmt, std::span<const Item> items,
                           Overflow overflow = Overflow::stars);
inline std::string format_records(std::string_view fmt, Items items,
                                  Overflow overflow = Overflow::stars) {
  return format_records(cached_format(fmt), std::span<const Item>(items.begin(), items.size()),
                        overflow);
}

// List-directed write of one record (without its line end): one leading blank, then the items.
std::string list_record(std::span<const Item> items);
inline std::string list_record(Items items) {
  return list_record(std::span<const Item>(items.begin(), items.size()));
}

// Single-field helpers used by the writers and by the tests.
std::string edit_i(long long v, int w, int m = -1);           // Iw[.m]
std::string edit_f(double v, int w, int d);                   // Fw.d
std::string edit_e(double v, int w, int d, int e = 0);        // Ew.d[Ee]  (0.ddd form)
std::string edit_es(double v, int w, int d, int e = 0);       // ESw.d[Ee] (d.ddd form)
std::string edit_g(double v, int w, int d, int e = 0);        // Gw.d[Ee]

// ---------------------------------------------------------------------------------------
// Input.

// A record that cannot be read: the message names the file and the record number.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a value read goes.  Spans are filled element by element.
using Target = std::variant<int*, long long*, double*, std::string*, std::span<int>,
                            std::span<double>>;
using Targets = std::initializer_list<Target>;

// A text file read record by record (a record is a line without its line end; a carriage
// return before the line feed is dropped).
class InputFile {
 public:
  InputFile(std::string path, std::string display_name = {});
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool is_open() const;
  // Next record into line; false at the end of the file.
  bool next_record(std::string& line);
  // Pushes back the record just read, so the next read gets it again.
  void unread_record();
  void rewind();
  int record_number() const { return record_; }  // of the record read last, counted from 1
  // Whether the record read last ended with a line end: a last record without one is the
  // end of a file that was cut short (a writer that ends every record with one).
  bool record_ended() const;
  const std::string& name() const { return name_; }
  // The length and CRC-32 of the records read so far, each with a line end (a record pushed
  // back is not read): what a reading of the file has taken from it up to here.
  const FileSum& sum_read() const { return sum_; }
  // A ReadError naming the file and the current record.
  [[noreturn]] void fail(std::string_view what) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string name_;
  int record_ = 0;
  FileSum sum_, sum_before_last_;
};

// How a read ended.
enum class ReadStatus { ok, error, end_of_file };
struct ReadOutcome {
  ReadStatus status = ReadStatus::ok;
  int count = 0;        // values stored before the read ended
  std::string message;  // what the strict read would have thrown (file, record, value)
  // A value that its target does not take (status error): as written (a quoted text within
  // its quotes), and its place among the values read for, counted from 0, null values
  // included; -1 when the read ended otherwise.
  std::string value;
  int place = -1;
  bool ok() const { return status == ReadStatus::ok; }
};

// Fixed-format read under a format: Iw, Fw.d, Ew.d, Dw.d, Gw.d, Aw, A, nX, Tn, / and groups;
// a slash or format reversion takes the next record; short records are padded with blanks;
// blanks read as 0; a real field without a decimal point is a whole number (not scaled by d);
// D and E exponents are accepted.  Throws ReadError at the end of the file or on a bad field.
// A numeric descriptor without a width reads the next word of the record (up to a blank or
// a comma), A without a width the rest of the record; Aw gives w characters, blank-padded.
// G reads an integer target as I.  Every read starts on a new record; the rest of the last
// record read is passed over.  At the end of the file the message names the record that
// could not be read ("<file>, record <n>: end of file").
void read_fixed(InputFile& in, const Format& fmt, std::span<const Target> targets);
inline void read_fixed(InputFile& in, std::string_view fmt, Targets t) {
  read_fixed(in, cached_format(fmt), std::span<const Target>(t.begin(), t.size()));
}

// The tolerant form of the fixed-format read: values read before a bad field or the end of
// the file stay stored, the targets after it keep their former values.
ReadOutcome read_fixed_tolerant(InputFile& in, const Format& fmt, std::span<const Target> targets);

// Free-format (list-directed) read: values separated by blanks, TABs or commas, r*v repeats,
// r* and empty places between commas null values (target unchanged), a quoted (quotes
// doubled inside) or plain word for a text, a slash ends the read leaving the remaining
// targets unchanged; a record holding fewer values than asked for continues on the next
// record, values left on the last record read are passed over.  An integer target refuses
// a real ("1.5", "1e3"); a real target takes "3", "3.", "1d-3", "1.e5", "-.5", "1.0+5".  Throws ReadError at the end of the file or on a value that
// does not fit its target.
void read_free(InputFile& in, std::span<const Target> targets);
inline void read_free(InputFile& in, Targets t) {
  read_free(in, std::span<const Target>(t.begin(), t.size()));
}

// The tolerant form: never throws for the data; values read before a bad value or the end of
// the file stay stored, the targets after it keep their former values, and the outcome tells
// how the read ended and how many values were stored.
ReadOutcome read_free_tolerant(InputFile& in, std::span<const Target> targets);
inline ReadOutcome read_free_tolerant(InputFile& in, Targets t) {
  return read_free_tolerant(in, std::span<const Target>(t.begin(), t.size()));
}

// The tolerant free-format read of one record: the values of the next record that holds
// anything (blank records before it are passed over); the end of that record ends the read as
// a slash does, the targets after the last value keep their former values, and nothing of the
// records after it is read.
ReadOutcome read_free_record_tolerant(InputFile& in, std::span<const Target> targets);
inline ReadOutcome read_free_record_tolerant(InputFile& in, Targets t) {
  return read_free_record_tolerant(in, std::span<const Target>(t.begin(), t.size()));
}

// A token of an input record as messages quote it: in double quotes, at most its first 40
// characters, "..." after the closing quote when it is longer.
std::string quoted_token(std::string_view s);

// Reading of one value from a text, as the free-format reader does (for callers that split
// records themselves).  False when the text is not a number of that kind.
bool parse_int(std::string_view text, long long& v);
bool parse_real(std::string_view text, double& v);
// The words of a text, separated by blanks and tabs.
std::vector<std::string_view> words_of(std::string_view text);

}  // namespace porvane::fio
