// The parsed form of a format text, shared by the formatted writer and the fixed-format
// reader of the I/O layer (not for use outside src/base/fortran_*.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/fortran_format.hpp"

namespace porvane::fio {

enum class OpKind : std::uint8_t {
  // data edit descriptors: each takes one item
  I, F, E, ES, EN, D, G, A,
  // control and position descriptors
  X, T, TL, TR, Literal, Slash, Colon, Scale, BN, BZ, SP, SS, S,
  GroupBegin, GroupEnd,
};

inline bool is_data(OpKind k) { return k <= OpKind::A; }

// The letters of a data edit descriptor, for messages.
inline const char* kind_name(OpKind k) {
  switch (k) {
    case OpKind::I: return "I";
    case OpKind::F: return "F";
    case OpKind::E: return "E";
    case OpKind::ES: return "ES";
    case OpKind::EN: return "EN";
    case OpKind::D: return "D";
    case OpKind::G: return "G";
    case OpKind::A: return "A";
    default: return "?";
  }
}

struct Op {
  OpKind kind = OpKind::I;
  int repeat = 1;  // data descriptors, slashes and groups
  int w = -1;      // field width; -1 when none was given (default width)
  int d = -1;      // digits after the point; for I the minimum digit count (-1: none)
  int e = 0;       // exponent digits of Ee (0: not given)
  int n = 0;       // X/T/TL/TR position count, P factor, literal offset, matching group op
  int len = 0;     // literal length
  int column = 0;  // position of the descriptor in the text, from 1
};

inline constexpr int max_group_depth = 32;

struct FormatProgram {
  std::vector<Op> ops;    // the items inside the outer parentheses, groups bracketed
  std::string literals;   // the texts of the quoted literals, one after another
  int reversion = 0;     // where the format starts again when items remain at its end
};

// Walks the descriptors in the order they act: a data descriptor with a repeat count comes
// once per repetition, a slash once per count, groups are entered and repeated.
class FormatCursor {
 public:
  explicit FormatCursor(const FormatProgram& p) : p_(p) {}

  // The next descriptor, or nullptr at the closing parenthesis of the format.
  const Op* next() {
    const auto size = static_cast<int>(p_.ops.size());
    for (;;) {
      if (pc_ >= size) return nullptr;
      const Op& op = p_.ops[pc_];
      if (op.kind == OpKind::GroupBegin) {
        stack_[depth_++] = {pc_, op.repeat};
        ++pc_;
        continue;
      }
      if (op.kind == OpKind::GroupEnd) {
        Level& level = stack_[depth_ - 1];
        if (--level.left > 0) {
          pc_ = level.begin + 1;
        } else {
          --depth_;
          ++pc_;
        }
        continue;
      }
      if (op.repeat > 1) {
        if (left_ == 0) left_ = op.repeat;
        if (--left_ == 0) ++pc_;
        return &op;
      }
      ++pc_;
      return &op;
    }
  }

  // Format reversion: continues at the last top-level group (with its repeat count), or at
  // the start of the format when it has none.
  void revert() {
    pc_ = p_.reversion;
    depth_ = 0;
    left_ = 0;
  }

 private:
  struct Level {
    int begin;
    int left;
  };
  const FormatProgram& p_;
  int pc_ = 0;
  int left_ = 0;  // repetitions still to come of the descriptor at pc_ (0: not begun)
  int depth_ = 0;
  Level stack_[max_group_depth + 1] = {};
};

}  // namespace porvane::fio
