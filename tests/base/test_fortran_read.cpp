// Formatted input: records, fixed-format fields under a format, free-format values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "base/fortran_format.hpp"

using namespace porvane::fio;
namespace fs = std::filesystem;

namespace {

class FortranRead : public ::testing::Test {
 protected:
  // The directory name joins the run's random seed and the test name, so each test has its own
  // directory; removing it first clears anything left by an earlier run with the same seed.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("porvane-read-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file holding the text; opened under the display name "in.dat".
  std::unique_ptr<InputFile> file(const std::string& text) {
    // The counter gives every file of one test a distinct name (f1.dat, f2.dat, ...), since a test
    // may open several.
    const fs::path p = dir_ / ("f" + std::to_string(++n_) + ".dat");
    // Binary mode writes the text byte for byte, so carriage returns reach the reader unchanged;
    // the record tests depend on that.
    std::ofstream(p, std::ios::binary) << text;
    auto in = std::make_unique<InputFile>(p.string(), "in.dat");
    EXPECT_TRUE(in->is_open());
    return in;
  }

  fs::path dir_;
  int n_ = 0;
};

// Gives the message of a ReadError, or "no error" when the call returns; any other exception
// passes through to the test.
std::string read_error(const std::function<void()>& read) {
  try {
    read();
  } catch (const ReadError& e) {
    return e.what();
  }
  return "no error";
}

// Compares the bytes, so -0.0 and 0.0 count as different, which == would not tell apart.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST_F(FortranRead, RecordsDropCarriageReturnsAndKeepALastLineWithoutLineFeed) {
  // "a\r\n" gives "a", a lone carriage return inside "b\rc" stays, the doubled line feed gives an
  // empty record, and "last" counts as a record without its line feed.
  auto in = file("a\r\nb\rc\n\nlast");
  std::string line;
  const char* expected[] = {"a", "b\rc", "", "last"};
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(in->next_record(line));
    EXPECT_EQ(line, expected[k]);
    EXPECT_EQ(in->record_number(), k + 1);
  }
  // Reading past the end leaves the record number at the last record, 4.
  EXPECT_FALSE(in->next_record(line));
  EXPECT_EQ(in->record_number(), 4);

  auto one = file("x\n");
  ASSERT_TRUE(one->next_record(line));
  EXPECT_FALSE(one->next_record(line));  // no empty record after the last line feed
}

TEST_F(FortranRead, UnreadRewindAndMessages) {
  auto in = file("one\ntwo\nthree\n");
  std::string line;
  in->next_record(line);
  in->next_record(line);
  // Stepping back one record takes the number from 2 to 1, and the next read returns "two" again.
  in->unread_record();
  EXPECT_EQ(in->record_number(), 1);
  ASSERT_TRUE(in->next_record(line));
  EXPECT_EQ(line, "two");
  EXPECT_EQ(in->record_number(), 2);
  // fail throws a ReadError that names the display name and the current record number.
  EXPECT_EQ(read_error([&] { in->fail("bad card"); }), "in.dat, record 2: bad card");
  in->rewind();
  EXPECT_EQ(in->record_number(), 0);
  ASSERT_TRUE(in->next_record(line));
  EXPECT_EQ(line, "one");
  EXPECT_EQ(in->name(), "in.dat");
  // A directory does not open, and neither does a missing file; reading a file that did not open
  // gives no record.
  InputFile directory(dir_.string());
  EXPECT_FALSE(directory.is_open());
  InputFile missing((dir_ / "missing.dat").string());
  EXPECT_FALSE(missing.is_open());
  EXPECT_FALSE(missing.next_record(line));
}

