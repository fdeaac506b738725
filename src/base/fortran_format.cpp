// Format texts and formatted output.
//
// A format text is parsed once into a flat list of descriptors (format_program.hpp); writing
// walks that list with the items.  Numbers are converted with std::to_chars, which rounds the
// exact binary value correctly (ties to even), as the Fortran run time does through the C
// library.  Fields are built in a stack buffer and appended to the caller's string, so that a
// write allocates nothing once the string has grown to its working size.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "base/format_program.hpp"
#include "base/fortran_format.hpp"

namespace porvane::fio {

namespace {

// Widths used for descriptors written without one.
constexpr int default_int_width = 12;
// E, F and G written without a width use these: E26.17E3 for E and G26.17E3 for the others. widen
// falls back to the same G field.
constexpr int default_real_width = 26;
constexpr int default_real_digits = 17;
constexpr int default_real_exponent = 3;
// List-directed reals: G25.16E3.
constexpr int list_real_width = 25;
// list_record writes every real as G25.16E3.
constexpr int list_real_digits = 16;
constexpr int list_real_exponent = 3;

// Limits of the numbers in a format text.
constexpr int max_numeric_width = 999;
// Limit for A widths and tab positions.
constexpr int max_text_width = 1000000;
// Caps every number while its digits are read, repeat counts and scale factors included.
constexpr int max_repeat = 1000000000;

// ---------------------------------------------------------------------------------------
// Parsing.

class Parser {
 public:
  Parser(std::string_view text, FormatProgram& p) : s_(text), p_(p) {}

  // list reads the outer parentheses at depth 1, so the groups directly inside them are the
  // top-level groups that set the reversion point. Only blanks may follow the closing parenthesis.
  void run() {
    skip_blanks();
    if (i_ >= s_.size() || s_[i_] != '(') fail(i_, "a format must begin with '('");
    ++i_;
    list(1);
    skip_blanks();
    if (i_ < s_.size()) fail(i_, "text after the closing parenthesis");
  }

 private:
  // `at` is an index into the text, and the message counts positions from 1.
  [[noreturn]] void fail(std::size_t at, const std::string& what) const {
    throw FormatError("format " + quoted_token(s_) + ", position " + std::to_string(at + 1) +
                      ": " + what);
  }

  void skip_blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  bool digit_here() const { return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; }
  // Gives '\0' past the end, so callers can compare letters without checking the length first.
  char upper_here() const {
    if (i_ >= s_.size()) return '\0';
    char c = s_[i_];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }

  // Digits written together (a blank ends a number).
  long long number() {
    const std::size_t at = i_;
    long long v = 0;
    while (digit_here()) {
      v = v * 10 + (s_[i_] - '0');
      // The check runs after every digit, so v stays below ten times the limit plus 10 and cannot
      // overflow. For example, "1000000001" fails at its last digit.
      if (v > max_repeat) fail(at, "number too large");
      ++i_;
    }
    return v;
  }

  // The returned reference is to the vector's last element and stays valid only until the next op
  // is appended.
  Op& emit(OpKind kind, std::size_t at) {
    Op op;
    op.kind = kind;
    op.column = static_cast<int>(at) + 1;
    p_.ops.push_back(op);
    return p_.ops.back();
  }

  // The items of a parenthesised list up to and including its closing parenthesis.
  void list(int depth) {
    // Commas may be left out between items but may not lead, double or trail. "(I5 F3.1)" is
    // accepted, while "(,I5)", "(I5,,F3.1)" and "(I5,)" fail. "()" gives an empty list.
    bool need_item = false;  // after a comma
    bool first = true;
    for (;;) {
      skip_blanks();
      if (i_ >= s_.size()) fail(i_, "missing closing parenthesis");
      const char c = s_[i_];
      if (c == ')') {
        if (need_item) fail(i_, "an edit descriptor must follow the comma");
        ++i_;
        return;
      }
      if (c == ',') {
        if (need_item || first) fail(i_, "empty item between commas");
        need_item = true;
        ++i_;
        continue;
      }
      need_item = false;
      first = false;
      item(depth);
    }
  }

