// Formatted output.  Every expected text is worked out by hand from the edit-descriptor rules
// (field widths, rounding of the exact binary value, the optional zero before the point,
// exponent forms, G switching, reversion).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/fortran_format.hpp"

using namespace porvane::fio;

namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// One value under a one-descriptor format, without the record end.
std::string one(const std::string& fmt, Item item) {
  std::string s = format_records(Format::parse(fmt), std::span<const Item>(&item, 1));
  EXPECT_FALSE(s.empty());
  if (!s.empty()) s.pop_back();
  return s;
}

struct FieldCase {
  const char* fmt;
  double value;
  const char* expected;
};

constexpr double inf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(FortranWrite, IntegerFields) {
  struct Case {
    const char* fmt;
    long long value;
    const char* expected;
  };
  const Case cases[] = {
      {"(I5)", 42, "   42"},
      {"(I5)", -42, "  -42"},
      {"(I5.3)", 7, "  007"},
      {"(I5.3)", -7, " -007"},
      {"(I3.0)", 0, "   "},         // Iw.0 writes a zero as blanks
      {"(I3)", 1234, "***"},         // too wide
      {"(I3)", -99, "-99"},
      {"(I3)", -100, "***"},         // the sign needs a column too
      {"(I1)", 0, "0"},
      {"(I0)", -345, "-345"},        // narrowest field
      {"(SP,I4)", 5, "  +5"},
      {"(I)", 7, "           7"},    // default width 12
      {"(I)", -2147483648LL, " -2147483648"},
      {"(I)", 123456789012345LL, " 123456789012345"},  // wider, still blank-led
  };
  for (const auto& c : cases) EXPECT_EQ(one(c.fmt, c.value), c.expected) << c.fmt << " " << c.value;
  EXPECT_EQ(edit_i(42, 5), "   42");
  EXPECT_EQ(edit_i(5, 4, 3), " 005");
}