TEST_F(FortranRead, FixedFieldsFollowTheInputConventions) {
  struct Case {
    const char* what;
    const char* fmt;
    const char* record;
    double expected;
  };
  // A field without a point reads as a whole number, not with d implied digits. Under BZ, " 1 .5 "
  // becomes "010.50", so 10.5. 2P divides a value without an exponent by 100 (1500 gives 15) and
  // has no effect when an exponent is present.
  const Case cases[] = {
      {"plain", "(F10.3)", "   123.456", 123.456},
      {"no decimal point: a whole number", "(F10.3)", "       123", 123.0},
      {"no decimal point under E", "(E10.2)", "  15", 15.0},
      {"blank field", "(F10.3)", "          ", 0.0},
      {"short record", "(5X,F10.3)", "12", 0.0},
      {"blanks inside are ignored", "(F8.2)", " 1 . 5  ", 1.5},
      {"D exponent", "(F12.0)", "   1.5D+02", 150.0},
      {"exponent without letter", "(E10.0)", " 1.0+5", 1e5},
      {"negative exponent without letter", "(E10.0)", " 2.0-3", 0.002},
      {"lower-case e", "(E10.0)", "  -2.5e-3", -0.0025},
      {"Q exponent", "(G10.0)", " 3q2", 300.0},
      {"blank exponent digits", "(F8.0)", "  1.5E  ", 1.5},
      {"leading point", "(F6.0)", "  -.5", -0.5},
      {"blanks as zeros", "(BZ,F6.1)", " 1 .5 ", 10.5},
      {"scale factor without exponent", "(2PF10.0)", "      1500", 15.0},
      {"scale factor with exponent", "(2PF10.0)", "    1.5E3", 1500.0},
      {"width-less: the next word", "(E)", "   -2.5E-3  9", -0.0025},
  };
  for (const auto& c : cases) {
    auto in = file(std::string(c.record) + "\n");
    // The -99 start shows that blank and short fields really store 0.
    double v = -99;
    read_fixed(*in, c.fmt, {&v});
    EXPECT_DOUBLE_EQ(v, c.expected) << c.what;
  }
}

TEST_F(FortranRead, FixedIntegersTextsAndPositions) {
  auto in = file(
      "   12   123.456  0.1500E+01\n"
      "    7\n"
      " 1 2 3\n"
      "1 2  \n"
      "abcdefgh xyz\n"
      "abc\n"
      "12345\n");
  int i = -1, j = -1;
  double x = -1, y = -1;
  read_fixed(*in, "(I5,F10.3,E12.4)", {&i, &x, &y});
  EXPECT_EQ(i, 12);
  EXPECT_DOUBLE_EQ(x, 123.456);
  EXPECT_DOUBLE_EQ(y, 1.5);
  // Record "    7": I5 gives 7, and the F10.3 and I5 fields lie past its end, so both read 0.
  read_fixed(*in, "(I5,F10.3,I5)", {&i, &x, &j});  // blank and missing fields read 0
  EXPECT_EQ(i, 7);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(j, 0);
  // Under the default blank handling, " 1 2 3" drops its blanks and reads as 123.
  read_fixed(*in, "(I6)", {&i});
  EXPECT_EQ(i, 123);
  // "1 2  " with blanks as zeros is "10200".
  read_fixed(*in, "(BZ,I5)", {&i});  // blanks as zeros
  EXPECT_EQ(i, 10200);
  std::string a, b, c;
  // A without a width takes the rest of the record, " xyz".
  read_fixed(*in, "(A5,A3,A)", {&a, &b, &c});
  EXPECT_EQ(a, "abcde");
  EXPECT_EQ(b, "fgh");
  EXPECT_EQ(c, " xyz");
  read_fixed(*in, "(A10)", {&a});
  EXPECT_EQ(a, "abc       ");  // padded to its width
  int k = -1;
  // Record "12345": 2X skips columns 1-2 and I2 reads "34"; T1 goes back to column 1 and I2 reads
  // "12"; TR1 skips column 3 and I1 reads "4".
  read_fixed(*in, "(2X,I2,T1,I2,TR1,I1)", {&i, &j, &k});
  EXPECT_EQ(i, 34);
  EXPECT_EQ(j, 12);
  EXPECT_EQ(k, 4);
}