  void item(int depth) {
    const std::size_t at = i_;
    const char c = s_[i_];
    if (c == '/') {
      ++i_;
      emit(OpKind::Slash, at);
      return;
    }
    if (c == ':') {
      ++i_;
      emit(OpKind::Colon, at);
      return;
    }
    if (c == '\'' || c == '"') {
      literal();
      return;
    }
    if (c == '(') {
      group(1, at, depth);
      return;
    }
    // A sign is allowed only before a scale factor: "-2P" gives a Scale op with n = -2.
    if (c == '+' || c == '-') {
      ++i_;
      if (!digit_here()) fail(at, "a sign must be followed by a scale factor such as -1P");
      const long long k = number();
      skip_blanks();
      if (upper_here() != 'P') fail(i_, "a signed number must be a scale factor followed by P");
      ++i_;
      emit(OpKind::Scale, at).n = static_cast<int>(c == '-' ? -k : k);
      return;
    }
    if (digit_here()) {
      const long long r = number();
      skip_blanks();
      const char u = upper_here();
      // P and X are tested before the positivity check, so 0P is accepted but 0X is not.
      if (u == 'P') {
        ++i_;
        emit(OpKind::Scale, at).n = static_cast<int>(r);
        return;
      }
      if (u == 'X') {
        ++i_;
        if (r < 1) fail(at, "nX needs a positive n");
        emit(OpKind::X, at).n = static_cast<int>(r);
        return;
      }
      if (r < 1) fail(at, "a repeat count must be positive");
      if (u == '(') {
        group(static_cast<int>(r), at, depth);
        return;
      }
      if (u == '/') {
        ++i_;
        emit(OpKind::Slash, at).repeat = static_cast<int>(r);
        return;
      }
      if (u == 'H') fail(i_, "Hollerith (nH) texts are not supported; quote the text");
      if (u == 'I' || u == 'F' || u == 'E' || u == 'D' || u == 'G' || u == 'A') {
        descriptor(static_cast<int>(r), at);
        return;
      }
      fail(i_, "a repeat count must be followed by a data edit descriptor or a group");
    }
    descriptor(1, at);
  }

  // A doubled quote stands for one quote character. 'it''s' appends the four characters it's to
  // literals, and the op records their offset in n and 4 in len.
  void literal() {
    const std::size_t at = i_;
    const char q = s_[i_++];
    const auto offset = p_.literals.size();
    for (;;) {
      if (i_ >= s_.size()) fail(at, "unterminated quoted text");
      const char c = s_[i_++];
      if (c == q) {
        if (i_ < s_.size() && s_[i_] == q) {
          p_.literals += q;
          ++i_;
          continue;
        }
        break;
      }
      p_.literals += c;
    }
    Op& op = emit(OpKind::Literal, at);
    op.n = static_cast<int>(offset);
    op.len = static_cast<int>(p_.literals.size() - offset);
  }

  // The two ends point at each other through n: GroupBegin.n holds the GroupEnd index and
  // GroupEnd.n the GroupBegin index. The begin op is reached again by index because list may grow
  // the vector and move its elements. Each top-level group overwrites reversion, so the last one
  // wins: in "(I5,2(F8.2),3(I2))" reversion is the GroupBegin of 3(I2).
  void group(int repeat, std::size_t at, int depth) {
    if (depth >= max_group_depth) fail(at, "groups nested too deeply");
    ++i_;  // '('
    const auto begin = static_cast<int>(p_.ops.size());
    emit(OpKind::GroupBegin, at).repeat = repeat;
    if (depth == 1) p_.reversion = begin;
    list(depth + 1);
    const auto end = static_cast<int>(p_.ops.size());
    emit(OpKind::GroupEnd, i_ - 1).n = begin;
    p_.ops[begin].n = end;
  }

  // A width written right after the letter; -1 when there is none.
  int width(std::size_t at, int limit) {
    if (!digit_here()) return -1;
    const long long w = number();
    if (w > limit) fail(at, "field width too large");
    return static_cast<int>(w);
  }

  // The point and at least one digit are required; d may be 0, as in F8.0.
  int decimals(std::size_t at, const char* name) {
    if (i_ >= s_.size() || s_[i_] != '.')
      fail(i_, std::string(name) + " needs '.d' after its width");
    ++i_;
    if (!digit_here()) fail(i_, std::string("digits must follow the point of ") + name);
    const long long d = number();
    if (d > max_numeric_width) fail(at, "too many digits after the point");
    return static_cast<int>(d);
  }

  // Ee right after Xw.d.
  int exponent_digits() {
    if (upper_here() != 'E') return 0;
    const std::size_t at = i_;
    ++i_;
    if (!digit_here()) fail(at, "digits must follow the E of an exponent width");
    const long long e = number();
    if (e < 1 || e > 9) fail(at, "exponent width must be 1 to 9");
    return static_cast<int>(e);
  }

