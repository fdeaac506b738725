// Field counting of the atmospheric table's lines, for both separators.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "atmcheck/atm_checker.hpp"

namespace {

using porvane::atmcheck::count_fields;

struct FieldCase {
  const char* name;
  std::string line;
  char separator;
  std::int64_t fields;
};

// Shown by the test runner in place of the bytes of the case.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class CountFields : public testing::TestWithParam<FieldCase> {};

TEST_P(CountFields, CountsFieldsOfLine) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(count_fields(c.line, c.separator), c.fields);
}

const FieldCase kCases[] = {
    // Blank separator: maximal runs of non-blank characters.
    {"blank_single_value", "365", ' ', 1},
    {"blank_two_values", "365 14", ' ', 2},
    {"blank_repeated", "1.0   2.5    3", ' ', 3},
    {"blank_leading", "   1 2", ' ', 2},
    {"blank_trailing", "1 2    ", ' ', 2},
    {"blank_leading_and_trailing", "  1  2  3  ", ' ', 3},
    {"blank_only_blanks", "    ", ' ', 0},
    {"blank_one_blank", " ", ' ', 0},
    {"blank_tab_is_ordinary", "1\t2\t3", ' ', 1},
    {"blank_tab_inside_field", "1\t2 3", ' ', 2},
    {"blank_fourteen_values", "1 2 3 4 5 6 7 8 9 10 11 12 13 14", ' ', 14},
    {"blank_carriage_return_is_ordinary", "1 2 \r", ' ', 3},
    // TAB separator: every TAB ends a field, except one TAB at the end of the line.
    {"tab_single_value", "365", '\t', 1},
    {"tab_two_values", "365\t14", '\t', 2},
    {"tab_blank_is_ordinary", "365 14", '\t', 1},
    {"tab_blanks_inside_fields", " 1.5 \t 2 \t3", '\t', 3},
    {"tab_one_trailing", "1\t2\t", '\t', 2},
    {"tab_fourteen_values",
     "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14", '\t', 14},
    {"tab_fourteen_values_trailing",
     "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t", '\t', 14},
    // Empty fields count.
    {"tab_two_in_a_row", "a\t\tb", '\t', 3},
    {"tab_three_in_a_row", "a\t\t\tb", '\t', 4},
    {"tab_leading", "\ta\tb", '\t', 3},
    {"tab_two_leading", "\t\ta", '\t', 3},
    {"tab_two_trailing", "a\tb\t\t", '\t', 3},
    {"tab_only_one", "\t", '\t', 1},
    {"tab_only_two", "\t\t", '\t', 2},
    {"tab_blank_between_two", "a\t \tb", '\t', 3},
    // An empty line has no field.
    {"blank_empty_line", "", ' ', 0},
    {"tab_empty_line", "", '\t', 0},
};

INSTANTIATE_TEST_SUITE_P(atmcheck, CountFields, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FieldCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
