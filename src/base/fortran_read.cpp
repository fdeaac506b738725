// Formatted input: text files read record by record, fixed-format reads under a format and
// free-format (list-directed) reads.
//
// Fixed fields follow the conventions of the system's input files: blanks inside a numeric
// field are ignored (BZ makes them zeros), a blank field reads as 0, a real field without a
// decimal point is a whole number (it is not scaled by 10^-d), D, E and Q exponents are
// accepted as well as an exponent written without its letter (1.0+5).  A descriptor given
// without a width reads the next word of the record (A: the rest of the record).

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "base/format_program.hpp"
#include "base/fortran_format.hpp"

namespace porvane::fio {

// ---------------------------------------------------------------------------------------
// Records.

struct InputFile::Impl {
  std::FILE* file = nullptr;
  std::vector<char> buf = std::vector<char>(1 << 16);
  std::size_t begin = 0;
  std::size_t end = 0;
  bool at_eof = false;
  bool failed = false;  // the system could not read the file
  std::string last;  // the record read last, for unread_record
  bool last_ended = false;  // it ended with a line feed
  bool pushed_back = false;

  ~Impl() {
    if (file) std::fclose(file);
  }

  // One line without its end; a carriage return before the line feed is dropped, and a last
  // line without a line feed is a record too.
  bool read_line(std::string& line) {
    line.clear();
    last_ended = false;
    bool any = false;
    for (;;) {
      if (begin == end) {
        if (at_eof || !file) break;
        end = std::fread(buf.data(), 1, buf.size(), file);
        begin = 0;
        if (end == 0) {
          at_eof = true;
          failed = std::ferror(file) != 0;
          break;
        }
      }
      const char* start = buf.data() + begin;
      const auto* nl = static_cast<const char*>(std::memchr(start, '\n', end - begin));
      if (nl) {
        line.append(start, static_cast<std::size_t>(nl - start));
        begin += static_cast<std::size_t>(nl - start) + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        last_ended = true;
        return true;
      }
      line.append(start, end - begin);
      begin = end;
      any = true;
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
};

InputFile::InputFile(std::string path, std::string display_name)
    : impl_(std::make_unique<Impl>()), name_(display_name.empty() ? path : display_name) {
  impl_->file = std::fopen(path.c_str(), "rb");
  struct stat st;
  if (impl_->file && (fstat(fileno(impl_->file), &st) != 0 || S_ISDIR(st.st_mode))) {
    std::fclose(impl_->file);  // a directory is not an input file
    impl_->file = nullptr;
  }
}

InputFile::~InputFile() = default;

bool InputFile::is_open() const { return impl_->file != nullptr; }

bool InputFile::next_record(std::string& line) {
  if (impl_->pushed_back) {
    impl_->pushed_back = false;
  } else if (!impl_->read_line(impl_->last)) {
    if (impl_->failed) {
      ++record_;
      fail("the file cannot be read");
    }
    return false;
  }
  line = impl_->last;
  ++record_;
  sum_before_last_ = sum_;
  sum_.add(line);
  sum_.add("\n");
  return true;
}

bool InputFile::record_ended() const { return impl_->last_ended; }

void InputFile::unread_record() {
  if (impl_->pushed_back || record_ == 0)
    throw std::logic_error(name_ + ": no record to push back");
  impl_->pushed_back = true;
  --record_;
  sum_ = sum_before_last_;
}

void InputFile::rewind() {
  if (impl_->file) {
    std::rewind(impl_->file);
    std::clearerr(impl_->file);
  }
  impl_->begin = impl_->end = 0;
  impl_->at_eof = false;
  impl_->failed = false;
  impl_->pushed_back = false;
  record_ = 0;
  sum_ = sum_before_last_ = {};
}

void InputFile::fail(std::string_view what) const {
  throw ReadError(name_ + ", record " + std::to_string(record_) + ": " + std::string(what));
}

namespace {

// ---------------------------------------------------------------------------------------
// Numbers.

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view t) {
  while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
  return t;
}

bool integer_text(std::string_view t, long long& v) {
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == t.size()) return false;
  unsigned long long u = 0;
  for (; i < t.size(); ++i) {
    if (!is_digit(t[i])) return false;
    u = u * 10 + static_cast<unsigned>(t[i] - '0');
    if (u > 9223372036854775808ULL) return false;
  }
  if (!negative && u > 9223372036854775807ULL) return false;
  v = negative ? static_cast<long long>(0ULL - u) : static_cast<long long>(u);
  return true;
}

// A Fortran real: [sign] digits [. digits] [exponent], the exponent being a letter E, D or Q
// with an optionally signed integer, or a signed integer alone (1.0+5).  With
// empty_exponent a letter without digits means exponent 0 (a fixed field whose exponent
// digits are blank).  has_exponent tells whether an exponent was written.
bool real_text(std::string_view t, double& v, bool empty_exponent, bool* has_exponent = nullptr) {
  thread_local std::string norm;
  norm.clear();
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') norm += '-';
    ++i;
  }
  std::size_t digits = 0;
  while (i < t.size() && is_digit(t[i])) {
    norm += t[i++];
    ++digits;
  }
  if (i < t.size() && t[i] == '.') {
    norm += t[i++];
    while (i < t.size() && is_digit(t[i])) {
      norm += t[i++];
      ++digits;
    }
  }
  if (digits == 0) return false;
  bool exponent = false;
  if (i < t.size()) {
    const char c = t[i];
    const bool letter = c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q';
    if (!letter && c != '+' && c != '-') return false;
    if (letter) ++i;
    exponent = true;
    norm += 'e';
    bool sign = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      if (t[i] == '-') norm += '-';
      ++i;
      sign = true;
    }
    std::size_t ne = 0;
    while (i < t.size() && is_digit(t[i])) {
      norm += t[i++];
      ++ne;
    }
    if (i != t.size()) return false;
    if (ne == 0) {
      if (!letter || sign || !empty_exponent) return false;
      norm += '0';
    }
  }
  if (has_exponent) *has_exponent = exponent;
  const char* first = norm.data();
  const char* last = first + norm.size();
  auto r = std::from_chars(first, last, v);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: too large is an error, too small reads as zero (or as
    // the nearest subnormal).
    errno = 0;
    const double x = std::strtod(first, nullptr);
    if (std::isinf(x)) return false;
    v = x;
    return true;
  }
  return r.ec == std::errc() && r.ptr == last;
}