  void descriptor(int repeat, std::size_t at) {
    const char u = upper_here();
    if (u == '\0') fail(i_, "missing closing parenthesis");
    ++i_;
    auto data = [&](OpKind kind) -> Op& {
      Op& op = emit(kind, at);
      op.repeat = repeat;
      return op;
    };
    auto no_repeat = [&] {
      if (repeat != 1) fail(at, "a repeat count cannot stand before this descriptor");
    };
    switch (u) {
      // The .m part is read only after a width, and m may exceed w only for I0.
      case 'I': {
        Op& op = data(OpKind::I);
        op.w = width(at, max_numeric_width);
        if (op.w >= 0 && i_ < s_.size() && s_[i_] == '.') {
          ++i_;
          if (!digit_here()) fail(i_, "digits must follow the point of Iw.m");
          const long long m = number();
          if (op.w > 0 && m > op.w) fail(at, "Iw.m with m larger than w");
          op.d = static_cast<int>(m);
        }
        return;
      }
      // With no width, d stays -1 and edit_value writes the item as G in the default width.
      case 'F': {
        Op& op = data(OpKind::F);
        op.w = width(at, max_numeric_width);
        if (op.w >= 0) op.d = decimals(at, "F");
        return;
      }
      case 'E':
      case 'D':
      case 'G': {
        OpKind kind = u == 'E' ? OpKind::E : u == 'D' ? OpKind::D : OpKind::G;
        const char* name = u == 'E' ? "E" : u == 'D' ? "D" : "G";
        if (u == 'E' && upper_here() == 'S') {
          ++i_;
          kind = OpKind::ES;
          name = "ES";
        } else if (u == 'E' && upper_here() == 'N') {
          ++i_;
          kind = OpKind::EN;
          name = "EN";
        }
        Op& op = data(kind);
        op.w = width(at, max_numeric_width);
        if (op.w == 0 && kind == OpKind::G) {
          op.w = -1;  // G0: the default width
          return;
        }
        // Bare E and G take the default width; ES, EN and D must give one.
        if (op.w < 0) {
          if (kind != OpKind::E && kind != OpKind::G)
            fail(at, std::string(name) + " needs a width");
          return;
        }
        if (op.w == 0) fail(at, std::string(name) + " needs a positive width");
        op.d = decimals(at, name);
        // D takes no Ee part, so its e stays 0 and exponent_text picks the digit count.
        if (kind != OpKind::D) p_.ops.back().e = exponent_digits();
        return;
      }
      case 'A': {
        Op& op = data(OpKind::A);
        op.w = width(at, max_text_width);
        if (op.w == 0) fail(at, "A needs a positive width");
        return;
      }
      case 'X':
        no_repeat();
        emit(OpKind::X, at).n = 1;
        return;
      case 'T': {
        no_repeat();
        OpKind kind = OpKind::T;
        if (upper_here() == 'L') {
          kind = OpKind::TL;
          ++i_;
        } else if (upper_here() == 'R') {
          kind = OpKind::TR;
          ++i_;
        }
        const int n = width(at, max_text_width);
        if (n < 1) fail(at, "a tab descriptor needs a positive position");
        emit(kind, at).n = n;
        return;
      }
      case 'S': {
        no_repeat();
        OpKind kind = OpKind::S;
        if (upper_here() == 'P') {
          kind = OpKind::SP;
          ++i_;
        } else if (upper_here() == 'S') {
          kind = OpKind::SS;
          ++i_;
        }
        emit(kind, at);
        return;
      }
      case 'B': {
        no_repeat();
        if (upper_here() == 'N') {
          ++i_;
          emit(OpKind::BN, at);
          return;
        }
        if (upper_here() == 'Z') {
          ++i_;
          emit(OpKind::BZ, at);
          return;
        }
        fail(at, "B (binary) editing is not supported");
      }
      case 'P':
        fail(at, "a scale factor needs its number before P");
      default:
        break;
    }
    // Any letter not handled above ends here.
    fail(at, std::string("'") + s_[at] + "' is not a supported edit descriptor");
  }