TEST_F(FortranRead, FixedRecordsSlashesReversionAndSpans) {
  auto in = file("  1  2\n  3  4\n  5\n 9  1  2\n  3  4\n  1  2\n  3\n");
  std::vector<int> v(5, -1);
  // The format takes two values per record, so five targets use three records, "  1  2", "  3  4"
  // and "  5".
  read_fixed(*in, "(2I3)", {std::span<int>(v)});  // reversion takes the next record
  EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4, 5}));
  long long first = 0;
  std::vector<double> rest(4);
  // Record " 9  1  2" gives 9, 1 and 2; the two values still needed come from reversion to the
  // group 2(F3.0) on "  3  4", not from a fresh I2.
  read_fixed(*in, "(I2,2(F3.0))", {&first, std::span<double>(rest)});
  EXPECT_EQ(first, 9);
  EXPECT_EQ(rest, (std::vector<double>{1, 2, 3, 4}));
  int a = 0, b = 0;
  // Each read starts a new record: "  1  2" gives 1 and drops the 2, then "  3" gives 3, leaving
  // the file at record 7.
  read_fixed(*in, "(I3)", {&a});  // the rest of the record is passed over
  read_fixed(*in, "(I3)", {&b});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(in->record_number(), 7);

  auto two = file("  1\n  2\n");
  // A slash moves to the next record within the same read.
  read_fixed(*two, "(I3/I3)", {&a, &b});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
}

TEST_F(FortranRead, FixedErrorsNameFileAndRecord) {
  auto in = file("   12\n 1x3 \n");
  int i = 0;
  // The first read consumed record 1, so the error names record 2 and quotes the field with its
  // columns.
  read_fixed(*in, "(I5)", {&i});
  EXPECT_EQ(read_error([&] { read_fixed(*in, "(I5)", {&i}); }),
            "in.dat, record 2: bad integer \" 1x3 \" in columns 1-5");
  // The failed record counts as read, so the next read finds the end at record 3.
  EXPECT_EQ(read_error([&] { read_fixed(*in, "(I5)", {&i}); }), "in.dat, record 3: end of file");

  auto real = file("1.2.3 \n  1.5\n");
  double x = 0;
  EXPECT_EQ(read_error([&] { read_fixed(*real, "(F6.2)", {&x}); }),
            "in.dat, record 1: bad real \"1.2.3 \" in columns 1-6");
  // The bad real used up record 1; I5 then refuses the point in "  1.5" on record 2.
  EXPECT_EQ(read_error([&] { read_fixed(*real, "(I5)", {&i}); }),
            "in.dat, record 2: bad integer \"  1.5\" in columns 1-5");

  auto empty = file("");
  // In an empty file the end is reported at record 1; with "(I3/I3)" on a one-record file it is
  // reported at record 2.
  EXPECT_EQ(read_error([&] { read_fixed(*empty, "(I5)", {&i}); }),
            "in.dat, record 1: end of file");

  auto short_file = file("  1\n");
  int j = 0;
  EXPECT_EQ(read_error([&] { read_fixed(*short_file, "(I3/I3)", {&i, &j}); }),
            "in.dat, record 2: end of file");
}

TEST_F(FortranRead, FixedTolerantKeepsWhatWasRead) {
  auto in = file("   1   2  x3\n   4\n   5\n");
  int v[3] = {-1, -1, -1};
  // The tolerant read returns an outcome instead of throwing: "  x3" fails after two values, so
  // count is 2 and v[2] keeps -1.
  ReadOutcome r = read_fixed_tolerant(*in, cached_format("(3I4)"),
                                      std::vector<Target>{&v[0], &v[1], &v[2]});
  EXPECT_EQ(r.status, ReadStatus::error);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], -1);
  // The failed record is not read again: this read starts on "   4", the slashes lead on to "
  // 5", and the end of file comes with count 2.
  r = read_fixed_tolerant(*in, cached_format("(I4/I4/I4)"),
                          std::vector<Target>{&v[0], &v[1], &v[2]});
  EXPECT_EQ(r.status, ReadStatus::end_of_file);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(v[0], 4);
  EXPECT_EQ(v[1], 5);
  EXPECT_EQ(v[2], -1);
  EXPECT_FALSE(r.ok());
}