// ---------------------------------------------------------------------------------------
// Targets.

class TargetCursor {
 public:
  enum class Kind { integer, real, text };

  explicit TargetCursor(std::span<const Target> t) : t_(t) {}

  bool more() {
    while (k_ < t_.size()) {
      if (j_ < values_of(t_[k_])) return true;
      ++k_;
      j_ = 0;
    }
    return false;
  }

  // The place of the next value among all the values of the targets, counted from 0.
  std::size_t place() const {
    std::size_t p = j_;
    for (std::size_t i = 0; i < k_; ++i) p += values_of(t_[i]);
    return p;
  }

  Kind kind() const {
    switch (t_[k_].index()) {
      case 0:
      case 1:
      case 4: return Kind::integer;
      case 3: return Kind::text;
      default: return Kind::real;
    }
  }

  // False when the value does not fit the integer target.
  bool store_int(long long v) {
    const Target& t = t_[k_];
    if (auto* pl = std::get_if<long long*>(&t)) {
      **pl = v;
    } else {
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
      if (auto* pi = std::get_if<int*>(&t)) **pi = static_cast<int>(v);
      else std::get<std::span<int>>(t)[j_] = static_cast<int>(v);
    }
    advance();
    return true;
  }

  void store_real(double v) {
    const Target& t = t_[k_];
    if (auto* pd = std::get_if<double*>(&t)) **pd = v;
    else std::get<std::span<double>>(t)[j_] = v;
    advance();
  }

  void store_text(std::string_view s) {
    std::get<std::string*>(t_[k_])->assign(s);
    advance();
  }

  void skip() { advance(); }

 private:
  static std::size_t values_of(const Target& t) {
    if (auto* si = std::get_if<std::span<int>>(&t)) return si->size();
    if (auto* sd = std::get_if<std::span<double>>(&t)) return sd->size();
    return 1;
  }
  void advance() {
    if (t_[k_].index() >= 4) {
      ++j_;
    } else {
      ++k_;
      j_ = 0;
    }
  }
  std::span<const Target> t_;
  std::size_t k_ = 0;
  std::size_t j_ = 0;
};

// A failed read: thrown by the strict readers, turned into an outcome by the tolerant ones.
struct ReadFailure {
  ReadStatus status;
  std::string message;
  std::string value = {};  // a value that its target does not take, as written, and its place
  int place = -1;
};

[[noreturn]] void end_of_file(const InputFile& in) {
  throw ReadFailure{ReadStatus::end_of_file,
                    in.name() + ", record " + std::to_string(in.record_number() + 1) +
                        ": end of file"};
}