  std::string_view s_;
  FormatProgram& p_;
  std::size_t i_ = 0;
};

// ---------------------------------------------------------------------------------------
// Fields.

constexpr int field_capacity = 2600;

// A field is built here and read through view(). len is its width in columns, at most
// field_capacity.
struct Field {
  char buf[field_capacity];
  int len = 0;
  std::string_view view() const { return {buf, static_cast<std::size_t>(len)}; }
};

// Widths below 1 give one asterisk, and widths beyond the buffer are cut to its size.
void stars(Field& f, int w) {
  w = std::clamp(w, 1, field_capacity);
  std::memset(f.buf, '*', static_cast<std::size_t>(w));
  f.len = w;
}

// Places a number in w columns (w = 0: the narrowest field): blanks, sign, the digits before
// the point, the point, the digits after it, the exponent.  A zero stands before the point
// when no digit does and there is room (always when the number would have no digit at all).
// Asterisks when it does not fit.
void assemble(Field& f, int w, char sign, std::string_view before, std::string_view after,
              std::string_view expo) {
  // Example: w = 6, sign '-', before empty, after "50". need is 1+0+1+2 = 4; it is below 6, so the
  // zero is added, need becomes 5, and one blank leads: " -0.50". With w = 3 and no sign, need 3
  // is not below 3, so the field is ".50".
  int need = (sign ? 1 : 0) + static_cast<int>(before.size() + 1 + after.size() + expo.size());
  bool zero = false;
  if (before.empty() && (after.empty() || w == 0 || need < w)) {
    zero = true;
    ++need;
  }
  if (w == 0) w = need;
  if (need > w || w > field_capacity) {
    stars(f, w);
    return;
  }
  char* p = f.buf;
  std::memset(p, ' ', static_cast<std::size_t>(w - need));
  p += w - need;
  if (sign) *p++ = sign;
  if (zero) *p++ = '0';
  auto copy = [&p](std::string_view s) {
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    p += s.size();
  };
  copy(before);
  *p++ = '.';
  copy(after);
  copy(expo);
  f.len = w;
}

void right_justify(Field& f, int w, std::string_view text) {
  // A width of 0 or less makes the field exactly as wide as the text.
  if (w <= 0) w = static_cast<int>(text.size());
  if (static_cast<int>(text.size()) > w || w > field_capacity) {
    stars(f, w);
    return;
  }
  std::memset(f.buf, ' ', static_cast<std::size_t>(w) - text.size());
  std::memcpy(f.buf + (w - text.size()), text.data(), text.size());
  f.len = w;
}

// Infinity and NaN as the Fortran run time writes them.
void put_special(Field& f, int w, double v, bool plus) {
  // NaN never shows a sign; a width of 0 means the narrowest field, 3 columns.
  if (std::isnan(v)) {
    if (w == 0) w = 3;
    if (w < 3) return stars(f, w);
    return right_justify(f, w, "NaN");
  }
  const bool neg = std::signbit(v);
  const char* sign = neg ? "-" : plus ? "+" : "";
  const int ns = *sign ? 1 : 0;
  if (w == 0) w = 3 + ns;
  if (w < 3 + ns) return stars(f, w);
  char text[12];
  // The long word needs 8 columns besides the sign: -Infinity fills 9 columns, while 4 to 8
  // columns get -Inf.
  std::snprintf(text, sizeof text, "%s%s", sign, w >= 8 + ns ? "Infinity" : "Inf");
  right_justify(f, w, text);
}

char sign_of(double v, bool plus) { return std::signbit(v) ? '-' : plus ? '+' : '\0'; }

// The value rounded to p significant digits (p >= 1): the digits into dig[0..p) and the
// exponent x with value = 0.d1d2...dp * 10^x.
int significant_digits(double a, int p, char* dig) {
  char tmp[field_capacity];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, a, std::chars_format::scientific, p - 1);
  const char* q = tmp;
  int k = 0;
  dig[k++] = *q++;
  if (*q == '.') {
    ++q;
    while (*q != 'e') dig[k++] = *q++;
  }
  ++q;  // 'e'
  const bool negative = *q == '-';
  ++q;
  int x = 0;
  while (q < r.ptr) x = x * 10 + (*q++ - '0');
  return (negative ? -x : x) + 1;
}

// Exponent part of E, ES, EN and D editing; false when the exponent does not fit.
bool exponent_text(int x, int e, char letter, char* out, int& n) {
  const int ax = x < 0 ? -x : x;
  char digits[12];
  int nd = 0;
  if (e > 0) {
    long long limit = 1;
    for (int k = 0; k < e; ++k) limit *= 10;
    if (ax >= limit) return false;
    nd = e;
  } else if (ax <= 99) {
    nd = 2;
  } else if (ax <= 999) {
    nd = 3;
    letter = '\0';  // 0.1000+100: the sign takes the place of the letter
  } else {
    return false;
  }
  for (int k = nd - 1, v = ax; k >= 0; --k, v /= 10) digits[k] = static_cast<char>('0' + v % 10);
  n = 0;
  if (letter) out[n++] = letter;
  out[n++] = x < 0 ? '-' : '+';
  std::memcpy(out + n, digits, static_cast<std::size_t>(nd));
  n += nd;
  return true;
}

// Negating through unsigned also handles the most negative value. Example: v = -42, w = 5, m = 3
// gives nd = 2, one added zero and need = 4, so the field is " -042". m = 0 with v = 0 writes no
// digits, only blanks.
void put_int(Field& f, int w, int m, long long v, bool plus) {
  char dig[24];
  const unsigned long long u =
      v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  int nd = static_cast<int>(std::to_chars(dig, dig + sizeof dig, u).ptr - dig);
  if (m == 0 && v == 0) nd = 0;
  const int zeros = m > nd ? m - nd : 0;
  const char sign = v < 0 ? '-' : plus ? '+' : '\0';
  const int need = (sign ? 1 : 0) + zeros + nd;
  // A field without a width takes 12 columns, or one more than the number when that is longer, so
  // at least one blank always leads it.
  if (w < 0) w = std::max(default_int_width, need + 1);
  if (w == 0) w = need;
  if (need > w || w > field_capacity) return stars(f, w);
  char* p = f.buf;
  std::memset(p, ' ', static_cast<std::size_t>(w - need));
  p += w - need;
  if (sign) *p++ = sign;
  std::memset(p, '0', static_cast<std::size_t>(zeros));
  p += zeros;
  std::memcpy(p, dig, static_cast<std::size_t>(nd));
  f.len = w;
}

// Holds 10^0 through 10^308; callers must keep n in that range.
double power_of_ten(int n) {
  static const auto table = [] {
    std::array<double, 309> t{};
    double p = 1;
    for (auto& v : t) {
      v = p;
      p *= 10;
    }
    return t;
  }();
  return table[static_cast<std::size_t>(n)];
}

void put_f(Field& f, int w, int d, double v, int scale, bool plus) {
  if (!std::isfinite(v)) return put_special(f, w, v, plus);
  double a = std::fabs(v);
  if (scale != 0) a *= std::pow(10.0, scale);
  // An integer part of more than w digits can never fit.
  if (w > 0 && w < 308 && a >= power_of_ten(w)) return stars(f, w);
  char tmp[field_capacity];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, a, std::chars_format::fixed, d);
  if (r.ec != std::errc()) return stars(f, w);
  const std::string_view text(tmp, static_cast<std::size_t>(r.ptr - tmp));
  const auto point = text.find('.');
  std::string_view before = text.substr(0, point);
  const std::string_view after =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // The lone "0" is dropped so that assemble decides whether a zero fits. F4.3 of 0.5 gives
  // ".500", while F5.3 gives "0.500".
  if (before == "0") before = {};
  assemble(f, w, sign_of(v, plus), before, after, {});
}