TEST_F(FortranRead, FixedDescriptorAndTargetMismatchIsAProgramFault) {
  auto in = file("  1.5\n  1.5\nabc\n 1\n 1\n 2\n");
  int i = 0;
  double x = 0;
  // A descriptor that does not match its target's type, a literal in an input format, and
  // reversion to a group without a data descriptor all throw std::logic_error instead of a
  // ReadError.
  EXPECT_THROW(read_fixed(*in, "(F5.1)", {&i}), std::logic_error);
  EXPECT_THROW(read_fixed(*in, "(I5)", {&x}), std::logic_error);
  EXPECT_THROW(read_fixed(*in, "(A3)", {&i}), std::logic_error);
  EXPECT_THROW(read_fixed(*in, "('x',I2)", {&i}), std::logic_error);
  int j = 0;
  EXPECT_THROW(read_fixed(*in, "(I2,2(1X))", {&i, &j}), std::logic_error);
}

TEST_F(FortranRead, FreeValuesSeparatorsAndTexts) {
  // Blanks and commas both separate values; a word ends at a blank; either quote may enclose text,
  // with a doubled quote standing for one.
  auto in = file("1 2.5, abc 'd e'\n1\t2\n'it''s' \"a\"\"b\" 'x,y' plain/word\n");
  int i = 0;
  double x = 0;
  std::string s, t;
  read_free(*in, {&i, &x, &s, &t});
  EXPECT_EQ(i, 1);
  EXPECT_EQ(x, 2.5);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(t, "d e");
  int j = 0;
  read_free(*in, {&i, &j});
  EXPECT_EQ(j, 2);
  std::string u, w, z = "kept";
  // The slash after "plain" ends the read, so z keeps "kept".
  read_free(*in, {&s, &t, &u, &w, &z});
  EXPECT_EQ(s, "it's");
  EXPECT_EQ(t, "a\"b");
  EXPECT_EQ(u, "x,y");
  EXPECT_EQ(w, "plain");  // a slash ends the word and the read
  EXPECT_EQ(z, "kept");
}

TEST_F(FortranRead, FreeRepeatsNullsAndSlash) {
  auto in = file(
      "3*1.5 2*\n"
      "2*7 8\n"
      "1,,3\n"
      ",5\n"
      "1, ,3\n"
      "1 2 / 3\n"
      "9\n"
      "2*'x y'\n");
  std::vector<double> d(5, -1);
  // "3*1.5" stores three copies, "2*" gives two nulls that leave their targets at -1, and the read
  // ends with the record.
  read_free(*in, {std::span<double>(d)});
  EXPECT_EQ(d, (std::vector<double>{1.5, 1.5, 1.5, -1, -1}));
  std::vector<int> v(3, -1);
  read_free(*in, {std::span<int>(v)});
  EXPECT_EQ(v, (std::vector<int>{7, 7, 8}));
  v.assign(3, -1);
  // Two commas with nothing between give a null, as does a leading comma or a comma, blank, comma
  // run.
  read_free(*in, {std::span<int>(v)});
  EXPECT_EQ(v, (std::vector<int>{1, -1, 3}));
  v.assign(2, -1);
  read_free(*in, {std::span<int>(v)});
  EXPECT_EQ(v, (std::vector<int>{-1, 5}));
  v.assign(3, -1);
  read_free(*in, {std::span<int>(v)});
  EXPECT_EQ(v, (std::vector<int>{1, -1, 3}));
  v.assign(4, -1);
  // The slash ends the read with targets left at -1, and the "3" after it is dropped.
  read_free(*in, {std::span<int>(v)});
  EXPECT_EQ(v, (std::vector<int>{1, 2, -1, -1}));
  int next = 0;
  read_free(*in, {&next});  // after a slash the next read starts on the next record
  EXPECT_EQ(next, 9);
  std::string a, b;
  // A repeat count also copies a quoted text.
  read_free(*in, {&a, &b});
  EXPECT_EQ(a, "x y");
  EXPECT_EQ(b, "x y");
}