[[noreturn]] void bad_value(const InputFile& in, const std::string& what,
                            std::string_view value = {}, int place = -1) {
  throw ReadFailure{ReadStatus::error,
                    in.name() + ", record " + std::to_string(in.record_number()) + ": " + what,
                    std::string(value), place};
}

// A value that the target at the cursor does not take (`what` quotes it).
[[noreturn]] void value_not_taken(const InputFile& in, const std::string& what,
                                  std::string_view value, const TargetCursor& tc) {
  bad_value(in, what, value, static_cast<int>(tc.place()));
}

std::string quoted(std::string_view s) { return quoted_token(s); }

// ---------------------------------------------------------------------------------------
// Fixed format.

// Reads under the format; count receives the number of values stored.
void fixed_read(InputFile& in, const Format& fmt, std::span<const Target> targets, int& count) {
  const FormatProgram& prog = fmt.program();
  FormatCursor cursor(prog);
  TargetCursor tc(targets);
  thread_local std::string rec;
  thread_local std::string clean;
  if (!in.next_record(rec)) end_of_file(in);
  std::size_t pos = 0;
  int scale = 0;
  bool blank_zero = false;
  int taken = 0;  // targets read since the start or the last reversion
  auto next_record = [&] {
    if (!in.next_record(rec)) end_of_file(in);
    pos = 0;
  };
  for (;;) {
    const Op* op = cursor.next();
    if (op == nullptr) {
      if (!tc.more()) return;
      // Reversion must reach a data descriptor, or the targets would never be filled.
      if (taken == 0)
        throw std::logic_error("format \"" + fmt.text() +
                               "\" has no data edit descriptor for the targets left");
      taken = 0;
      next_record();
      cursor.revert();
      continue;
    }
    if (!is_data(op->kind)) {
      switch (op->kind) {
        case OpKind::X:
        case OpKind::TR: pos += static_cast<std::size_t>(op->n); break;
        case OpKind::T: pos = static_cast<std::size_t>(op->n - 1); break;
        case OpKind::TL:
          pos = pos > static_cast<std::size_t>(op->n) ? pos - static_cast<std::size_t>(op->n) : 0;
          break;
        case OpKind::Slash: next_record(); break;
        case OpKind::Colon:
          if (!tc.more()) return;
          break;
        case OpKind::Scale: scale = op->n; break;
        case OpKind::BN: blank_zero = false; break;
        case OpKind::BZ: blank_zero = true; break;
        case OpKind::Literal:
          throw std::logic_error("format \"" + fmt.text() + "\": quoted text in an input format");
        default: break;
      }
      continue;
    }
    if (!tc.more()) return;
    ++taken;

    // The field: w columns (a short record reads as padded with blanks), or without a width
    // the next word of the record (A: the rest of the record).
    std::string_view field;
    std::size_t first = pos;
    const std::string_view line(rec);
    if (op->w > 0) {
      field = first < line.size() ? line.substr(first, static_cast<std::size_t>(op->w))
                                  : std::string_view();
      pos += static_cast<std::size_t>(op->w);
    } else if (op->kind == OpKind::A) {
      field = first < line.size() ? line.substr(first) : std::string_view();
      pos = std::max(pos, line.size());
    } else {
      while (first < line.size() && is_blank(line[first])) ++first;
      std::size_t last = first;
      while (last < line.size() && !is_blank(line[last]) && line[last] != ',') ++last;
      field = first < line.size() ? line.substr(first, last - first) : std::string_view();
      pos = last < line.size() && line[last] == ',' ? last + 1 : std::max(pos, last);
    }
    auto columns = [&] {
      return "in columns " + std::to_string(first + 1) + "-" +
             std::to_string(first + std::max<std::size_t>(field.size(), 1));
    };

    const auto kind = tc.kind();
    if (op->kind == OpKind::A) {
      if (kind != TargetCursor::Kind::text)
        throw std::logic_error("format \"" + fmt.text() + "\": A descriptor at position " +
                               std::to_string(op->column) + " reads into a number");
      if (op->w > 0 && field.size() < static_cast<std::size_t>(op->w)) {
        clean.assign(field);
        clean.append(static_cast<std::size_t>(op->w) - field.size(), ' ');
        tc.store_text(clean);
      } else {
        tc.store_text(field);
      }
      ++count;
      continue;
    }
    if (kind == TargetCursor::Kind::text)
      throw std::logic_error("format \"" + fmt.text() + "\": " + kind_name(op->kind) +
                             " descriptor at position " + std::to_string(op->column) +
                             " reads into a text");

    // Blanks are ignored (BN) or zeros (BZ).
    clean.clear();
    for (char c : field) {
      if (is_blank(c)) {
        if (blank_zero) clean += '0';
      } else {
        clean += c;
      }
    }
    const bool integer_field =
        op->kind == OpKind::I || (op->kind == OpKind::G && kind == TargetCursor::Kind::integer);
    if (integer_field) {
      if (kind != TargetCursor::Kind::integer)
        throw std::logic_error("format \"" + fmt.text() + "\": I descriptor at position " +
                               std::to_string(op->column) + " reads into a real");
      long long v = 0;
      if (!clean.empty() && !integer_text(clean, v))
        value_not_taken(in, "bad integer " + quoted(field) + " " + columns(), trim(field), tc);
      if (!tc.store_int(v))
        value_not_taken(in, "integer " + quoted(field) + " out of range " + columns(), trim(field),
                        tc);
    } else {
      if (kind != TargetCursor::Kind::real)
        throw std::logic_error("format \"" + fmt.text() + "\": " + kind_name(op->kind) +
                               " descriptor at position " + std::to_string(op->column) +
                               " reads into an integer");
      double v = 0;
      bool exponent = false;
      if (!clean.empty()) {
        if (!real_text(clean, v, true, &exponent))
          value_not_taken(in, "bad real " + quoted(field) + " " + columns(), trim(field), tc);
        if (!exponent && scale != 0) v *= std::pow(10.0, -scale);
      }
      tc.store_real(v);
    }
    ++count;
  }
}