// E (0.ddd form, with the scale factor), ES (d.ddd), EN (engineering) and D editing.
void put_e(Field& f, OpKind kind, int w, int d, int e, double v, int scale, bool plus) {
  if (!std::isfinite(v)) return put_special(f, w, v, plus);
  const double a = std::fabs(v);
  char dig[field_capacity];
  int nbefore = 0;  // digits before the point
  int p = 0;        // significant digits
  int x = 0;        // exponent written
  int lead_zeros = 0;
  if (kind == OpKind::ES) {
    nbefore = 1;
    p = d + 1;
  } else if (kind == OpKind::EN) {
    p = d + 1;  // fixed below
  } else if (scale <= 0) {
    // A scale of -d or less leaves no significant digit, and one of d+2 or more leaves none after
    // the point; either case gives stars.
    if (scale <= -d) return stars(f, w);
    lead_zeros = -scale;
    p = d + scale;
  } else {
    if (scale >= d + 2) return stars(f, w);
    nbefore = scale;
    p = d + 1;
  }
  if (a == 0) {
    if (kind == OpKind::EN) nbefore = 1;
    std::memset(dig, '0', static_cast<std::size_t>(p));
    x = 0;
  } else if (kind == OpKind::EN) {
    // One to three digits before the point and an exponent that is a multiple of three.
    char probe[24];
    // The decimal exponent is taken at 20 digits, before rounding to p. nbefore is x10 mod 3 made
    // non-negative, plus 1. Example: 12344 with d = 2 gives x10 = 4, so nbefore = 2, p = 4, dig
    // "1234", x = 3, and the field is 12.34E+03.
    int x10 = significant_digits(a, 20, probe) - 1;  // the value is d.ddd * 10^x10
    nbefore = ((x10 % 3) + 3) % 3 + 1;
    p = nbefore + d;
    const int xr = significant_digits(a, p, dig) - 1;
    // Example: 999.96 with d = 1 has x10 = 2 and p = 4. Rounding gives 1.000e+03, so xr = 3,
    // nbefore becomes 1, p becomes 2, dig becomes "10", and the field is 1.0E+03.
    if (xr != x10) {
      // Rounding carried into the next power of ten: 1 followed by zeros there.
      x10 = xr;
      nbefore = ((x10 % 3) + 3) % 3 + 1;
      p = nbefore + d;
      dig[0] = '1';
      std::memset(dig + 1, '0', static_cast<std::size_t>(p - 1));
    }
    x = x10 - (nbefore - 1);
  } else {
    const int xf = significant_digits(a, p, dig);  // value = 0.ddd * 10^xf
    // Putting k digits before the point lowers the exponent by k, so with scale 2, 0.1235*10^4 is
    // written as 12.35E+02.
    x = kind == OpKind::ES ? xf - 1 : xf - scale;
  }
  char after[field_capacity];
  std::memset(after, '0', static_cast<std::size_t>(lead_zeros));
  std::memcpy(after + lead_zeros, dig + nbefore, static_cast<std::size_t>(p - nbefore));
  char expo[16];
  int ne = 0;
  // An exponent that does not fit its digits gives stars rather than a wrong number.
  if (!exponent_text(x, e, kind == OpKind::D ? 'D' : 'E', expo, ne)) return stars(f, w);
  assemble(f, w, sign_of(v, plus), {dig, static_cast<std::size_t>(nbefore)},
           {after, static_cast<std::size_t>(lead_zeros + p - nbefore)},
           {expo, static_cast<std::size_t>(ne)});
}