TEST_F(FortranRead, FreeContinuesOverRecordsAndDropsTheRest) {
  auto in = file("1 2\n\n   \n3\n4 5 6\n7\n'ab\ncd'\n");
  int a = 0, b = 0, c = 0;
  // Empty and blank-only records are skipped while values are still needed, so the third value
  // comes from record 4.
  read_free(*in, {&a, &b, &c});
  EXPECT_EQ(a + b + c, 6);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(in->record_number(), 4);
  read_free(*in, {&a, &b});
  EXPECT_EQ(b, 5);
  // A read drops what is left of its last record: "4 5 6" gives two values, and this read starts
  // on "7".
  read_free(*in, {&a});  // 6 was left over on the record before
  EXPECT_EQ(a, 7);
  std::string s;
  // A quoted text running over a record break joins the two parts without a line feed.
  read_free(*in, {&s});
  EXPECT_EQ(s, "abcd");
}

TEST_F(FortranRead, FreeNumbersOfEachKind) {
  auto in = file("3 3. 1d-3 1.e5 -.5 1.0+5 +2E-1\n3000000000 3000000000\n");
  std::vector<double> d(7);
  read_free(*in, {std::span<double>(d)});
  EXPECT_EQ(d, (std::vector<double>{3, 3, 0.001, 1e5, -0.5, 1e5, 0.2}));
  long long big = 0;
  int small = 0;
  // 3000000000 fits a long long, but read into an int it is refused as out of range; the rewind
  // and one record read bring the reader back to record 2.
  read_free(*in, {&big});
  EXPECT_EQ(big, 3000000000LL);
  in->rewind();
  std::string first_record;
  in->next_record(first_record);
  EXPECT_EQ(read_error([&] { read_free(*in, {&small}); }),
            "in.dat, record 2: integer value \"3000000000\" out of range");
}

TEST_F(FortranRead, FreeErrorsNameFileAndRecord) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A quoted "12" is refused as an integer, a repeat count of 0 is refused, and "1" alone runs
  // into the end at record 2 for the second target.
  const Case cases[] = {
      {"1.5\n", "in.dat, record 1: bad integer value \"1.5\""},
      {"1e3\n", "in.dat, record 1: bad integer value \"1e3\""},
      {"'12'\n", "in.dat, record 1: bad integer value \"12\""},
      {"x\n", "in.dat, record 1: bad integer value \"x\""},
      {"0*5\n", "in.dat, record 1: bad repeat count \"0*\""},
      {"1\n", "in.dat, record 2: end of file"},
      {"", "in.dat, record 1: end of file"},
      {"'abc\n", "in.dat, record 1: unterminated quoted text"},
  };
  for (const auto& c : cases) {
    auto in = file(c.text);
    int a = 0, b = 0;
    EXPECT_EQ(read_error([&] { read_free(*in, {&a, &b}); }), c.message) << c.text;
  }
  auto in = file("1 2 x\n");
  double x[3];
  EXPECT_EQ(read_error([&] { read_free(*in, {std::span<double>(x)}); }),
            "in.dat, record 1: bad real value \"x\"");
}