// ---------------------------------------------------------------------------------------
// Free format.

class FreeReader {
 public:
  enum class Item { value, null, slash, end_of_file };

  // rec and text are the caller's buffers, kept from read to read.  With one_record, the read
  // takes the values of one record: blank records before it are passed over, and the end of
  // the record that holds the first item ends the read as a slash does.
  FreeReader(InputFile& in, std::string& rec, std::string& text, bool one_record = false)
      : in_(in), rec_(rec), text_(text), one_record_(one_record) {}

  // The first record of the read; false at the end of the file.
  bool start() {
    pos_ = 0;
    return in_.next_record(rec_);
  }

  // The next item; for a value, text() holds it.
  Item next() {
    if (repeat_left_ > 0) {
      --repeat_left_;
      return repeat_null_ ? Item::null : Item::value;
    }
    for (;;) {
      while (pos_ < rec_.size() && is_blank(rec_[pos_])) ++pos_;
      if (pos_ >= rec_.size()) {
        // The end of a record separates like a blank.
        if (one_record_ && begun_) return Item::slash;
        if (!in_.next_record(rec_)) return Item::end_of_file;
        pos_ = 0;
        continue;
      }
      begun_ = true;
      const char c = rec_[pos_];
      if (c == ',') {
        ++pos_;
        if (after_value_) {
          after_value_ = false;
          continue;
        }
        return Item::null;
      }
      if (c == '/') return Item::slash;
      break;
    }
    // r*value or r* (r null values).
    std::size_t p = pos_;
    while (p < rec_.size() && is_digit(rec_[p])) ++p;
    int repeat = 1;
    if (p > pos_ && p < rec_.size() && rec_[p] == '*') {
      long long r = 0;
      if (!integer_text(std::string_view(rec_).substr(pos_, p - pos_), r) || r < 1 ||
          r > std::numeric_limits<int>::max())
        bad_value(in_, "bad repeat count " +
                           quoted(std::string_view(rec_).substr(pos_, p - pos_ + 1)));
      repeat = static_cast<int>(r);
      pos_ = p + 1;
      if (pos_ >= rec_.size() || is_blank(rec_[pos_]) || rec_[pos_] == ',' ||
          rec_[pos_] == '/') {
        after_value_ = true;
        repeat_null_ = true;
        repeat_left_ = repeat - 1;
        return Item::null;
      }
    }
    read_value();
    after_value_ = true;
    repeat_null_ = false;
    repeat_left_ = repeat - 1;
    return Item::value;
  }

  std::string_view text() const { return text_; }
  bool quoted_text() const { return quoted_; }
  // The value as the record writes it: a quoted text within its quotes, those inside doubled.
  std::string written() const {
    if (!quoted_) return text_;
    std::string w(1, quote_);
    for (char c : text_) {
      w += c;
      if (c == quote_) w += c;
    }
    return w += quote_;
  }
  const InputFile& file() const { return in_; }