// Gw.d[Ee]: F editing followed by blanks when the magnitude allows it, E editing otherwise.
void put_g(Field& f, int w, int d, int e, double v, int scale, bool plus) {
  if (!std::isfinite(v)) return put_special(f, w, v, plus);
  const double a = std::fabs(v);
  // The blanks take the place of the exponent part, so F and E fields of one G descriptor line up.
  const int blanks = e > 0 ? e + 2 : 4;
  int decimals = -1;
  if (d > 0) {
    if (a == 0) {
      decimals = d - 1;
    } else {
      char dig[field_capacity];
      const int x = significant_digits(a, d, dig);  // after rounding to d digits
      // x is the exponent of the 0.ddd form after rounding to d digits, so rounding that carries
      // into the next power of ten is counted. Example: G10.3 of 12.5 gives x = 2, so the value is
      // written as F6.1 "  12.5" followed by 4 blanks. 0.05 has x = -1 and goes to E.
      if (x >= 0 && x <= d) decimals = d - x;
    }
  }
  if (decimals < 0) return put_e(f, OpKind::E, w, d, e, v, scale, plus);
  if (w - blanks < 1) return stars(f, w);
  // The scale factor takes effect only when E editing is chosen.
  put_f(f, w - blanks, decimals, v, 0, plus);
  // A G field whose F part overflows is all stars, across its full width.
  if (f.buf[0] == '*') return stars(f, w);
  std::memset(f.buf + f.len, ' ', static_cast<std::size_t>(blanks));
  f.len += blanks;
}

// ---------------------------------------------------------------------------------------
// Items.

struct Value {
  // kind tells which of i, x or s holds the value.
  enum Kind { integer, real, text } kind = integer;
  long long i = 0;
  double x = 0;
  std::string_view s;
};

// value() indices 0 to 2 are single integer, real and text items; 3 to 5 are spans of int, double
// and long long. k_ is the item and j_ the element within a span.
class ItemCursor {
 public:
  explicit ItemCursor(std::span<const Item> items) : items_(items) {}

  // Empty spans are skipped here, so take must only follow a true more().
  bool more() {
    while (k_ < items_.size()) {
      const auto& v = items_[k_].value();
      std::size_t n = 1;
      if (auto* si = std::get_if<std::span<const int>>(&v)) n = si->size();
      else if (auto* sd = std::get_if<std::span<const double>>(&v)) n = sd->size();
      else if (auto* sl = std::get_if<std::span<const long long>>(&v)) n = sl->size();
      if (j_ < n) return true;
      ++k_;
      j_ = 0;
    }
    return false;
  }

  // The next value (more() must have been true).
  Value take() {
    const auto& v = items_[k_].value();
    Value out;
    switch (v.index()) {
      case 0: out.i = std::get<0>(v); break;
      case 1: out.kind = Value::real; out.x = std::get<1>(v); break;
      case 2: out.kind = Value::text; out.s = std::get<2>(v); break;
      case 3: out.i = std::get<3>(v)[j_]; break;
      case 4: out.kind = Value::real; out.x = std::get<4>(v)[j_]; break;
      case 5: out.i = std::get<5>(v)[j_]; break;
    }
    if (v.index() >= 3) {
      ++j_;
    } else {
      ++k_;
      j_ = 0;
    }
    return out;
  }

 private:
  std::span<const Item> items_;
  std::size_t k_ = 0;
  std::size_t j_ = 0;
};

// One record under construction at the end of the caller's string, with the position of the
// next character (T, TL, TR and X move it; a field written beyond the end of the record is
// preceded by blanks, one written inside it overwrites).
class RecordWriter {
 public:
  explicit RecordWriter(std::string& out) : out_(out), start_(out.size()) {}

  // A put past the end pads with blanks; one inside overwrites and appends the rest. Example: on
  // "ABCDE" at position 3, putting "XYZ" overwrites DE with XY, appends Z, and leaves pos at 6.
  void put(std::string_view s) {
    const std::size_t len = out_.size() - start_;
    if (pos_ >= len) {
      if (pos_ > len) out_.append(pos_ - len, ' ');
      out_.append(s);
    } else {
      const std::size_t inside = std::min(s.size(), len - pos_);
      std::memcpy(out_.data() + start_ + pos_, s.data(), inside);
      out_.append(s.substr(inside));
    }
    pos_ += s.size();
  }
  std::size_t pos() const { return pos_; }
  // Moving writes nothing. Blanks appear only when a later put lands past the end, so a trailing X
  // or TR leaves the record unchanged.
  void move_to(std::size_t pos) { pos_ = pos; }
  void end_record() {
    out_ += '\n';
    start_ = out_.size();
    pos_ = 0;
  }