TEST_F(FortranRead, FreeTolerantOutcomes) {
  auto in = file("1 x 3\n4 5\n6\n");
  int v[3] = {-1, -1, -1};
  // count is the number of values stored; value is the text that was refused, and place is its
  // 0-based target index, here 1 for v[1].
  ReadOutcome r = read_free_tolerant(*in, {&v[0], &v[1], &v[2]});
  EXPECT_EQ(r.status, ReadStatus::error);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.value, "x");  // the value not taken, as written, and its place
  EXPECT_EQ(r.place, 1);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], -1);
  EXPECT_EQ(v[2], -1);
  // The rest of the failed record, "3", is dropped.
  r = read_free_tolerant(*in, {&v[0], &v[1]});  // starts on the next record
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(v[0], 4);
  EXPECT_EQ(v[1], 5);
  v[1] = -1;
  // "6" fills v[0], then the file ends with count 1 and v[1] untouched.
  r = read_free_tolerant(*in, {&v[0], &v[1]});
  EXPECT_EQ(r.status, ReadStatus::end_of_file);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(v[0], 6);
  EXPECT_EQ(v[1], -1);
  auto nulls = file("1,,3 /\n1,,2.5\n");
  // "1,,3 /": the null moves the place on but is not counted, and place is -1 when nothing failed.
  r = read_free_tolerant(*nulls, {&v[0], &v[1], &v[2]});
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.count, 2);  // values stored; the null leaves its target
  EXPECT_EQ(r.place, -1);
  int w[2] = {};
  // Each span element is one place: v[0] takes 1, w[0] is null, and "2.5" fails as an integer at
  // place 2.
  r = read_free_tolerant(*nulls, {&v[0], std::span<int>(w)});  // the place counts the null
  EXPECT_EQ(r.status, ReadStatus::error);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.value, "2.5");
  EXPECT_EQ(r.place, 2);
  // A quoted text, a number inside or not, is named within its quotes (doubled ones kept).
  auto texts = file("1 '10' 3\n\"a\"\"b\"\n");
  // "'10'" fails for an int at place 1; the next read starts on record 2 and fails for the double
  // at place 0, with the doubled quotes kept in the value.
  r = read_free_tolerant(*texts, {&v[0], &v[1], &v[2]});
  EXPECT_EQ(r.status, ReadStatus::error);
  EXPECT_EQ(r.value, "'10'");
  EXPECT_EQ(r.place, 1);
  double x = 0;
  r = read_free_tolerant(*texts, {&x});
  EXPECT_EQ(r.value, "\"a\"\"b\"");
  EXPECT_EQ(r.place, 0);
}

