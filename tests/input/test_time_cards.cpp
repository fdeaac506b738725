// Gravity card and time cards.
#include <gtest/gtest.h>

#include <functional>

#include "input/general_data_input.hpp"
#include "problem_fixture.hpp"

namespace porvane::testing {
namespace {

TEST(Gravity, StoredTwiceScaledAndEchoedAsGiven) {
  ProblemDir dir;
  dir.write("gen.dat", "       0.0     -9.81\n");
  Channels ch(dir.path());
  RunData rd;
  rd.dims.ndim = 2;
  open_reader_channels(ch, rd, dir, "gen.dat");
  std::vector<double> grav(4, 0.0);
  ASSERT_EQ(run_program(ch, [&] { input::read_gravity(ch, rd, grav); }), 0);
  EXPECT_EQ(grav[0], 0.0);
  EXPECT_DOUBLE_EQ(grav[1], -9.81e-6);
  EXPECT_EQ(grav[2], 0.0);
  EXPECT_DOUBLE_EQ(grav[3], -9.81e-6);
  EXPECT_EQ(dir.read("out.txt"), "\n\n GRAVITY (gx,gy,gz):     0.000000E+00    -0.981000E+01\n");
}

// Reads the cards of `text` one after the other into one time state.
struct CardRun {
  ProblemDir dir;
  Channels ch;
  RunData rd;
  explicit CardRun(const std::string& text, int readmode = 0) : ch(dir.path()) {
    dir.write("gen.dat", text);
    rd.readmode = readmode;
    rd.ts.inter = 1;  // the writing frequency of the CONVERGENCE card
    open_reader_channels(ch, rd, dir, "gen.dat");
  }
  // Runs body as one program (the channels are closed when it ends).
  int run(const std::function<void()>& body) { return run_program(ch, body); }
  int next(int* status = nullptr) {
    int endflag = -1;
    int s = run_program(ch, [&] { endflag = input::read_time_card(ch, rd); });
    if (status) *status = s;
    return endflag;
  }
};

TEST(TimeCard, FirstCardWithBlankStep) {
  CardRun r("       0.0       0.0       0.0       0.0   86400.0\n");
  EXPECT_EQ(r.next(), 0);
  const TimeState& t = r.rd.ts;
  EXPECT_EQ(t.time, 0.0);
  EXPECT_EQ(t.timei, 0.0);
  EXPECT_DOUBLE_EQ(t.dtime, 86400.0 / 110000);
  EXPECT_EQ(t.time1, 0.0);
  EXPECT_EQ(t.dtimec, 86400.0);
  EXPECT_EQ(t.timef, 86400.0);
  EXPECT_EQ(t.timeflast, 86400.0);
  EXPECT_EQ(t.epsilon, 0.0);  // blank in fixed format reads 0
  EXPECT_EQ(t.tramp, 0.0);
  const auto out = lines_of(r.dir.read("out.txt"));
  ASSERT_GE(out.size(), 6u);
  EXPECT_EQ(out[0], "");
  EXPECT_EQ(out[1], " TIME INTERVAL FOR B.C. AND MAT. PROP.");
  EXPECT_EQ(out[3], " WARNING: *timei=0.0*, execution continues ");
  EXPECT_EQ(out[4], " from this new initial time ");
  EXPECT_EQ(out[6], " New step (dtime) ...................: 0.785E+00 0.785E+00");
}

TEST(TimeCard, SecondCardKeepsWhatItLeavesBlank) {
  CardRun r(
      "       0.0      10.0       0.0       0.0     100.0       0.5       2.0       3.0      10.0\n"
      "     100.0                                   200.0      -1.0      -1.0      -2.7\n");
  int first = -1, second = -1;
  ASSERT_EQ(r.run([&] {
    first = input::read_time_card(r.ch, r.rd);
    r.rd.ts.dtime = 7.0;  // the step reached at the end of the first interval
    second = input::read_time_card(r.ch, r.rd);
  }),
            0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  const TimeState& t = r.rd.ts;
  EXPECT_EQ(t.dtime, 7.0);
  EXPECT_EQ(t.timei, 100.0);
  EXPECT_EQ(t.time1, 100.0);
  EXPECT_EQ(t.dtimec, 100.0);
  EXPECT_EQ(t.epsilon, 0.5);
  EXPECT_EQ(t.itime, 2);
  EXPECT_EQ(t.inter, -2);
  EXPECT_EQ(t.facttime, 10.0);
}

TEST(TimeCard, WholePartsOfStepControlAndOutputFrequency) {
  CardRun r("0 1 0 0 10 1 1.9 -2.7 1\n", 1);
  ASSERT_EQ(r.next(), 0);
  EXPECT_EQ(r.rd.ts.itime, 1);
  EXPECT_EQ(r.rd.ts.inter, -2);
}

// The end card -1 ends the list whatever follows it: the end of the file, a slash, text on the
// next records (free format) or in the next fields (fixed format).
TEST(TimeCard, EndsOfTheList) {
  struct EndCase {
    const char* name;
    std::string text;
    int readmode;
    double timef_before;
  };
  const EndCase cases[] = {
      {"card -1", "      -1.0\n", 0, 50.0},
      {"card near -1 with blank step", "-1.000000001 0 0 0 0 0 0 0 0\n", 1, 50.0},
      {"blank card while the final time is 0", "\n", 0, 0.0},
      {"free format, -1 alone at the end of the file", "-1\n", 1, 50.0},
      {"free format, -1 /", "-1 /\n", 1, 50.0},
      {"free format, text on the next records", "-1\nend of the time cards\n", 1, 50.0},
      {"fixed format, text in the next fields", "      -1.0  end of the time cards\n", 0, 50.0},
      {"fixed format, -1 / in the first field", "-1 /\n", 0, 50.0},
      {"fixed format, -1/ in the first field", "     -1.0/\n", 0, 50.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CardRun r(c.text, c.readmode);
    r.rd.ts.timef = c.timef_before;
    int status = -1;
    EXPECT_EQ(r.next(&status), 1);
    EXPECT_EQ(status, 0) << r.dir.read("out.txt");
  }
}

// A card that holds a value that cannot be read, or that the end of the file cuts, is not run
// with the values of the card before: the run stops with the read error, naming the value, the
// record and the time card.
TEST(TimeCard, CardThatCannotBeReadStopsTheRun) {
  struct Case {
    const char* name;
    int readmode;
    std::string text;   // the cards; the last one cannot be read
    std::string error;  // the read error's line in the listing
    std::string card;   // where the refused card starts, and its record
  };
  const std::string first_fixed =
      "       0.0       1.0       0.0       0.0      10.0"
      "       1.0       0.0       1.0       1.0\n";
  const Case cases[] = {
      {"fixed format, a letter in inter", 0,
       first_fixed +
           "      10.0       2.0       0.0       0.0      20.0"
           "       1.0       0.0       2.O       2.0\n",
       "gen.dat, record 2: bad real \"       2.O\" in columns 71-80",
       "gen.dat, record 2: \"      10.0       2.0       0.0       0.0\"..."},
      {"free format, a letter in inter", 1, "0 1 0 0 10 1 0 -3O 86400\n",
       "gen.dat, record 1: bad real value \"-3O\"",
       "gen.dat, record 1: \"0 1 0 0 10 1 0 -3O 86400\""},
      {"free format, the first card's dtime", 1, "0.0 abc 0 0 10 1 0 1 1\n",
       "gen.dat, record 1: bad real value \"abc\"",
       "gen.dat, record 1: \"0.0 abc 0 0 10 1 0 1 1\""},
      {"free format, a card over two records", 1, "0 1 0 0 10 1 0 1 1\n10 1 0 0\n20 1 x 1 1\n",
       "gen.dat, record 3: bad real value \"x\"", "gen.dat, record 2: \"10 1 0 0\""},
      {"free format, the file ends inside the card", 1, "0 1 0 0 10 1 0 1 1\n10 1 0 0 20\n",
       "gen.dat, record 3: end of file", "gen.dat, record 2: \"10 1 0 0 20\""},
      {"free format, the time card missing before a material block", 1,
       "0 1 0 0 10 1 0 1 1\n1\n6 Retention 1\n",
       "gen.dat, record 3: bad real value \"Retention\"", "gen.dat, record 2: \"1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardRun r(c.text, c.readmode);
    int cards = 0;
    const int status = r.run([&] {
      while (input::read_time_card(r.ch, r.rd) == 0) ++cards;
    });
    const std::string listing = r.dir.read("out.txt");
    EXPECT_EQ(status, exit_io_error) << listing;
    EXPECT_NE(listing.find("  Read error: " + c.error + "\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("  (time card of " + c.card +
                           "; its nine values (timei dtime time1 dtimec timef epsilon itime "
                           "inter facttime) are expected there, or -1 that ends the list of "
                           "time intervals;\n"
                           "  if that record is no time card, the time card of this interval is "
                           "missing)\n"),
              std::string::npos)
        << listing;
  }
}

TEST(TimeCard, SlashKeepsTheValuesOfTheCardBefore) {
  CardRun r("0 1 0 0 10 0.5 2 3 60\n10 0 0 0 20 /\n", 1);
  int first = -1, second = -1;
  ASSERT_EQ(r.run([&] {
    first = input::read_time_card(r.ch, r.rd);
    second = input::read_time_card(r.ch, r.rd);
  }),
            0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  const TimeState& t = r.rd.ts;
  EXPECT_EQ(t.timei, 10.0);
  EXPECT_EQ(t.timef, 20.0);
  EXPECT_EQ(t.epsilon, 0.5);
  EXPECT_EQ(t.itime, 2);
  EXPECT_EQ(t.inter, 3);
  EXPECT_EQ(t.facttime, 60.0);
}

TEST(TimeCard, EndCardBeforeTheLastFinalTimeGoesOn) {
  CardRun r("      -1.0\n");
  r.rd.ts.timef = 10;
  r.rd.ts.timeflast = 20;
  EXPECT_EQ(r.next(), 0);
  EXPECT_EQ(r.rd.ts.timef, 20.0);
  EXPECT_EQ(r.dir.read("out.txt"),
            "\n WARNING: error reading time card,  \n execution continues using previous values \n\n");
}

TEST(TimeCard, BlankCardAfterAnIntervalIsRefused) {
  CardRun r("\n");
  r.rd.ts.timef = 100;
  int status = 0;
  r.next(&status);
  EXPECT_EQ(status, exit_stopped);
}

TEST(TimeCard, ExtendedForm) {
  CardRun r("    -999.9    -999.9\n0 5 0 0\n100 1 0 1 1\n");
  ASSERT_EQ(r.next(), 0);
  EXPECT_EQ(r.rd.ts.ltcext, 1);
  EXPECT_EQ(r.rd.ts.dtime, 5.0);
  EXPECT_EQ(r.rd.ts.timef, 100.0);
  EXPECT_EQ(r.rd.ts.facttime, 1.0);
}

// The extended form: a record whose first two values are -999.9, then the nine values on the
// next record or records, in free format whatever the read mode is.  The marker is a record of
// its own, in free format too: the values after it never fill the marker's card.  Values that
// cannot be read, or that end the list, are refused naming the card.
TEST(TimeCard, ExtendedFormReadOrRefused) {
  struct Case {
    const char* name;
    int readmode;
    std::string text;     // the card, then the material card "1" that follows it
    std::string refusal;  // what the listing says; empty: the card is read
    int status = 0;       // the exit status of the refusal
  };
  const std::string nine = "10 5 0 0 100 1 0 1 86400\n";
  const std::string fixed_marker = "    -999.9    -999.9\n";
  const auto end_of_list = [](const std::string& record) {
    return "  Error: the extended time card (-999.9 -999.9) of gen.dat, record 1 is followed by "
           "the end of the list\n"
           "  of time cards (gen.dat, record 2: \"" +
           record +
           "\") where its nine values\n"
           "  (timei dtime time1 dtimec timef epsilon itime inter facttime) are expected, stop\n";
  };
  const std::string cannot_be_read =
      "  Error: the nine values (timei dtime time1 dtimec timef epsilon itime inter facttime) of "
      "the\n"
      "  extended time card (-999.9 -999.9) of gen.dat, record 1 cannot be read:\n";
  const Case cases[] = {
      {"fixed format, the nine values on the next record", 0, fixed_marker + nine + "1\n", ""},
      {"fixed format, the nine values over two records", 0,
       fixed_marker + "10 5 0 0\n100 1 0 1 86400\n1\n", ""},
      {"free format, the marker alone on its record", 1, "-999.9 -999.9\n" + nine + "1\n", ""},
      {"free format, the nine values over two records", 1,
       "-999.9 -999.9\n10 5 0 0\n100 1 0 1 86400\n1\n", ""},
      {"free format, the marker closed by a slash", 1, "-999.9 -999.9 /\n" + nine + "1\n", ""},
      {"free format, values after the marker on its record", 1,
       "-999.9 -999.9 0 0 0\n" + nine + "1\n", ""},
      {"free format, the end card after the marker", 1, "-999.9 -999.9\n-1 /\n",
       end_of_list("-1 /"), exit_stopped},
      {"fixed format, the end card after the marker", 0, fixed_marker + "-1 /\n",
       end_of_list("-1 /"), exit_stopped},
      {"fixed format, the end card -1.0 at the end of the file", 0, fixed_marker + "      -1.0\n",
       end_of_list("      -1.0"), exit_stopped},
      {"free format, the end card -1.0 before other records", 1,
       "-999.9 -999.9\n-1.0\nend of the time cards\n", end_of_list("-1.0"), exit_stopped},
      {"free format, a value that cannot be read", 1,
       "-999.9 -999.9\n10 5 x 0 100 1 0 1 86400\n1\n",
       cannot_be_read + "  gen.dat, record 2: bad real value \"x\", stop\n", exit_io_error},
      {"free format, the marker at the end of the file", 1, "-999.9 -999.9\n",
       cannot_be_read + "  gen.dat, record 2: end of file, stop\n", exit_io_error},
      {"fixed format, the file ends inside the values", 0, fixed_marker + "10 5 0 0\n",
       cannot_be_read + "  gen.dat, record 3: end of file, stop\n", exit_io_error},
      {"free format, a slash before any value", 1, "-999.9 -999.9\n/\n" + nine,
       cannot_be_read + "  gen.dat, record 2: \"/\" gives none of them, stop\n", exit_io_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardRun r(c.text, c.readmode);
    int endflag = -1;
    std::string after;  // the record read after the card
    const int status = r.run([&] {
      endflag = input::read_time_card(r.ch, r.rd);
      r.ch.input(r.rd.units.gen_unit).next_record(after);
    });
    const std::string listing = r.dir.read("out.txt");
    if (!c.refusal.empty()) {
      EXPECT_EQ(status, c.status);
      EXPECT_NE(listing.find(c.refusal), std::string::npos) << listing;
      continue;
    }
    ASSERT_EQ(status, 0) << listing;
    EXPECT_EQ(endflag, 0);
    EXPECT_EQ(after, "1");
    const TimeState& t = r.rd.ts;
    EXPECT_EQ(t.ltcext, 1);
    EXPECT_EQ(t.timei, 10.0);
    EXPECT_EQ(t.dtime, 5.0);
    EXPECT_EQ(t.timef, 100.0);
    EXPECT_EQ(t.facttime, 86400.0);
  }
}

TEST(TimeCard, EndOfFileEndsTheList) {
  CardRun r("");
  EXPECT_EQ(r.next(), 1);
}

// The list that ends at the end of the file right after an extended card: the end is no card in
// the extended form (the displacements start again from zero only where such a card opens an
// interval).
TEST(TimeCard, EndOfFileAfterAnExtendedCardIsNoExtendedCard) {
  CardRun r("-999.9 -999.9\n0 5 0 0 100 1 0 1 1\n", 1);
  int extended_card = -1, end = -1;
  ASSERT_EQ(r.run([&] {
    extended_card = input::read_time_card(r.ch, r.rd);
    end = input::read_time_card(r.ch, r.rd);
  }),
            0);
  EXPECT_EQ(extended_card, 0);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(r.rd.ts.ltcext, 0);
}

}  // namespace
}  // namespace porvane::testing