 private:
  std::string& out_;
  std::size_t start_;
  std::size_t pos_ = 0;
};

[[noreturn]] void mismatch(const Format& fmt, const Op& op, const char* what) {
  throw std::logic_error("format \"" + fmt.text() + "\": the " + kind_name(op.kind) +
                         " descriptor at position " + std::to_string(op.column) +
                         " cannot write " + what);
}

// One data item under one data descriptor.
void edit_value(Field& f, const Format& fmt, const Op& op, const Value& val, int scale,
                bool plus) {
  // Only texts go through A, and A takes nothing else.
  if (op.kind == OpKind::A) {
    if (val.kind != Value::text) mismatch(fmt, op, "a number");
    return;  // written by the caller
  }
  if (val.kind == Value::text) mismatch(fmt, op, "a text");
  // Integers may go through F, E and G as doubles, but reals cannot go through I.
  if (op.kind == OpKind::I) {
    if (val.kind != Value::integer) mismatch(fmt, op, "a real value");
    return put_int(f, op.w, op.d, val.i, plus);
  }
  const double x = val.kind == Value::real ? val.x : static_cast<double>(val.i);
  // Parsed formats reach this point without a width only for E, F and G; all but E are written as
  // default G.
  if (op.w < 0) {
    if (op.kind == OpKind::E)
      return put_e(f, OpKind::E, default_real_width, default_real_digits, default_real_exponent,
                   x, scale, plus);
    return put_g(f, default_real_width, default_real_digits, default_real_exponent, x, scale,
                 plus);
  }
  switch (op.kind) {
    case OpKind::F: return put_f(f, op.w, op.d, x, scale, plus);
    case OpKind::G: return put_g(f, op.w, op.d, op.e, x, scale, plus);
    default: return put_e(f, op.kind, op.w, op.d, op.e, x, scale, plus);
  }
}

void put_text(RecordWriter& rec, int w, std::string_view s) {
  // A without a width writes the whole text. A longer text is cut to its first w characters, and a
  // shorter one is right-aligned: A5 of "ab" gives "   ab".
  if (w < 0 || static_cast<std::size_t>(w) == s.size()) return rec.put(s);
  if (static_cast<std::size_t>(w) < s.size()) return rec.put(s.substr(0, w));
  // A shorter text stands right-aligned behind blanks.
  static constexpr char blanks[] = "                                ";
  std::size_t left = w - s.size();
  while (left > 0) {
    const std::size_t n = std::min(left, sizeof blanks - 1);
    rec.put({blanks, n});
    left -= n;
  }
  rec.put(s);
}

std::string field_string(const Field& f) { return std::string(f.view()); }