 private:
  // A quoted text (quotes doubled inside, continued over records) or a word up to the next
  // blank, comma or slash.
  void read_value() {
    text_.clear();
    const char q = rec_[pos_];
    quoted_ = q == '\'' || q == '"';
    quote_ = q;
    if (!quoted_) {
      std::size_t p = pos_;
      while (p < rec_.size() && !is_blank(rec_[p]) && rec_[p] != ',' && rec_[p] != '/') ++p;
      text_.assign(rec_, pos_, p - pos_);
      pos_ = p;
      return;
    }
    ++pos_;
    for (;;) {
      if (pos_ >= rec_.size()) {
        if (!in_.next_record(rec_)) bad_value(in_, "unterminated quoted text");
        pos_ = 0;
        continue;
      }
      const char c = rec_[pos_++];
      if (c == q) {
        if (pos_ < rec_.size() && rec_[pos_] == q) {
          text_ += q;
          ++pos_;
          continue;
        }
        return;
      }
      text_ += c;
    }
  }

  InputFile& in_;
  std::string& rec_;
  std::string& text_;
  const bool one_record_;
  bool begun_ = false;  // an item of the read's record was met
  std::size_t pos_ = 0;
  bool after_value_ = false;
  int repeat_left_ = 0;
  bool repeat_null_ = false;
  bool quoted_ = false;
  char quote_ = '\'';
};

void free_read(InputFile& in, std::span<const Target> targets, int& count,
               bool one_record = false) {
  TargetCursor tc(targets);
  thread_local std::string rec;
  thread_local std::string text;
  FreeReader reader(in, rec, text, one_record);
  if (!reader.start()) end_of_file(in);
  while (tc.more()) {
    switch (reader.next()) {
      case FreeReader::Item::end_of_file: end_of_file(in);
      case FreeReader::Item::slash: return;
      case FreeReader::Item::null: tc.skip(); continue;
      case FreeReader::Item::value: break;
    }
    const std::string_view t = reader.text();
    switch (tc.kind()) {
      case TargetCursor::Kind::text: tc.store_text(t); break;
      case TargetCursor::Kind::integer: {
        long long v = 0;
        if (reader.quoted_text() || !integer_text(t, v))
          value_not_taken(in, "bad integer value " + quoted(t), reader.written(), tc);
        if (!tc.store_int(v))
          value_not_taken(in, "integer value " + quoted(t) + " out of range", reader.written(), tc);
        break;
      }
      case TargetCursor::Kind::real: {
        double v = 0;
        if (reader.quoted_text() || !real_text(t, v, false))
          value_not_taken(in, "bad real value " + quoted(t), reader.written(), tc);
        tc.store_real(v);
        break;
      }
    }
    ++count;
  }
}

template <class Read>
ReadOutcome tolerant(Read&& read) {
  ReadOutcome out;
  try {
    read(out.count);
  } catch (const ReadFailure& f) {
    out.status = f.status;
    out.message = f.message;
    out.value = f.value;
    out.place = f.place;
  }
  return out;
}

template <class Read>
void strict(Read&& read) {
  int count = 0;
  try {
    read(count);
  } catch (const ReadFailure& f) {
    throw ReadError(f.message);
  }
}

}  // namespace

void read_fixed(InputFile& in, const Format& fmt, std::span<const Target> targets) {
  strict([&](int& count) { fixed_read(in, fmt, targets, count); });
}

ReadOutcome read_fixed_tolerant(InputFile& in, const Format& fmt, std::span<const Target> targets) {
  return tolerant([&](int& count) { fixed_read(in, fmt, targets, count); });
}

void read_free(InputFile& in, std::span<const Target> targets) {
  strict([&](int& count) { free_read(in, targets, count); });
}

ReadOutcome read_free_tolerant(InputFile& in, std::span<const Target> targets) {
  return tolerant([&](int& count) { free_read(in, targets, count); });
}

ReadOutcome read_free_record_tolerant(InputFile& in, std::span<const Target> targets) {
  return tolerant([&](int& count) { free_read(in, targets, count, true); });
}

std::string quoted_token(std::string_view s) {
  constexpr std::size_t max_quoted = 40;
  std::string q;
  q.reserve(std::min(s.size(), max_quoted) + 5);
  q += '"';
  q += s.substr(0, max_quoted);
  q += '"';
  if (s.size() > max_quoted) q += "...";
  return q;
}

bool parse_int(std::string_view text, long long& v) { return integer_text(trim(text), v); }

bool parse_real(std::string_view text, double& v) { return real_text(trim(text), v, false); }

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> w;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    const std::size_t b = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > b) w.push_back(text.substr(b, i - b));
  }
  return w;
}

}  // namespace porvane::fio