TEST(FortranWrite, FixedPointFields) {
  const FieldCase cases[] = {
      {"(F5.1)", 0.5, "  0.5"},
      {"(F8.3)", 1.0, "   1.000"},
      {"(F5.1)", -0.0, " -0.0"},     // the sign of a negative zero is written
      {"(F5.1)", -0.001, " -0.0"},   // and of a value rounded to zero
      {"(F4.1)", -0.001, "-0.0"},
      {"(F3.1)", -0.04, "-.0"},      // no room for the zero before the point
      {"(F3.1)", 0.5, "0.5"},
      {"(F2.1)", 0.5, ".5"},
      {"(F2.1)", -0.5, "**"},
      {"(F3.0)", 2.5, " 2."},        // exact tie: to even
      {"(F3.0)", 3.5, " 4."},
      {"(F2.0)", 0.4, "0."},
      {"(F1.0)", 0.4, "*"},          // a field needs at least one digit
      {"(F8.2)", 0.125, "    0.12"},  // exact binary tie: to even
      {"(F8.2)", 0.375, "    0.38"},
      {"(F8.2)", 2.675, "    2.67"},  // 2.675 is stored as 2.67499999...
      {"(F6.2)", 9.999, " 10.00"},    // rounding carries into a new digit
      {"(F10.3)", -12345.678, "-12345.678"},
      {"(F10.3)", -99999.9999, "**********"},
      {"(F10.3)", 1e10, "**********"},
      {"(F7.2)", 1e-300, "   0.00"},
      {"(F7.2)", -1e-300, "  -0.00"},
      {"(F0.3)", 2.5, "2.500"},
      {"(2PF10.3)", 1.5, "   150.000"},  // scale factor multiplies F output
      {"(SP,F8.2)", 1.5, "   +1.50"},
      {"(F10.3)", inf, "  Infinity"},
      {"(F10.3)", -inf, " -Infinity"},
      {"(F5.1)", -inf, " -Inf"},
      {"(F2.1)", inf, "**"},
      {"(F3.1)", std::nan(""), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(one(c.fmt, c.value), c.expected) << c.fmt << " " << c.value;
  EXPECT_EQ(edit_f(0.5, 5, 1), "  0.5");
}

TEST(FortranWrite, ExponentFields) {
  const FieldCase cases[] = {
      {"(E15.6)", 86400.0, "   0.864000E+05"},
      {"(E15.6)", 1.0, "   0.100000E+01"},
      {"(E15.6)", 0.0, "   0.000000E+00"},
      {"(E15.6)", -0.0, "  -0.000000E+00"},
      {"(E25.14)", 3600.0, "     0.36000000000000E+04"},
      {"(E13.6)", 6.02214076e23, " 0.602214E+24"},
      {"(E12.5)", -1.5, "-0.15000E+01"},
      {"(E11.5)", -1.5, "-.15000E+01"},  // the optional zero goes first
      {"(E10.5)", -1.5, "**********"},
      {"(E9.3)", 0.9995, "0.100E+01"},   // 0.9995 is stored just above the tie
      {"(E9.3)", 0.99949, "0.999E+00"},
      // Exponents beyond 99 take the place of the letter.
      {"(E10.4)", 1e100, "0.1000+101"},
      {"(E11.4)", 1e100, " 0.1000+101"},
      {"(E10.4)", 1e-100, "0.1000E-99"},
      {"(E12.4)", -1e-120, " -0.1000-119"},
      {"(E11.3)", 1e300, "  0.100+301"},
      // Ee: e exponent digits, asterisks when the exponent needs more.
      {"(E12.4E3)", 1e100, " 0.1000E+101"},
      {"(E12.4E3)", 1.5, " 0.1500E+001"},
      {"(E12.4E1)", 1e8, "   0.1000E+9"},
      {"(E12.4E1)", 1e9, "************"},
      // Scientific and engineering forms, D exponent letter.
      {"(ES12.4)", 12345.678, "  1.2346E+04"},
      {"(ES12.4)", -0.00012345, " -1.2345E-04"},
      {"(ES12.4E3)", 1e-5, " 1.0000E-005"},
      {"(ES10.3)", 0.0, " 0.000E+00"},
      {"(ES10.3)", 9.9996, " 1.000E+01"},
      {"(EN12.3)", 12345.678, "  12.346E+03"},
      {"(EN12.3)", 999.96, " 999.960E+00"},
      {"(EN12.3)", 999.9996, "   1.000E+03"},
      {"(EN11.1)", 99.96, "  100.0E+00"},  // carries from 2 to 3 digits before the point
      {"(EN12.3)", 0.0012, "   1.200E-03"},
      {"(EN12.3)", 0.0, "   0.000E+00"},
      {"(D12.5)", 1.5, " 0.15000D+01"},
      // Scale factors on E.
      {"(1PE12.4)", 1.5, "  1.5000E+00"},
      {"(2PE12.4)", 1.5, "  15.000E-01"},
      {"(-1PE12.4)", 1.5, "  0.0150E+02"},
      {"(SP,E12.4)", 1.5, " +0.1500E+01"},
      {"(E8.1)", inf, "Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(one(c.fmt, c.value), c.expected) << c.fmt << " " << c.value;
  EXPECT_EQ(edit_e(86400.0, 15, 6), "   0.864000E+05");
  EXPECT_EQ(edit_e(1e100, 12, 4, 3), " 0.1000E+101");
  EXPECT_EQ(edit_es(12345.678, 12, 4), "  1.2346E+04");
}

TEST(FortranWrite, GeneralFieldsSwitchBetweenFixedAndExponentForms) {
  const FieldCase cases[] = {
      {"(G15.3)", 0.0, "       0.00    "},      // zero: F(w-4).(d-1) and 4 blanks
      {"(G10.3)", -0.0, " -0.00    "},
      {"(G15.3)", 1.0, "       1.00    "},
      {"(G15.3)", 0.1, "      0.100    "},
      {"(G15.3)", 0.09996, "      0.100    "},  // rounds up into the F range
      {"(G15.3)", 0.09994, "      0.999E-01"},  // stays below 0.1 - 0.5e-4
      {"(G15.3)", 999.4, "       999.    "},
      {"(G15.3)", 999.6, "      0.100E+04"},  // rounds to 1000: beyond 10^d - 0.5
      {"(G15.3)", -123.456, "      -123.    "},
      {"(G15.3)", 1e10, "      0.100E+11"},
      {"(G11.5)", 86400.0, " 86400.    "},
      {"(G11.5)", 99999.4, " 99999.    "},
      {"(G11.5)", 99999.6, "0.10000E+06"},
      {"(G11.5)", 123456.0, "0.12346E+06"},
      {"(G11.5)", 0.5, "0.50000    "},
      {"(G11.5)", -0.5, "-.50000    "},
      {"(G8.2)", 5.0, " 5.0    "},
      {"(G6.2)", -5.0, "******"},
      // Ee: e + 2 trailing blanks in the F form.
      {"(G12.4E3)", 1.5, "  1.500     "},
      {"(G12.4E3)", 1e5, " 0.1000E+006"},
      // The scale factor acts on the E form only.
      {"(1PG12.4)", 1.5, "   1.500    "},
      {"(1PG12.4)", 1.5e6, "  1.5000E+06"},
  };
  for (const auto& c : cases) EXPECT_EQ(one(c.fmt, c.value), c.expected) << c.fmt << " " << c.value;
  EXPECT_EQ(edit_g(0.0, 15, 3), "       0.00    ");
  EXPECT_EQ(edit_g(1e5, 12, 4, 3), " 0.1000E+006");
}

TEST(FortranWrite, IntegersUnderRealDescriptorsAreConverted) {
  EXPECT_EQ(one("(F6.1)", 3), "   3.0");
  EXPECT_EQ(one("(G10.3)", 2), "  2.00    ");
  EXPECT_EQ(one("(E10.3)", -4), "-0.400E+01");
}

TEST(FortranWrite, DefaultWidthsKeepFieldsApart) {
  // I -> I12, E -> E26.17E3, F and G -> G26.17E3: the longest values keep a leading blank.
  EXPECT_EQ(format_records("(I,E,G)", {5, -0.1, -0.1}),
            "           5 -0.10000000000000001E+000 -0.10000000000000001     \n");
  EXPECT_EQ(format_records("(F)", {1.5}), "   1.5000000000000000     \n");
  EXPECT_EQ(format_records("(E)", {1e300}), "  0.10000000000000001E+301\n");
  EXPECT_EQ(format_records("(G)", {-0x1p-1000}), " -0.93326361850321888E-301\n");
  EXPECT_EQ(format_records("(G)", {0.0}), "   0.0000000000000000     \n");
  EXPECT_EQ(format_records("(3I)", {1, -22, 333}),
            "           1         -22         333\n");
}

TEST(FortranWrite, Records) {
  const std::vector<int> seven{1, 2, 3, 4, 5, 6, 7};
  const std::vector<double> five{1.5, -2.25, 3, 4, 5};
  struct Case {
    const char* what;
    std::string got;
    std::string expected;
  };
  const Case cases[] = {
      {"reversion at the last top-level group", format_records("(I3,2(1X,I2))", {seven}),
       "  1  2  3\n  4  5\n  6  7\n"},
      {"literal after the last item is written",
       format_records("(I3,2(1X,I2),'|')", {seven}), "  1  2  3|\n  4  5|\n  6  7|\n"},
      {"colon stops before the literal", format_records("(I3,2(1X,I2),:,'|')", {seven}),
       "  1  2  3|\n  4  5|\n  6  7\n"},
      {"output stops at a data descriptor without item",
       format_records("(1X,'a',I3,' b',I3,' c')", {1}), " a  1 b\n"},
      {"all items", format_records("(1X,'a',I3,' b',I3,' c')", {1, 2}), " a  1 b  2 c\n"},
      {"slash", format_records("(I3/I3)", {1, 2}), "  1\n  2\n"},
      {"slash after the last item", format_records("(I3/)", {1}), "  1\n\n"},
      {"repeated slash", format_records("(2/,I2)", {5}), "\n\n 5\n"},
      {"trailing X writes nothing", format_records("(I3,5X)", {1}), "  1\n"},
      {"X before a literal", format_records("(I3,5X,'x')", {1}), "  1     x\n"},
      {"tabs", format_records("(I3,T10,I3,TL6,I2)", {1, 2, 3}), "  1    3   2\n"},
      {"TR", format_records("(I3,TR2,I3)", {1, 2}), "  1    2\n"},
      {"A widths", format_records("(A,'|',A3,'|',A6,'|')", {"abc", "abcdef", "abc"}),
       "abc|abc|   abc|\n"},
      {"I with minimum digits", format_records("(I5.3,I3.0,'|',I4.0,'|',I2)", {7, 0, 5, 123}),
       "  007   |   5|**\n"},
      {"nested groups and reversion", format_records("(2(I2,2(1X,I1)),'|')", {seven}),
       " 1 2 3 4 5 6|\n 7\n"},
      {"literals in a repeated group", format_records("(I2,3('<',I1,'>'))", {seven}),
       " 1<2><3><4>\n<5><6><7>\n"},
      {"header of a listing",
       format_records("(' RESULTS AT TIME:',E16.9/' node',10(3X,A10,2X))", {1.5, "a", "b"}),
       " RESULTS AT TIME: 0.150000000E+01\n node" + blanks(12) + "a" + blanks(14) + "b\n"},
      {"a row", format_records("(I5,5E15.6)", {1, five}),
       "    1   0.150000E+01  -0.225000E+01   0.300000E+01   0.400000E+01   0.500000E+01\n"},
      {"G rows continue four to a line", format_records("(4(G15.3))", {five}),
       "       1.50          -2.25           3.00           4.00    \n       5.00    \n"},
      {"E rows", format_records("(1X,E11.5,2(1X,E11.5))", {five}),
       " 0.15000E+01 -.22500E+01 0.30000E+01\n 0.40000E+01 0.50000E+01\n"},
      {"no items: literals up to the first data descriptor", format_records("('x',2I3)", {}),
       "x\n"},
      {"no items: empty record", format_records("(I2,'x')", {}), "\n"},
      {"empty format", format_records("()", {}), "\n"},
      {"descriptors separated by blanks", format_records("( 1X E9.3 I8 )", {1.5, 7}),
       " 0.150E+01       7\n"},
      {"time-step line",
       format_records("(' *Time step#',I5,' Time:',E15.6,' Dtime(k):',E15.6)",
                      {12, 3600.0, 60.0}),
       " *Time step#   12 Time:   0.360000E+04 Dtime(k):   0.600000E+02\n"},
      {"history header", format_records("(1X,' Hist_Var_  ',I2,I5,E15.6,3I5)",
                                        {3, 10, -2.5, 1, 2, 3}),
       "  Hist_Var_   3   10  -0.250000E+01    1    2    3\n"},
      {"slashes around a title",
       format_records("(/,' ROOT FLOWS (INFLOW=>NEGATIVE VALUE) ',' AT TIME:',E25.14,/)",
                      {86400.0}),
       "\n ROOT FLOWS (INFLOW=>NEGATIVE VALUE)  AT TIME:     0.86400000000000E+05\n\n"},
      {"doubled quotes", format_records("('it''s',\"say \"\"hi\"\"\")", {}),
       "it's" "say \"hi\"\n"},
      {"framed header",
       format_records("(1X,5('*')/1X,'*',A8,3X,A10/1X,5('*'))", {"PROBLEM", "14/12/26"}),
       " *****\n * PROBLEM     14/12/26\n *****\n"},
      {"spans expand in order",
       format_records("(2I3,F5.1,2I4)",
                      {std::vector<int>{1, 2}, 3.5,
                       std::span<const long long>(std::vector<long long>{40, 50})}),
       "  1  2  3.5  40  50\n"},
      {"empty spans are skipped", format_records("(I3)", {std::vector<double>{}, 7}),
       "  7\n"},
      {"sign control", format_records("(SP,I4,SS,I4,S,F5.1)", {5, 5, 1.5}),
       "  +5   5  1.5\n"},
      {"case and repeat before a group", format_records("(i2,2(1x,f4.1))", {1, 1.5, 2.5}),
       " 1  1.5  2.5\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// Widened overflow (the echo of the input): a field too narrow for its value takes the
// narrowest width of its descriptor that shows it, after one blank; beyond 64 columns more the
// value goes in the default width of a real.  Fields that fit are written as always.
TEST(FortranWrite, WidenedFieldsShowTheirValues) {
  struct Case {
    const char* fmt;
    Item value;
    const char* expected;
  };
  const Case cases[] = {
      {"(I5)", -25000, " -25000"},
      {"(I5)", 12345, "12345"},  // fits
      {"(I3.3)", 1234, " 1234"},
      {"(F10.3)", 1e10, " 10000000000.000"},
      {"(F10.3)", -99999.9999, " -100000.000"},
      {"(F12.5)", 123456789.0, " 123456789.00000"},
      {"(F10.3)", 1e300, "  0.10000000000000001E+301"},  // the default width of a real
      {"(E10.5)", -1.5, " -.15000E+01"},  // no room for the optional zero in E11.5
      {"(E12.4E1)", 1e9, "   1000000000.0000000     "},  // no width gives the exponent room
      {"(G6.2)", -5.0, " -5.0    "},
      {"(F2.1)", inf, " Inf"},
  };
  for (const Case& c : cases) {
    std::string s =
        format_records(Format::parse(c.fmt), std::span<const Item>(&c.value, 1), Overflow::widen);
    s.pop_back();
    EXPECT_EQ(s, c.expected) << c.fmt;
  }
  // A row keeps its values apart.
  EXPECT_EQ(format_records("(3F6.2)", {1.0, 12345.0, 2.0}, Overflow::widen),
            "  1.00 12345.00  2.00\n");
  EXPECT_EQ(format_records("(3F6.2)", {1.0, 12345.0, 2.0}), "  1.00******  2.00\n");
}

TEST(FortranWrite, AppendsToTheCallersText) {
  std::string out = "head\n";
  const Format& f = cached_format("(I3)");
  const Item items[] = {1, 2};
  write_formatted(out, f, items);
  EXPECT_EQ(out, "head\n  1\n  2\n");
}

TEST(FortranWrite, CachedFormatsAreParsedOnce) {
  const Format& a = cached_format("(I5,E12.4)");
  const Format& b = cached_format(std::string("(I5,E12.4)"));
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(a.text(), "(I5,E12.4)");
  EXPECT_NE(&cached_format("(I6)"), &a);
  EXPECT_THROW(cached_format("(I5"), FormatError);
  EXPECT_THROW(cached_format("(I5"), FormatError);  // a bad text is not kept
}

TEST(FortranWrite, ListDirectedRecords) {
  EXPECT_EQ(list_record({" Processing node", 10, " of ", 100}),
            "  Processing node          10 of          100");
  EXPECT_EQ(list_record({"material higher than nummat. stop"}),
            " material higher than nummat. stop");
  EXPECT_EQ(list_record({" mbandt is set to:", 21}), "  mbandt is set to:          21");
  EXPECT_EQ(list_record({"a", "b"}), " ab");
  EXPECT_EQ(list_record({}), " ");
  // Reals in G25.16E3.
  EXPECT_EQ(list_record({1.5}), "    1.500000000000000     ");
  EXPECT_EQ(list_record({-0.1}), "  -0.1000000000000000     ");
  EXPECT_EQ(list_record({1e300}), "   0.1000000000000000E+301");
  EXPECT_EQ(list_record({std::vector<int>{1, 2}}), "            1           2");
}

TEST(FortranWrite, WrongItemKindsAreProgramFaults) {
  EXPECT_THROW(format_records("(I5)", {1.5}), std::logic_error);
  EXPECT_THROW(format_records("(F5.1)", {"x"}), std::logic_error);
  EXPECT_THROW(format_records("(A5)", {3}), std::logic_error);
  EXPECT_THROW(format_records("('x')", {1}), std::logic_error);  // no data descriptor
  // Reversion to a group without data descriptors would never end.
  EXPECT_THROW(format_records("(I3,2('x'))", {1, 2}), std::logic_error);
}

TEST(FormatParse, FormsUsedByTheWritersAndReadersParse) {
  const char* texts[] = {
      "(I5,50(1X,E14.8),4(G15.3))", "(I5,2F10.0,6I3)", "(I5,' ',3(1X,G11.5))",
      "(8X,A4,3X,A7,7X,A5,9X)", "(14E18.10)", "(14A18)", "(A18,A90,A18,A72)",
      "(15(1X,I6))", "(20I5)", "(3I7)", "(A60)", "(I, 3G)", "(15I)", "(I8,100(1X,E))",
      "(I8 100(1X E))", "(1x,e11.5)", "(ES12.4E3,EN10.2,D12.4,G12.4E2)",
      "(1PE12.4,-2PF8.2,+1P,G10.2)", "(1P3E12.4)", "(BN,BZ,SP,SS,S,T5,TL2,TR3,X,2X)",
      "(A5/T1,A)", "(2(3(I2)))", "(I5:,'x')", "(2/,I5)", "(\"a\"\"b\")", "  ( I5 , F5.1 )  ",
      "(1X,'Displacements',I5,E15.6,3I5)", "(/,\" BOUNDARY FLOWS \",\" AT TIME:\",E25.14,/)",
      "(G0,I0,F0.2)", "()",
  };
  for (const char* t : texts) EXPECT_NO_THROW(Format::parse(t)) << t;
}

TEST(FormatParse, BadTextsAreRefusedWithTheirPosition) {
  const char* texts[] = {
      "I5", "(I5", "(I5))", "(I5,)", "(,I5)", "(I5,,I3)", "(Q5)", "(F10)", "(E12)", "(ES)",
      "(EN)", "(D)", "(A0)", "(I5.)", "(0I5)", "(0(I5))", "('abc)", "(5H hello)", "(L5)",
      "(T)", "(T0)", "(P)", "(3T5)", "(-2)", "(E12.4E)", "(E12.4E0)", "(I5.7)", "(I99999)",
      "(B5)", "(Z8)", "(I5;I3)", "(3 'x')", "(F.3)", "(2X3)", "(I5) x", "",
      "((((((((((((((((((((((((((((((((((I1))))))))))))))))))))))))))))))))))",
  };
  for (const char* t : texts) EXPECT_THROW(Format::parse(t), FormatError) << t;
  try {
    Format::parse("(I5,Q3)");
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(),
                 "format \"(I5,Q3)\", position 5: 'Q' is not a supported edit descriptor");
  }
}