// A numeric field too narrow for its value, widened: the same descriptor in the narrowest
// width that shows the value (at most 64 columns more), else the value in the default width of
// a real; set off by a blank from what precedes it.
void widen(Field& f, const Format& fmt, Op op, const Value& val, int scale, bool plus) {
  // Example: F5.2 of 12345.6 gives stars at widths 6 and 7, then "12345.60" at width 8. The blank
  // added below makes " 12345.60".
  const int given = std::max(op.w, 0);
  for (op.w = given + 1; op.w <= given + 64; ++op.w) {
    edit_value(f, fmt, op, val, scale, plus);
    if (f.buf[0] != '*') break;
  }
  if (f.buf[0] == '*') {
    const double x = val.kind == Value::real ? val.x : static_cast<double>(val.i);
    put_g(f, default_real_width, default_real_digits, default_real_exponent, x, 0, plus);
  }
  // A field that already begins with a blank is kept as it is.
  if (f.buf[0] != ' ') {
    std::memmove(f.buf + 1, f.buf, static_cast<std::size_t>(std::min(f.len, field_capacity - 1)));
    f.buf[0] = ' ';
    f.len = std::min(f.len + 1, field_capacity);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------

Format Format::parse(std::string_view text) {
  auto prog = std::make_shared<FormatProgram>();
  // A bad text throws FormatError from run(), before any Format exists.
  Parser(text, *prog).run();
  Format f;
  f.prog_ = std::move(prog);
  f.text_ = std::string(text);
  return f;
}

const Format& cached_format(std::string_view text) {
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // Each thread has its own cache, whose entries are never removed. Element references in an
  // unordered_map survive rehashing, so the returned reference stays valid for the thread's life.
  // The transparent hash lets a string_view look up entries without building a string.
  thread_local std::unordered_map<std::string, Format, Hash, std::equal_to<>> cache;
  if (auto it = cache.find(text); it != cache.end()) return it->second;
  // If parsing throws, nothing is inserted, so the same bad text throws again on its next use.
  return cache.emplace(std::string(text), Format::parse(text)).first->second;
}

void write_formatted(std::string& out, const Format& fmt, std::span<const Item> items,
                     Overflow overflow) {
  const FormatProgram& prog = fmt.program();
  FormatCursor cursor(prog);
  ItemCursor it(items);
  RecordWriter rec(out);
  Field field;
  int scale = 0;
  bool plus = false;
  int taken = 0;  // items written since the start or the last reversion
  for (;;) {
    const Op* op = cursor.next();
    // Example: "(I5)" with three items writes three records. At the end of the format with no
    // items left, the loop stops; otherwise the format ends the record and reverts.
    if (op == nullptr) {
      if (!it.more()) break;
      // Reversion must reach a data descriptor, or the items would never be written.
      if (taken == 0)
        throw std::logic_error("format \"" + fmt.text() +
                               "\" has no data edit descriptor for the items left");
      taken = 0;
      rec.end_record();
      cursor.revert();
      continue;
    }
    if (is_data(op->kind)) {
      // Items ran out at a data descriptor: the literals and positioning before it have been
      // written, and nothing after it is.
      if (!it.more()) break;
      ++taken;
      const Value v = it.take();
      edit_value(field, fmt, *op, v, scale, plus);
      // The len > 0 test passes over an empty field, such as I0.0 of zero, which has no first
      // character to check.
      if (overflow == Overflow::widen && op->kind != OpKind::A && field.len > 0 &&
          field.buf[0] == '*')
        widen(field, fmt, *op, v, scale, plus);
      if (op->kind == OpKind::A)
        put_text(rec, op->w, v.s);
      else
        rec.put(field.view());
      continue;
    }
    switch (op->kind) {
      case OpKind::X:
      case OpKind::TR: rec.move_to(rec.pos() + op->n); break;
      // T counts columns from 1, while record positions count from 0.
      case OpKind::T: rec.move_to(op->n - 1); break;
      case OpKind::TL:
        // TL stops at the start of the record.
        rec.move_to(rec.pos() > static_cast<std::size_t>(op->n) ? rec.pos() - op->n : 0);
        break;
      case OpKind::Literal:
        rec.put(std::string_view(prog.literals).substr(op->n, op->len));
        break;
      case OpKind::Slash: rec.end_record(); break;
      case OpKind::Colon:
        // A colon ends the output when no items are left, even with literals after it.
        if (!it.more()) goto done;
        break;
      // Scale and sign mode persist across records and reversion; revert does not reset them.
      case OpKind::Scale: scale = op->n; break;
      case OpKind::SP: plus = true; break;
      case OpKind::SS:
      case OpKind::S: plus = false; break;
      default: break;  // BN, BZ: input only
    }
  }
done:
  // Every call ends with a newline, even with no items: "(A)" with none writes just "\n".
  rec.end_record();
}

std::string format_records(const Format& fmt, std::span<const Item> items, Overflow overflow) {
  std::string out;
  write_formatted(out, fmt, items, overflow);
  return out;
}

std::string list_record(std::span<const Item> items) {
  // One record without a newline, led by a blank. Integers are written as put_int with the default
  // width and reals as G25.16E3. Texts are added with nothing between them.
  std::string out(1, ' ');
  ItemCursor it(items);
  Field field;
  while (it.more()) {
    const Value v = it.take();
    switch (v.kind) {
      case Value::text: out += v.s; break;
      case Value::integer:
        put_int(field, -1, -1, v.i, false);
        out += field.view();
        break;
      case Value::real:
        put_g(field, list_real_width, list_real_digits, list_real_exponent, v.x, 0, false);
        out += field.view();
        break;
    }
  }
  return out;
}

// These helpers never print a plus sign and apply no scale factor. Like formatted fields, they
// give asterisks when the value does not fit.
std::string edit_i(long long v, int w, int m) {
  Field f;
  put_int(f, w, m, v, false);
  return field_string(f);
}

std::string edit_f(double v, int w, int d) {
  Field f;
  put_f(f, w, d, v, 0, false);
  return field_string(f);
}

std::string edit_e(double v, int w, int d, int e) {
  Field f;
  put_e(f, OpKind::E, w, d, e, v, 0, false);
  return field_string(f);
}

std::string edit_es(double v, int w, int d, int e) {
  Field f;
  put_e(f, OpKind::ES, w, d, e, v, 0, false);
  return field_string(f);
}

std::string edit_g(double v, int w, int d, int e) {
  Field f;
  put_g(f, w, d, e, v, 0, false);
  return field_string(f);
}

}  // namespace porvane::fio