// A read of one record takes the values of the next record that holds anything and nothing of
// the records after it: a record with fewer values than asked for does not continue.
TEST_F(FortranRead, FreeOneRecordStopsAtItsEnd) {
  struct Case {
    const char* text;
    ReadStatus status;
    int count;
    std::vector<double> values;  // the three targets after the read, -1 before it
    int record;                  // the record read last
  };
  // Blank records before the values are skipped ("\n   \n1 2" stops at record 3), surplus values
  // are dropped, and a repeat does not reach into the next record; an empty file ends at record 0.
  const Case cases[] = {
      {"1 2\n3\n", ReadStatus::ok, 2, {1, 2, -1}, 1},
      {"\n   \n1 2\n3\n", ReadStatus::ok, 2, {1, 2, -1}, 3},
      {"1 2 3 4\n", ReadStatus::ok, 3, {1, 2, 3}, 1},
      {"1 /\n3\n", ReadStatus::ok, 1, {1, -1, -1}, 1},
      {"1,,3\n", ReadStatus::ok, 2, {1, -1, 3}, 1},
      {"2*5\n3\n", ReadStatus::ok, 2, {5, 5, -1}, 1},
      {"1 x\n3\n", ReadStatus::error, 1, {1, -1, -1}, 1},
      {"\n\n", ReadStatus::end_of_file, 0, {-1, -1, -1}, 2},
      {"", ReadStatus::end_of_file, 0, {-1, -1, -1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto in = file(c.text);
    std::vector<double> v(3, -1);
    const ReadOutcome r = read_free_record_tolerant(*in, {std::span<double>(v)});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(v, c.values);
    EXPECT_EQ(in->record_number(), c.record);
  }
}

// Subnormal values are left out: the run computes with flush-to-zero set.
TEST_F(FortranRead, DefaultWidthsRoundTripEveryDouble) {
  const std::vector<double> values{0.1,
                                   -0.1,
                                   1.0 / 3.0,
                                   -3.141592653589793,
                                   1e300,
                                   -1e-300,
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::min(),
                                   -std::numeric_limits<double>::min(),
                                   -0.0,
                                   123456789.12345679,
                                   0x1p-1000,
                                   9.999999999999999e16,
                                   -9.87654321e-5,
                                   0.0,
                                   2.0 / 3.0};
  std::string text;
  // Each pair goes on its own record under "(E,G)", and one last record holds 42 and all the
  // values under the default E width.
  for (std::size_t k = 0; k < values.size(); k += 2)
    write_formatted(text, cached_format("(E,G)"),
                    std::vector<Item>{values[k], values[k + 1]});
  write_formatted(text, cached_format("(I8,100(1X,E))"),
                  std::vector<Item>{42, std::span<const double>(values)});
  auto in = file(text);
  std::vector<double> back(values.size());
  for (std::size_t k = 0; k < values.size(); k += 2)
    read_free(*in, {&back[k], &back[k + 1]});
  for (std::size_t k = 0; k < values.size(); ++k)
    EXPECT_TRUE(same_bits(back[k], values[k])) << k << " " << values[k] << " " << back[k];
  int head = 0;
  std::vector<double> fixed(values.size());
  // Reading the last record under the same format checks that the default E width also reads back
  // bit for bit.
  read_fixed(*in, "(I8,100(1X,E))", {&head, std::span<double>(fixed)});
  EXPECT_EQ(head, 42);
  for (std::size_t k = 0; k < values.size(); ++k)
    EXPECT_TRUE(same_bits(fixed[k], values[k])) << k;
}

// parse_int and parse_real need the whole text to be a number, though surrounding blanks pass;
// integers span the full long long range, so one past the maximum is refused. Real underflow reads
// as 0, while overflow, nan, inf, hex and a decimal comma are refused.
TEST(FortranParse, IntegersAndReals) {
  struct IntCase {
    const char* text;
    bool ok;
    long long v;
  };
  const IntCase ints[] = {{"42", true, 42},     {" -7 ", true, -7}, {"+5", true, 5},
                          {"1.5", false, 0},    {"1e3", false, 0},  {"", false, 0},
                          {"-", false, 0},      {"12x", false, 0},
                          {"9223372036854775807", true, 9223372036854775807LL},
                          {"9223372036854775808", false, 0}};
  for (const auto& c : ints) {
    long long v = 0;
    EXPECT_EQ(parse_int(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.v) << c.text;
    }
  }
  struct RealCase {
    const char* text;
    bool ok;
    double v;
  };
  const RealCase reals[] = {{"3", true, 3},        {"3.", true, 3},      {"1d-3", true, 0.001},
                            {"1.e5", true, 1e5},   {"-.5", true, -0.5},  {"1.0+5", true, 1e5},
                            {"2.5E-1", true, 0.25}, {"1Q2", true, 100},  {"1e-400", true, 0},
                            {".", false, 0},       {"e5", false, 0},     {"1e", false, 0},
                            {"1.5x", false, 0},    {"1e400", false, 0},  {"nan", false, 0},
                            {"inf", false, 0},     {"0x10", false, 0},   {"1,5", false, 0}};
  for (const auto& c : reals) {
    double v = -1;
    EXPECT_EQ(parse_real(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.v) << c.text;
    }
  }
}
