// The restart file: a run split at an interval boundary and continued from <root>_save.dat
// against the uninterrupted run, the file name of isaveopt = 2, and files that do not match
// the problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>

#include "base/fortran_format.hpp"
#include "chemistry/chemistry_service.hpp"
#include "input/general_data_input.hpp"
#include "loop_fixture.hpp"
#include "node_value_chemistry.hpp"
#include "run/continuation.hpp"
#include "run/lengths_file.hpp"

namespace porvane::testing {
namespace {

// Corrections that depend on the time and the node: the first solve of every step asks for
// 0.01 sin(n + t) at node n (t the end of the step), the next one for nothing.
DiagonalAssembly time_dependent() {
  return DiagonalAssembly([](const RunData& rd, int, std::span<double> r) {
    if (rd.ts.iter != 1) return;
    for (int n = 1; n <= rd.dims.numnp; ++n)
      r[static_cast<std::size_t>(n - 1)] = 0.01 * std::sin(n + rd.ts.time + rd.ts.dtime);
  });
}

struct SavedState {
  std::string header;
  std::vector<std::vector<double>> rows;
};

SavedState read_saved(const std::string& text) {
  SavedState s;
  const auto lines = split_lines(text);
  s.header = lines.at(0);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<double> row;
    std::string word;
    std::istringstream in(lines[i]);
    while (in >> word) {
      double v = 0;
      EXPECT_TRUE(fio::parse_real(word, v)) << word;
      row.push_back(v);
    }
    s.rows.push_back(row);
  }
  return s;
}

// The convergence-table rows without the two CPU columns.
std::vector<std::string> table_rows(const std::string& text) {
  std::vector<std::string> rows;
  for (const auto& l : split_lines(text))
    if (l.size() >= 36 && l.find("Time") == std::string::npos) rows.push_back(l.substr(0, 36) + l.substr(72));
  return rows;
}

TEST(RestartFile, SplitRunContinuesAsTheUninterruptedRun) {
  const std::vector<std::string> cards = {time_card(0, 1, 10), time_card(10, 2, 20)};
  // The uninterrupted run.
  ProblemDir whole;
  DiagonalAssembly a1 = time_dependent();
  ASSERT_EQ(run_loop(whole, loop_gen_lines(convergence_card(0, 10, 1), cards), a1), 0);
  // (Its files are kept here: the folder of the split run is the same folder, made anew.)
  const std::string save_whole = whole.read("case_save.dat"), table_whole = whole.read("fort.396");
  const SavedState final_whole = read_saved(save_whole);

  // The first interval alone; its end writes the restart file.
  ProblemDir split;
  DiagonalAssembly a2 = time_dependent();
  ASSERT_EQ(run_loop(split, loop_gen_lines(convergence_card(0, 10, 1), {cards[0]}), a2), 0);
  EXPECT_EQ(read_saved(split.read("case_save.dat")).header.substr(0, 13), " **Time step#");
  split.write("fort.396", "");
  // The whole card list again, continued from the restart file.
  DiagonalAssembly a3 = time_dependent();
  ASSERT_EQ(run_loop(split, loop_gen_lines(convergence_card(0, 10, 1), cards), a3), 0);
  const SavedState final_split = read_saved(split.read("case_save.dat"));

  EXPECT_EQ(final_split.header, final_whole.header);
  ASSERT_EQ(final_split.rows.size(), final_whole.rows.size());
  for (std::size_t i = 0; i < final_whole.rows.size(); ++i) {
    ASSERT_EQ(final_split.rows[i].size(), final_whole.rows[i].size());
    for (std::size_t j = 0; j < final_whole.rows[i].size(); ++j)
      EXPECT_NEAR(final_split.rows[i][j], final_whole.rows[i][j],
                  1e-12 * (1.0 + std::fabs(final_whole.rows[i][j])))
          << "row " << i << " value " << j;
  }
  // To the last bit: the continued run predicts its first step from the same change.
  EXPECT_EQ(split.read("case_save.dat"), save_whole);
  // The same rows of the convergence table for the second interval, without a header on
  // the continued run.
  const auto rows_whole = table_rows(table_whole);
  const auto rows_split = table_rows(split.read("fort.396"));
  ASSERT_FALSE(rows_split.empty());
  ASSERT_GE(rows_whole.size(), rows_split.size());
  EXPECT_EQ(std::vector<std::string>(rows_whole.end() - static_cast<long>(rows_split.size()), rows_whole.end()),
            rows_split);
  EXPECT_EQ(split_lines(split.read("fort.396")).size(), rows_split.size());
}

// Every file of the folder but the general data, with its contents.
std::map<std::string, std::string> outputs_of(const ProblemDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name != "case_gen.dat") files[name] = dir.read(name);
  }
  return files;
}

// A run with the time cards `cards` (and the convergence card `convergence`) that must stop
// with `status` before its first step and leave every file of the folder as it was: what it
// wrote to standard error.
std::string refused_with_cards(ProblemDir& dir, const std::vector<std::string>& cards, int status,
                               const std::string& convergence = convergence_card(0, 10, 1)) {
  const auto before = outputs_of(dir);
  DiagonalAssembly a;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_loop(dir, loop_gen_lines(convergence, cards), a), status);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(a.calls, 0);
  EXPECT_EQ(outputs_of(dir), before);
  return message;
}

TEST(RestartFile, ProblemRunToItsEndIsNotRunAgain) {
  struct Case {
    const char* name;
    std::vector<std::string> cards;  // of the second run
  };
  const std::vector<Case> cases = {
      {"the same card list", {time_card(0, 1, 10)}},
      {"a card list that now ends before the saved time", {time_card(0, 1, 5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    DiagonalAssembly a1;
    ASSERT_EQ(run_loop(dir, loop_gen_lines(convergence_card(0, 10, 1), {time_card(0, 1, 10)}), a1), 0);
    ASSERT_TRUE(dir.exists("case_save.dat"));
    // Nothing is opened: every file is as the first run left it.
    const std::string message = refused_with_cards(dir, c.cards, exit_stopped);
    EXPECT_NE(message.find("the restart file case_save.dat holds the state at time   0.100000E+02"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("nothing is left to run"), std::string::npos) << message;
    EXPECT_NE(message.find("remove or rename case_save.dat"), std::string::npos) << message;
  }
}

// The text of lines, each ended by a line end.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// The lines of a text with line k (counted from 1) changed by `change`.
std::string with_line(const std::string& text, std::size_t k,
                      const std::function<std::string(const std::string&)>& change) {
  auto lines = split_lines(text);
  lines.at(k - 1) = change(lines.at(k - 1));
  return joined(lines);
}

// A step file with the last `k` values of its record 1 (its second line) taken off, as an
// earlier version of the program wrote it.
std::string step_file_of_an_earlier_version(const std::string& text, int k) {
  return with_line(text, 2, [k](std::string l) {
    for (int i = 0; i < k; ++i) l.resize(l.find_last_not_of(' ', l.rfind(' ')) + 1);
    return l;
  });
}

// A length record (I20, a blank, the name) with another length.
std::string other_length(const std::string& record, const std::function<long long(long long)>& f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%20lld", f(std::stoll(record.substr(0, 20))));
  return buf + record.substr(20);
}

// The first run: the interval 0 to 10 s, which leaves its restart files (isaveopt = 1).
void run_first_interval(ProblemDir& dir, DiagonalAssembly& a) {
  ASSERT_EQ(run_loop(dir, loop_gen_lines(convergence_card(0, 10, 1), {time_card(0, 1, 10)}), a), 0);
}

// The run that continues from it with the interval 10 to 20 s: its exit status; what it wrote
// to standard error in `message`.
int continue_second_interval(ProblemDir& dir, DiagonalAssembly& a, std::string& message) {
  ::testing::internal::CaptureStderr();
  const int status = run_loop(
      dir, loop_gen_lines(convergence_card(0, 10, 1), {time_card(0, 1, 10), time_card(10, 1, 20)}),
      a);
  message = ::testing::internal::GetCapturedStderr();
  return status;
}

// The continued run of the second interval, which must stop with `status` before its first step
// and leave every file of the folder as it was: what it wrote to standard error.
std::string refused_continuation(ProblemDir& dir, int status) {
  return refused_with_cards(dir, {time_card(0, 1, 10), time_card(10, 1, 20)}, status);
}

// A time card of the fixture with the time factor `facttime` (0: none given, the card before's
// kept).
std::string card_in_units(double timei, double dtime, double timef, double facttime) {
  char f[16];
  std::snprintf(f, sizeof f, "%10.1f", facttime);
  return time_card(timei, dtime, timef).substr(0, 80) + f;
}

// The files of a run in pieces (`split`) are those of the uninterrupted run (`whole`), byte
// for byte: all but the echo listing, the lengths file (which records the echo listing's
// length) and the CPU-time columns of the convergence table.
void expect_same_files(std::map<std::string, std::string> split,
                       std::map<std::string, std::string> whole) {
  EXPECT_EQ(table_rows(split["fort.396"]), table_rows(whole["fort.396"]));
  for (const char* aside : {"case_gen.out", "case_outputs_save.dat", "fort.396"}) {
    split.erase(aside);
    whole.erase(aside);
  }
  std::vector<std::string> names_split, names_whole;
  for (const auto& [name, text] : split) names_split.push_back(name);
  for (const auto& [name, text] : whole) names_whole.push_back(name);
  ASSERT_EQ(names_split, names_whole);
  for (const auto& [name, text] : whole) EXPECT_TRUE(split[name] == text) << name << " differs";
}

// A problem run in pieces whose time cards change the output time unit: each piece continues
// at the card whose start, in the unit of the restart file, is the restart file's time, reads
// the cards before as the uninterrupted run reads them (a card without a time factor keeps the
// one before), and leaves the uninterrupted run's files.
TEST(RestartFile, SplitRunAcrossTimeUnitsContinuesAsTheUninterruptedRun) {
  struct Case {
    const char* name;
    std::vector<std::string> cards;  // of the uninterrupted run
    std::size_t first;               // cards of the first piece
    const char* continued;           // where the continued run starts, as the listing says
  };
  const std::vector<Case> cases = {
      {"a card added in another time unit",
       {card_in_units(0, 1, 10, 2), card_in_units(10, 1, 20, 4)}, 1, "time   0.500000E+01"},
      {"cards in seconds, then in another unit whose numbers are smaller than the seconds'",
       {card_in_units(0, 1, 4, 1), card_in_units(4, 1, 6, 1), card_in_units(6, 1, 8, 4),
        card_in_units(8, 1, 12, 4)},
       3, "time   0.200000E+01"},
      {"an added card that gives no time factor",
       {card_in_units(0, 1, 10, 2), card_in_units(10, 1, 20, 0)}, 1, "time   0.500000E+01"},
  };
  const std::string convergence = convergence_card(0, 10, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The uninterrupted run, in a folder of its own (emptied for the run in pieces).
    std::map<std::string, std::string> whole;
    {
      ProblemDir dir;
      DiagonalAssembly a = time_dependent();
      ASSERT_EQ(run_loop(dir, loop_gen_lines(convergence, c.cards), a), 0);
      whole = outputs_of(dir);
    }
    ProblemDir split;
    DiagonalAssembly a1 = time_dependent();
    const std::vector<std::string> first(c.cards.begin(),
                                         c.cards.begin() + static_cast<long>(c.first));
    ASSERT_EQ(run_loop(split, loop_gen_lines(convergence, first), a1), 0);
    DiagonalAssembly a2 = time_dependent();
    ::testing::internal::CaptureStderr();
    const int status = run_loop(split, loop_gen_lines(convergence, c.cards), a2);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << message;
    if (status != 0) continue;
    const std::string listing = split.read("case_gen.out");
    EXPECT_NE(listing.find(" Continued from the restart file case_save.dat (step "),
              std::string::npos);
    EXPECT_NE(listing.find(std::string(c.continued) + "): every output file"), std::string::npos);
    expect_same_files(outputs_of(split), whole);
  }
}

// "case_gen.dat, record <n>" of card k (from 1) of a card list.
std::string place(const std::vector<std::string>& cards, std::size_t k) {
  const auto gen = loop_gen_lines(convergence_card(0, 10, 1), cards);
  std::size_t seen = 0;
  for (std::size_t i = 0; i < gen.size(); ++i)
    if (gen[i] == cards[seen] && ++seen == k) return "case_gen.dat, record " + std::to_string(i + 1);
  return "no such card";
}

// A restart file whose time is the start of none of the time cards (an interval boundary moved,
// the last interval lengthened rather than an interval added) stops the continued run before
// it opens any file, naming the restart file, its time and the cards around it; nothing is
// changed.  The restart file here was written at the end of the list, when the second card
// (the end card) was read.
TEST(RestartFile, RestartTimeAtNoStartOfTheTimeCardsIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> cards;  // of the continued run
    std::string around;              // the line naming the cards around the restart time
  };
  const std::vector<std::string> moved = {time_card(0, 1, 15), time_card(15, 1, 20)};
  const std::vector<std::string> lengthened = {time_card(0, 1, 20)};
  const std::vector<std::string> later = {time_card(12, 1, 20)};
  const std::vector<std::string> split_again = {time_card(0, 1, 5), time_card(5, 1, 12),
                                                time_card(12, 1, 20)};
  const std::vector<Case> cases = {
      {"an interval boundary moved", moved,
       "time card 1 (" + place(moved, 1) + ") starts before it, at   0.000000E+00, and " +
           "time card 2 (" + place(moved, 2) + ") after it, at   0.150000E+02;"},
      {"the last interval lengthened", lengthened,
       "the last time card, time card 1 (" + place(lengthened, 1) +
           "), starts before it, at   0.000000E+00, and ends after it, at   0.200000E+02;"},
      {"the first interval starting after it", later,
       "the first time card, time card 1 (" + place(later, 1) +
           "), starts after it, at   0.120000E+02;"},
      {"the intervals split otherwise", split_again,
       "time card 2 (" + place(split_again, 2) + ") starts before it, at   0.500000E+01, and " +
           "time card 3 (" + place(split_again, 3) + ") after it, at   0.120000E+02;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    DiagonalAssembly a1;
    run_first_interval(dir, a1);
    const std::string message = refused_with_cards(dir, c.cards, exit_stopped);
    for (const std::string& line :
         {std::string("porvane: Error: the restart file case_save.dat holds the state at time   "
                      "0.100000E+02 (in output units of   0.100000E+01 s),\n"),
          "porvane: which is the time of no boundary of the time intervals of case_gen.dat:\n"
          "porvane: " +
              c.around + "\n",
          std::string("porvane: the time cards are not the ones the restart file was written "
                      "with; no file has been changed.\n"),
          std::string("porvane: to run the problem again from its start, remove or rename "
                      "case_save.dat, stop\n")})
      EXPECT_NE(message.find(line), std::string::npos) << line << "\n" << message;
  }
}

// Cards before the restart time changed since the restart file was written (the interval run
// split in two; or split otherwise, with a later card that takes the time back): the run goes on
// after the one boundary of the list at the restart time, as the comparison of the times finds
// it: before the card that starts there, or the card that follows the one card that ends there,
// whatever its start.  With the cards run left out of the list, the last step of the restart
// file is longer than the time the cards cover up to it, and the run stops saying so.
TEST(RestartFile, ChangedCardsBeforeTheRestartTimeGoOnAfterTheBoundaryAtIt) {
  struct Case {
    const char* name;
    std::vector<std::string> cards;  // of the continued run, which goes on with the last
  };
  const std::vector<Case> cases = {
      {"the interval run split in two",
       {time_card(0, 1, 5), time_card(5, 1, 10), time_card(10, 1, 20)}},
      {"a card starting at it after a later one",
       {time_card(0, 1, 5), time_card(20, 1, 30), time_card(10, 1, 20)}},
      // The time goes back from 10 s to 0, and the card runs 0 to 20 s from the state at 10 s.
      {"a card taking the time back after the card ending at it",
       {time_card(0, 1, 5), time_card(5, 1, 10), time_card(0, 1, 20)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    DiagonalAssembly a1, a2;
    run_first_interval(dir, a1);
    EXPECT_EQ(run_loop(dir, loop_gen_lines(convergence_card(0, 10, 1), c.cards), a2), 0);
    EXPECT_NE(dir.read("case_save.dat").find(" Time:    0.200000E+02"), std::string::npos);
    // The steps of the last card alone: those of the whole list but those of the cards before.
    ProblemDir whole, before;
    DiagonalAssembly w, b;
    const std::vector<std::string> first(c.cards.begin(), c.cards.end() - 1);
    ASSERT_EQ(run_loop(whole, loop_gen_lines(convergence_card(0, 10, 0), c.cards), w), 0);
    ASSERT_EQ(run_loop(before, loop_gen_lines(convergence_card(0, 10, 0), first), b), 0);
    EXPECT_EQ(a2.calls, w.calls - b.calls);
  }

  ProblemDir alone;
  DiagonalAssembly b1, b2;
  run_first_interval(alone, b1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_loop(alone, loop_gen_lines(convergence_card(0, 10, 1), {time_card(10, 1, 20)}), b2),
            exit_stopped);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("(or the time cards run before the saved time are not all in "
                         "case_gen.dat);"),
            std::string::npos)
      << message;
  EXPECT_EQ(b2.calls, 0);
}

// Cards before the restart time changed, and the card chosen by the boundaries at the restart
// time not certain: a later card starts at it too, or the list ends there, or a card that
// takes the time back follows a card that ends there.  The restart file may have been written
// at either boundary: the run stops naming both rather than skip a card or run one again.
TEST(RestartFile, ChangedCardsWithTwoBoundariesAtTheRestartTimeAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> cards;  // of the continued run
    std::string both;                // the line naming the two boundaries
  };
  const std::vector<std::string> repeated = {time_card(0, 1, 5), time_card(5, 1, 10),
                                             time_card(10, 1, 20), time_card(10, 1, 20)};
  const std::vector<std::string> back = {time_card(0, 1, 5), time_card(5, 1, 10),
                                         time_card(10, 1, 20), time_card(5, 1, 10)};
  const std::vector<std::string> earlier = {time_card(0, 1, 5), time_card(5, 1, 10),
                                            time_card(2, 1, 10), time_card(10, 1, 20)};
  const std::vector<Case> cases = {
      {"a later card starting at it", repeated,
       "time card 3 (" + place(repeated, 3) + ") starts at it, and time card 4 (" +
           place(repeated, 4) + ") starts at it, at   0.100000E+02;"},
      {"the list ending at it", back,
       "time card 3 (" + place(back, 3) + ") starts at it, and the list ends after time card 4 (" +
           place(back, 4) + "), which ends at it, at   0.100000E+02;"},
      {"a card taking the time back after a card ending at it", earlier,
       "time card 3 (" + place(earlier, 3) + ") follows time card 2 (" + place(earlier, 2) +
           "), which ends at it, and time card 4 (" + place(earlier, 4) +
           ") starts at it, at   0.100000E+02;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    DiagonalAssembly a1;
    run_first_interval(dir, a1);
    const std::string message = refused_with_cards(dir, c.cards, exit_stopped);
    for (const std::string& line :
         {std::string("porvane: which is the time of two boundaries of the time intervals of "
                      "case_gen.dat:\n"),
          "porvane: " + c.both + "\n",
          std::string("porvane: the time cards read before it are not the ones the restart file "
                      "was written with, and the run does not guess which it is; no file has "
                      "been changed.\n")})
      EXPECT_NE(message.find(line), std::string::npos) << line << "\n" << message;
  }
}

// A record before the boundary edited since the restart file was written (here `itermax`; no
// step needs as many iterations), the card after it taking the time back, and another card
// starting at the restart time after it: the step file's card goes on, as the time intervals
// before it are the same.  A step file of the version before, which holds the general data read
// instead, and one of the version before that, which holds the card's number alone, cannot tell
// which of the two boundaries at the restart time the restart file was written at, and the run
// stops saying what it knows.
TEST(RestartFile, EditBeforeTheBoundaryKeepsTheCardOfTheStepFile) {
  const std::vector<std::string> cards = {time_card(0, 1, 10), time_card(5, 1, 20),
                                          time_card(10, 1, 30)};
  const std::string edited = convergence_card(0, 12, 1);
  struct Case {
    const char* name;
    int values_off;     // of record 1 of the step file
    std::string cause;  // of the refusal; empty: the run goes on
  };
  const std::vector<Case> cases = {
      {"the step file as written", 0, ""},
      {"a step file of the version before", 2,
       "the general data read before it are not the ones the restart file was written with, and "
       "its step file, written by an earlier version, does not tell whether its time cards are; "
       "the run does not guess which it is; no file has been changed."},
      {"a step file of the version before that", 4,
       "its step file, written by an earlier version, names time card 2, which does not start at "
       "it, and does not tell whether the time cards read before it are the ones the restart "
       "file was written with; the run does not guess which it is; no file has been changed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    DiagonalAssembly a1, a2;
    run_first_interval(dir, a1);
    std::filesystem::remove(dir.path() + "/case_outputs_save.dat");
    dir.write("case_step_save.dat",
              step_file_of_an_earlier_version(dir.read("case_step_save.dat"), c.values_off));
    if (!c.cause.empty()) {
      const std::string message = refused_with_cards(dir, cards, exit_stopped, edited);
      for (const std::string& line :
           {"porvane: time card 2 (" + place(cards, 2) + ") follows time card 1 (" +
                place(cards, 1) + "), which ends at it, and time card 3 (" + place(cards, 3) +
                ") starts at it, at   0.100000E+02;\n",
            "porvane: " + c.cause + "\n"})
        EXPECT_NE(message.find(line), std::string::npos) << line << "\n" << message;
      continue;
    }
    ASSERT_EQ(run_loop(dir, loop_gen_lines(edited, cards), a2), 0);
    // The steps of cards 2 and 3: those of the whole list but those of the first card.
    ProblemDir whole;
    DiagonalAssembly w;
    ASSERT_EQ(run_loop(whole, loop_gen_lines(edited, cards), w), 0);
    EXPECT_EQ(a2.calls, w.calls - a1.calls);
    EXPECT_NE(dir.read("case_save.dat").find(" Time:    0.300000E+02"), std::string::npos);
  }
}

// The run's preparation alone, after the general data, without the check of the restart file
// that comes before any file is opened: its exit status.
int prepare_only(ProblemDir& dir, const std::vector<std::string>& gen) {
  dir.write_lines("case_gen.dat", gen);
  Channels ch(dir.path());
  return run_program(ch, [&] {
    RunData rd;
    WorkArrays wa;
    input::open_files(ch, rd);
    input::read_gen_dims(ch, rd);
    input::storage_sequence(ch, rd);
    input::check_iopthom(ch, rd);
    input::read_general_info(ch, rd);
    run::allocate_work_arrays(ch, rd, wa);
    run::RunScalars sc;
    sc.flow_params = flow::FlowParams::from(rd);
    chemistry::NoChemistry chem;
    run::RunStart start;
    start.restart = true;
    run::prepare_run(ch, rd, wa, sc, chem, start);
  });
}

// Interval starts closer than the six digits of the restart file's first line print alike: the
// continued run goes on from the card that starts at the restart time that the step file holds
// to the last bit (a card that starts after it, printing as it, is refused; a list that ends
// at it has been run), and without that time (no step file, or one written by an earlier
// version, its first record without the time) it refuses a restart time that prints as two
// starts, or as the start and the end of the last card, naming both, in the check before any
// file is opened and in the preparation alike.  Here the first run, 0 to 1000 s and 1000 to
// 1000.0004 s, leaves its restart file at 1000.0004 s, which prints as 1000 s.
TEST(RestartFile, IntervalStartsThatPrintAlikeAreToldApartByTheStepFile) {
  const std::string c1 = time_card(0, 1, 1000), c2 = time_card(1000, 1, 1000.0004),
                    c3 = time_card(1000.0004, 1, 2000);
  enum class Step { kept, removed, earlier_version };
  struct Case {
    const char* name;
    Step step;
    bool preparation_only;
    std::vector<std::string> cards;  // of the continued run
    std::vector<std::string> lines;  // of the message
  };
  const std::string at = "porvane: Error: the restart file case_save.dat holds the state at time   "
                         "0.100000E+04 (in output units of   0.100000E+01 s),";
  const std::string two = "which is, in these six digits, the time of two boundaries of the time "
                          "intervals of case_gen.dat:";
  const std::vector<std::string> three = {c1, c2, c3};
  const std::string cards_2_and_3 = "time card 2 (" + place(three, 2) +
                                    ") starts at it, and time card 3 (" + place(three, 3) +
                                    ") starts at it, at   0.100000E+04;";
  const std::vector<std::string> earlier = {c1, time_card(1000, 1, 1000.0003),
                                            time_card(1000.0003, 1, 2000)};
  const std::vector<Case> cases = {
      {"without the step file", Step::removed, false, three, {at, two, cards_2_and_3}},
      {"with a step file of an earlier version", Step::earlier_version, false, three,
       {at, two, cards_2_and_3}},
      {"without the step file, in the preparation", Step::removed, true, three,
       {two, cards_2_and_3}},
      {"without the step file, the end of the last card", Step::removed, false, {c1, c2},
       {at, two,
        "time card 2 (" + place({c1, c2}, 2) + ") starts at it, and the list ends after time "
            "card 2 (" + place({c1, c2}, 2) + "), which ends at it, at   0.100000E+04;"}},
      {"the end of the last card", Step::kept, false, {c1, c2},
       {"the restart file case_save.dat holds the state at time   0.100000E+04, written after "
        "the time cards of",
        "case_gen.dat that come before time card 3 (case_gen.dat, record " +
            std::to_string(loop_gen_lines(convergence_card(0, 10, 1), {c1, c2}).size()) +
            "), which ends the list:"}},
      {"a card that starts before it, printing as it", Step::kept, false, earlier,
       {at, "which is the time of no boundary of the time intervals of case_gen.dat:",
        "the last time card, time card 3 (" + place(earlier, 3) +
            "), starts before it, at   0.100000E+04, and ends after it, at   0.200000E+04;",
        "to the last digit, as its step file holds it, the restart time is 1000.0004 s, time card "
        "3 (" + place(earlier, 3) + ") starts at 1000.0003 s, the last card ends at 2000 s;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    DiagonalAssembly a1;
    ASSERT_EQ(run_loop(dir, loop_gen_lines(convergence_card(0, 10, 1), {c1, c2}), a1), 0);
    if (c.step != Step::kept) {
      std::filesystem::remove(dir.path() + "/case_outputs_save.dat");
      if (c.step == Step::removed) std::filesystem::remove(dir.path() + "/case_step_save.dat");
      else
        // The time of the state, the number of the time card, and the general data and time
        // intervals read before it off.
        dir.write("case_step_save.dat",
                  step_file_of_an_earlier_version(dir.read("case_step_save.dat"), 6));
    }
    std::string message;
    if (c.preparation_only) {
      EXPECT_EQ(prepare_only(dir, loop_gen_lines(convergence_card(0, 10, 1), c.cards)),
                exit_stopped);
      message = dir.read("case_gen.out");
    } else {
      message = refused_with_cards(dir, c.cards, exit_stopped);
    }
    for (const std::string& line : c.lines)
      EXPECT_NE(message.find(line + "\n"), std::string::npos) << line << "\n" << message;
  }
}

// A lengths file that is not whole (cut anywhere, a record lost, added or changed, or written
// without the records that show it whole), the one in place or the former one beside it,
// stops the continued run before it opens any file, naming the file and the record; nothing is
// changed.
TEST(RestartFile, DamagedLengthsFileStopsTheRunBeforeAnyFileIsOpened) {
  using Text = const std::string&;
  struct Case {
    const char* name;
    std::function<std::string(Text)> damage;
    std::function<std::string(Text)> record;  // "record <n>" of the whole text
    const char* expected;                     // text of the message
    const char* file = "case_outputs_save.dat";  // the file damaged
  };
  const auto count = [](Text t) { return split_lines(t).size(); };
  const auto at = [](std::size_t n) { return "record " + std::to_string(n) + ","; };
  const char* cut = "the record has no line end: the file was cut short in it";
  const char* not_closing = "the last record is not the closing record";
  const char* lost_or_added = "records were lost or added";
  const char* changed = "a record was changed";
  const std::vector<Case> cases = {
      {"cut inside its last record", [](Text t) { return t.substr(0, t.size() - 3); },
       [&](Text t) { return at(count(t)); }, cut},
      {"cut inside its second record",
       [](Text t) { return t.substr(0, t.find('\n') + 10); }, [&](Text) { return at(2); }, cut},
      {"cut at the end of its third record",
       [](Text t) {
         const auto lines = split_lines(t);
         return joined({lines[0], lines[1], lines[2]});
       },
       [&](Text) { return at(3); }, not_closing},
      {"its first record alone", [](Text t) { return t.substr(0, t.find('\n') + 1); },
       [&](Text) { return at(1); }, not_closing},
      {"its last record lost",
       [](Text t) { return t.substr(0, t.rfind('\n', t.size() - 2) + 1); },
       [&](Text t) { return at(count(t) - 1); }, not_closing},
      {"a record added after the last", [](Text t) { return t + "case_gen.out\n"; },
       [&](Text t) { return at(count(t) + 1); }, not_closing},
      {"a length record lost",
       [](Text t) {
         auto lines = split_lines(t);
         lines.erase(lines.begin() + 1);
         return joined(lines);
       },
       [&](Text t) { return at(count(t) - 1); }, lost_or_added},
      {"a length record twice",
       [](Text t) {
         auto lines = split_lines(t);
         lines.insert(lines.begin() + 1, lines[1]);
         return joined(lines);
       },
       [&](Text t) { return at(count(t) + 1); }, lost_or_added},
      {"a length one byte shorter",
       [](Text t) { return with_line(t, 3, [](Text r) { return other_length(r, [](long long v) { return v - 1; }); }); },
       [&](Text t) { return at(count(t)); }, changed},
      {"a length of 0",
       [](Text t) { return with_line(t, 3, [](Text r) { return other_length(r, [](long long) { return 0LL; }); }); },
       [&](Text t) { return at(count(t)); }, changed},
      {"a length halved",
       [](Text t) { return with_line(t, 4, [](Text r) { return other_length(r, [](long long v) { return v / 2; }); }); },
       [&](Text t) { return at(count(t)); }, changed},
      {"a file name changed", [](Text t) { return with_line(t, 2, [](Text r) { return r + "x"; }); },
       [&](Text t) { return at(count(t)); }, changed},
      {"the CRC-32 of its closing record changed",
       [](Text t) {
         return with_line(t, split_lines(t).size(), [](Text r) {
           std::string c = r;
           c.back() = c.back() == '0' ? '1' : '0';
           return c;
         });
       },
       [&](Text t) { return at(count(t)); }, changed},
      {"written by an earlier version: the lengths alone",
       [](Text t) {
         auto lines = split_lines(t);
         lines.resize(lines.size() - 2);  // the restart file's record and the closing one
         return joined(lines);
       },
       [&](Text t) { return at(count(t) - 2); }, "written by an earlier version of the program"},
      {"written by an earlier version: whole, its lengths without their CRC-32",
       [](Text t) {
         auto lines = split_lines(t);
         lines.pop_back();
         for (std::size_t k = 1; k + 1 < lines.size(); ++k) lines[k].erase(20, 9);
         const std::string before = joined(lines);
         FileSum sum;
         sum.add(before);
         char closing[80];
         std::snprintf(closing, sizeof closing, "end of the lengths file %20zu %s\n", lines.size(),
                       crc_text(sum.crc).c_str());
         return before + closing;
       },
       [&](Text) { return at(2); }, "written by an earlier version of the program"},
      {"the former lengths file beside a whole one, cut at a line end",
       [](Text t) { return t.substr(0, t.rfind('\n', t.size() - 2) + 1); },
       [&](Text t) { return at(count(t) - 1); }, not_closing, "case_outputs_save.dat.previous"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    DiagonalAssembly a1;
    run_first_interval(dir, a1);
    const std::string whole = dir.read("case_outputs_save.dat");
    // Lengths other than 0 in its third and fourth records.
    ASSERT_GE(split_lines(whole).size(), 6u);
    for (std::size_t k : {3, 4}) ASSERT_GT(std::stoll(split_lines(whole)[k - 1].substr(0, 20)), 0);
    dir.write(c.file, c.damage(whole));
    const std::string message = refused_continuation(dir, exit_io_error);
    EXPECT_NE(message.find("Error: the lengths file " + std::string(c.file) + ", " + c.record(whole) +
                           " is damaged:"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    // Deleted, it leaves the other lengths file beside the restart file, or none.
    const std::string left =
        std::string(c.file) == "case_outputs_save.dat"
            ? "with no lengths file left beside the restart file, the output files are kept up "
              "to their records of the restart time"
            : "the lengths file case_outputs_save.dat stays beside the restart file, and the run "
              "checks and takes that one";
    EXPECT_NE(message.find("Delete " + std::string(c.file) + " to continue without it (" + left +
                           "), stop"),
              std::string::npos)
        << message;
  }
}

// The restart file and lengths file of another run of the problem in dir, made by `run_other`
// in the folder emptied of the first run's files, which are then put back as they were: the
// first run's restart file and the other run's lengths file, with the step file it records,
// are left beside its files.
struct OtherRun {
  std::string save;         // the other run's restart file
  std::string first_save;   // the first run's
};
OtherRun with_lengths_file_of_other_run(ProblemDir& dir,
                                        const std::function<void(ProblemDir&)>& run_other) {
  const auto first = outputs_of(dir);
  for (const auto& [name, text] : first) std::filesystem::remove(dir.path() + "/" + name);
  run_other(dir);
  const OtherRun other{dir.read("case_save.dat"), first.at("case_save.dat")};
  const std::string other_lengths = dir.read("case_outputs_save.dat");
  const std::string other_step = dir.read("case_step_save.dat");
  for (const auto& [name, text] : first) dir.write(name, text);
  dir.write("case_outputs_save.dat", other_lengths);
  dir.write("case_step_save.dat", other_step);
  return other;
}

// A whole lengths file that was not written with the restart file as it is (the restart file's
// first line edited, or the lengths file of another run of the problem with the same first
// line) stops the continued run before it opens any file, naming both files and what differs;
// nothing is changed.
TEST(RestartFile, LengthsFileOfAnotherRestartFileStopsTheRunBeforeAnyFileIsOpened) {
  struct Case {
    const char* name;
    std::function<void(ProblemDir&)> change;
    const char* differs;  // what the message says differs
  };
  const auto header_edit = [](const std::function<std::string(const std::string&)>& edit) {
    return [edit](ProblemDir& dir) {
      const std::string t = dir.read("case_save.dat");
      const std::size_t end = t.find('\n');
      dir.write("case_save.dat", edit(t.substr(0, end)) + t.substr(end));
    };
  };
  // The saved time, 0.100000E+02, edited to `time`.
  const auto time_edit = [&](std::string time) {
    return header_edit([time](const std::string& h) {
      std::string e = h;
      e.replace(e.find("0.100000E+02"), 12, time);
      return e;
    });
  };
  const std::vector<Case> cases = {
      {"the time of the restart file edited", time_edit("0.500000E+01"),
       "the time and the CRC-32 differ"},
      {"the time of the restart file edited to after the start of the last interval",
       time_edit("0.100001E+02"), "the time and the CRC-32 differ"},
      {"the columns of the restart file's first line shifted",
       header_edit([](const std::string& h) {
         std::string e(1, ' ');
         return e.append(h, 0, h.size() - 1);
       }),
       "the step, the time and the CRC-32 differ"},
      {"the lengths file of another run with the same first line",
       [](ProblemDir& dir) {
         // The same problem run again with other corrections (the same steps).
         const OtherRun other = with_lengths_file_of_other_run(dir, [](ProblemDir& d) {
           DiagonalAssembly a = DiagonalAssembly([](const RunData& rd, int, std::span<double> r) {
             if (rd.ts.iter == 1) r[0] = 0.01 * rd.ts.time;
           });
           run_first_interval(d, a);
         });
         ASSERT_EQ(split_lines(other.save)[0], split_lines(other.first_save)[0]);
         ASSERT_NE(other.save, other.first_save);
       },
       "the CRC-32 differs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    DiagonalAssembly a1;
    run_first_interval(dir, a1);
    c.change(dir);
    const std::string message = refused_continuation(dir, exit_stopped);
    EXPECT_NE(message.find("Error: the restart file case_save.dat and the lengths file beside it "
                           "do not belong together:"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("case_save.dat: "), std::string::npos) << message;
    EXPECT_NE(message.find("case_outputs_save.dat: written with "), std::string::npos) << message;
    EXPECT_NE(message.find(c.differs), std::string::npos) << message;
  }
}

// An output file whose bytes up to its recorded length are not the ones the lengths file
// records (the lengths file of another run of the problem whose restart file is the same, byte
// for byte, but whose output files are not; or an output file changed since) stops the
// continued run before it opens any file, naming the lengths file, the output file and its
// CRC-32s; nothing is changed.
TEST(RestartFile, OutputFilesOtherThanTheLengthsFileRecordsStopTheRunBeforeAnyFileIsOpened) {
  struct Case {
    const char* name;
    std::function<void(ProblemDir&)> change;
    const char* file;  // the output file named
  };
  const std::vector<Case> cases = {
      {"the lengths file of another run with the same restart file",
       [](ProblemDir& dir) {
         // The same problem run again with results every second step: the same steps, so the
         // same restart file, but other output files.
         const OtherRun other = with_lengths_file_of_other_run(dir, [](ProblemDir& d) {
           std::string every_second = time_card(0, 1, 10);
           every_second.replace(70, 10, "       2.0");
           DiagonalAssembly a;
           ASSERT_EQ(run_loop(d, loop_gen_lines(convergence_card(0, 10, 1), {every_second}), a), 0);
         });
         ASSERT_EQ(other.save, other.first_save);
       },
       "case_gen.out"},  // (it echoes the output frequency)
      {"an output file changed before its recorded length",
       [](ProblemDir& dir) {
         const std::string t = dir.read("fort.396");
         dir.write("fort.396", t.substr(0, t.size() - 2) + "x\n");
       },
       "fort.396"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    DiagonalAssembly a1;
    run_first_interval(dir, a1);
    ASSERT_NO_FATAL_FAILURE(c.change(dir));
    const std::string message = refused_continuation(dir, exit_stopped);
    EXPECT_NE(message.find("Error: the output files and the lengths file case_outputs_save.dat of "
                           "the restart file case_save.dat do not belong together:"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(std::string(c.file) + ": its first "), std::string::npos) << message;
    EXPECT_NE(message.find("or delete case_outputs_save.dat to continue by the times of the records"),
              std::string::npos)
        << message;
  }
}

// An output file that lost storage after the restart file was written (shorter than its
// recorded length) is kept by the times of its records: the echo listing and standard error
// name it and say what was found.
TEST(RestartFile, RecordedLengthThatDoesNotFitItsFileIsNamed) {
  struct Case {
    const char* name;
    std::function<std::optional<std::string>(const std::string&)> change;  // of the
                                                     // convergence table; none: it is removed
    const char* found;
  };
  const std::vector<Case> cases = {
      {"the file shorter", [](const std::string& t) { return t.substr(0, t.size() / 2); },
       "the file holds "},
      {"the file gone", [](const std::string&) { return std::nullopt; },
       "the file is not there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    DiagonalAssembly a1;
    run_first_interval(dir, a1);
    const std::string table = dir.read("fort.396");
    if (const std::optional<std::string> changed = c.change(table))
      dir.write("fort.396", *changed);
    else
      std::filesystem::remove(dir.path() + "/fort.396");
    DiagonalAssembly a2;
    std::string message;
    ASSERT_EQ(continue_second_interval(dir, a2, message), 0) << message;
    const std::string fort396 = "fort.396: " + std::to_string(table.size()) + " bytes recorded, ";
    const std::string listing = dir.read("case_gen.out");
    EXPECT_NE(listing.find("the output files are kept as long as they were then "
                           "(case_outputs_save.dat), but 1 whose recorded length does not fit "
                           "them are kept up to their records of that time:\n   " +
                           fort396 + c.found),
              std::string::npos)
        << listing;
    EXPECT_EQ(listing.find("every output file is kept as long as it was then"), std::string::npos);
    EXPECT_NE(message.find("Warning: " + fort396 + c.found), std::string::npos) << message;
  }
}

// A file wholly given by the input (here the post-processing mesh case.post.msh, written before
// the first step) is written anew by a continued run whatever the run before left of it, with
// no warning, and the lengths file of the continued run records it as the uninterrupted run's:
// gone, cut inside a record (a machine that stopped before the system wrote it all), or beside
// a restart file without its lengths file.
TEST(RestartFile, FilesGivenByTheInputAreWrittenAnew) {
  std::string mesh, recorded;
  {
    ProblemDir whole;
    DiagonalAssembly a;
    ASSERT_EQ(run_loop(whole,
                       loop_gen_lines(convergence_card(0, 10, 1),
                                      {time_card(0, 1, 10), time_card(10, 1, 20)}),
                       a),
              0);
    mesh = whole.read("case.post.msh");
    for (const std::string& l : split_lines(whole.read("case_outputs_save.dat")))
      if (l.find("case.post.msh") != std::string::npos) recorded = l;
  }
  ASSERT_FALSE(mesh.empty());
  ASSERT_FALSE(recorded.empty());
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> change;
  };
  const std::vector<Case> cases = {
      {"the mesh gone", [](const std::string& d) { std::filesystem::remove(d + "/case.post.msh"); }},
      {"the mesh cut inside a record",
       [](const std::string& d) {
         std::filesystem::resize_file(d + "/case.post.msh",
                                      std::filesystem::file_size(d + "/case.post.msh") / 2 + 3);
       }},
      {"no lengths file",
       [](const std::string& d) { std::filesystem::remove(d + "/case_outputs_save.dat"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    DiagonalAssembly a1;
    run_first_interval(dir, a1);
    c.change(dir.path());
    DiagonalAssembly a2;
    std::string message;
    ASSERT_EQ(continue_second_interval(dir, a2, message), 0) << message;
    EXPECT_EQ(dir.read("case.post.msh"), mesh);
    EXPECT_EQ(message.find("case.post.msh"), std::string::npos) << message;
    const auto lengths = split_lines(dir.read("case_outputs_save.dat"));
    EXPECT_EQ(std::count(lengths.begin(), lengths.end(), recorded), 1) << recorded;
  }
}

// Without any lengths file beside the restart file the output files are kept by the times of
// their records, and the echo listing and standard error say so; where the run continues is
// written once the restart file has been read, with its step and time.
TEST(RestartFile, WithoutLengthsFileTheListingAndStandardErrorSayTheTimesOfTheRecordsApply) {
  ProblemDir dir;
  DiagonalAssembly a1;
  run_first_interval(dir, a1);
  std::filesystem::remove(dir.path() + "/case_outputs_save.dat");
  DiagonalAssembly a2;
  std::string message;
  ASSERT_EQ(continue_second_interval(dir, a2, message), 0) << message;
  EXPECT_NE(message.find("porvane: Warning: no lengths file beside the restart file case_save.dat: "
                         "the output files are kept up to their records of its time"),
            std::string::npos)
      << message;
  EXPECT_NE(dir.read("case_gen.out")
                .find(" Continued from the restart file case_save.dat (step 6, time   "
                      "0.100000E+02): the output files are kept up to their records of that "
                      "time (no lengths file beside it)\n"),
            std::string::npos);
}

// A continued run refused before it has read its restart file (here, a grid that cannot be
// read) writes no line saying where it continues.
TEST(RestartFile, RunRefusedBeforeTheRestartFileIsReadDoesNotSayItContinues) {
  ProblemDir dir;
  DiagonalAssembly a1;
  run_first_interval(dir, a1);
  dir.write("case_gri.dat", "a grid that cannot be read\n");
  DiagonalAssembly a2;
  std::string message;
  EXPECT_NE(continue_second_interval(dir, a2, message), 0);
  EXPECT_EQ(a2.calls, 0);
  EXPECT_NE(message.find("case_gri.dat"), std::string::npos) << message;
  const std::string listing = dir.read("case_gen.out");
  EXPECT_NE(listing.find(" GRAVITY"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("Continued from"), std::string::npos) << listing;
}

// A first record of the restart file with a value that no run writes stops the continued run,
// naming the file, the record and the field (no lengths file beside it, which would not belong
// to the edited restart file).
TEST(RestartFile, FirstRecordWithAValueNoRunWritesIsRefused) {
  struct Case {
    const char* name;
    const char* step;  // the step number (I15)
    const char* time_step;  // the last step size
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"step 0", "0", "1.0", "the step number (nstep) 0 is below 1"},
      {"step -1", "-1", "1.0", "the step number (nstep) -1 is below 1"},
      {"step size 0", "6", "0.0", "the last step size (dtime_conv) 0 is not a finite number above 0"},
      {"step size -1", "6", "-1.0", "the last step size (dtime_conv) -1 is not a finite number above 0"},
      {"step size blank", "6", "   ",
       "the record holds 1 values after the time where two are expected, the last step size "
       "(dtime_conv) and the time factor (facttime)"},
      {"step size 1e300", "6", "0.1E+301",
       "the last step size (dtime_conv) 1e+300 s is longer than the time from the earliest "
       "start of the time intervals (0 s) to the saved time (10 s) (or the time cards run "
       "before the saved time are not all in case_gen.dat)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    DiagonalAssembly a1;
    run_first_interval(dir, a1);
    std::filesystem::remove(dir.path() + "/case_outputs_save.dat");
    const std::string t = dir.read("case_save.dat");
    ASSERT_EQ(split_lines(t)[0].substr(0, 50),
              " **Time step#              6 Time:    0.100000E+02");
    char header[160];
    std::snprintf(header, sizeof header, " **Time step#%15s Time:    0.100000E+02  %s  1.0", c.step,
                  c.time_step);
    dir.write("case_save.dat", header + t.substr(t.find('\n')));
    DiagonalAssembly a2;
    std::string message;
    EXPECT_EQ(continue_second_interval(dir, a2, message), exit_stopped);
    EXPECT_EQ(a2.calls, 0);
    const std::string listing = dir.read("case_gen.out");
    EXPECT_NE(listing.find(" Error reading the restart file case_save.dat, record 1 (header):\n  " +
                           std::string(c.expected) + ";\n"),
              std::string::npos)
        << listing;
    EXPECT_EQ(listing.find("Continued from"), std::string::npos);
  }
}

TEST(RestartFile, SaveOptionTwoNamesTheFileWithTheTime) {
  RunData rd;
  rd.files.rootname = "case";
  rd.info.isaveopt = 2;
  rd.ts.timei = 43200.0;
  rd.ts.facttime = 86400.0;
  EXPECT_EQ(run::restart_file_name(rd), "case_   0.500000E+00_save.dat");
  rd.ts.timei = 86400.0;
  EXPECT_EQ(run::restart_file_name(rd), "case_   0.100000E+01_save.dat");
  rd.info.isaveopt = 1;
  EXPECT_EQ(run::restart_file_name(rd), "case_save.dat");
  rd.info.isaveopt = 3;
  EXPECT_EQ(run::restart_file_name(rd), "");
}

// With isaveopt 2 every boundary keeps its restart files, under the name of its time; a
// boundary whose time prints as an earlier one's (interval starts closer than the six digits of
// the name, a card that starts where an earlier one started) gives its time card's number as
// well, in the run and in a run that continues it (whose files would otherwise replace those
// of the boundaries the run before wrote).
TEST(RestartFile, SaveOptionTwoWritesOneFilePerIntervalBoundary) {
  struct Case {
    const char* name;
    std::vector<std::string> first, cards;  // of a first piece (none: run whole), of the run
    std::vector<std::string> files;         // the restart files the folder holds then
  };
  const auto named = [](const char* time, const char* card = "") {
    return std::string("case_   ") + time + card + "_save.dat";
  };
  const std::vector<Case> cases = {
      {"boundaries apart", {}, {time_card(0, 1, 2), time_card(2, 1, 3)},
       {named("0.200000E+01"), named("0.300000E+01")}},
      {"interval starts that print alike", {},
       {time_card(0, 1, 1000), time_card(1000, 1, 1000.0004), time_card(1000.0004, 1, 2000)},
       {named("0.100000E+04"), named("0.100000E+04", "_card3"), named("0.200000E+04")}},
      {"a card that starts where the card before started", {},
       {time_card(0, 1, 10), time_card(10, 1, 20), time_card(10, 1, 20)},
       {named("0.100000E+02"), named("0.100000E+02", "_card3"), named("0.200000E+02")}},
      {"continued at the end of the first piece by a card that takes the time back",
       {time_card(0, 1, 10), time_card(10, 1, 20)},
       {time_card(0, 1, 10), time_card(10, 1, 20), time_card(10, 1, 20)},
       {named("0.100000E+02"), named("0.200000E+02"), named("0.200000E+02", "_card4")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    DiagonalAssembly a1 = time_dependent(), a2 = time_dependent();
    const std::string convergence = convergence_card(0, 10, 2);
    if (!c.first.empty()) {
      ASSERT_EQ(run_loop(dir, loop_gen_lines(convergence, c.first), a1), 0);
      // The piece's last restart files put in place to continue from.
      const std::string last = "case_   0.200000E+02";
      for (const char* part : {"", "_step", "_outputs"})
        std::filesystem::copy_file(dir.path() + "/" + last + part + "_save.dat",
                                   dir.path() + "/case" + part + "_save.dat");
    }
    ASSERT_EQ(run_loop(dir, loop_gen_lines(convergence, c.cards), a2), 0);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      // The restart files named by their time, not the files beside them.
      const bool beside = name.find("_step_save") != std::string::npos ||
                          name.find("_outputs_save") != std::string::npos;
      if (name.rfind("case_ ", 0) == 0 && name.ends_with("_save.dat") && !beside)
        files.push_back(name);
    }
    std::vector<std::string> expected = c.files;
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    // Each holds the state of its own boundary: no two alike.
    for (std::size_t i = 0; i + 1 < files.size(); ++i)
      EXPECT_NE(dir.read(files[i]), dir.read(files[i + 1])) << files[i];
    for (const std::string& f : files) {
      const std::string stem = f.substr(0, f.size() - 9);
      EXPECT_TRUE(dir.exists(stem + "_step_save.dat")) << f;
      EXPECT_TRUE(dir.exists(stem + "_outputs_save.dat")) << f;
    }
  }
}

// A bare `/` typed in place of the end card is read as a card that repeats the last interval:
// the run writes the restart file of that boundary and stops where the file ends in that
// card's blocks.  With the end card put back, the card that the run reads after that boundary
// ends the list: the continued run says that nothing is left to run and changes no file,
// where choosing a card by its start took the last card, which starts at the restart time, and
// ran its interval again.
TEST(RestartFile, EndCardPutBackAfterASlashTypedForItLeavesNothingToRun) {
  ProblemDir dir;
  const std::filesystem::path fixture = std::filesystem::path(PORVANE_CASES) / "split_runs" /
                                        "drain_units";
  for (const char* f : {"root.dat", "drain_gri.dat"})
    std::filesystem::copy_file(fixture / f, dir.path() + "/" + f);
  std::ifstream in(fixture / "drain_gen.dat", std::ios::binary);
  const std::string gen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(gen.substr(gen.size() - 5), "-1 /\n");
  const auto run = [&](const std::string& text, int status) {
    dir.write("drain_gen.dat", text);
    Channels ch(dir.path());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_program(ch, [&] { run::main_program(ch); }), status);
    return ::testing::internal::GetCapturedStderr();
  };
  run(gen.substr(0, gen.size() - 5) + "/\n", exit_io_error);
  ASSERT_TRUE(dir.exists("drain_save.dat"));
  dir.write("drain_gen.dat", gen);
  const auto before = outputs_of(dir);
  const std::string message = run(gen, exit_stopped);
  EXPECT_NE(message.find("that come before time card 5 (drain_gen.dat, record 167), which ends "
                         "the list:"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("nothing is left to run"), std::string::npos) << message;
  EXPECT_EQ(outputs_of(dir), before);
}

// A small problem of its own for the reader: 2 nodes, 1 unknown each, 1 element variable.
struct SmallProblem {
  RunData rd;
  WorkArrays wa;
  SmallProblem() {
    rd.files.rootname = "small";
    // A first record as a run writes it: a step, a time and a step size that converged; the
    // second time card just read.
    rd.ts.nstep = 1;
    rd.ts.cards_read = 2;
    rd.ts.timei = 1.0;
    rd.ts.dtime_conv = 0.5;
    rd.dims.numnp = 2;
    rd.dims.ndf = 1;
    rd.dims.numnu = 2;
    rd.dims.numel = 1;
    rd.dims.mnval = 1;
    rd.dims.nelstr = 1;
    rd.dims.nstress = 1;
    rd.dims.nhv = 0;
    rd.seq.ndve = 1;
    rd.seq.ndvn = 1;
    rd.seq.nvdvn = 1;
    wa.unk2.assign(6, 0.0);
    wa.unk.assign(6, 0.0);
    wa.stress_new.assign(1, 0.0);
    wa.hvar.assign(1, 0.0);
    wa.depve.assign(1, 0.0);
    wa.depvn.assign(2, 0.0);
  }
};

TEST(RestartFile, WrittenFileReadsBackExactly) {
  ProblemDir dir;
  SmallProblem p;
  p.rd.info.isaveopt = 1;
  p.rd.ts.nstep = 7;
  p.rd.ts.timei = 3.0;
  p.rd.ts.facttime = 1.0;
  p.rd.ts.dtime_conv = 0.1;
  p.wa.unk2 = {1.0 / 3, 2.0 / 7, -1e-300, 5.5, std::sqrt(2.0), 0.0};
  p.wa.unk = {0.1, 0.25, 0.0, 0.0, 0.0, 0.0};
  p.wa.stress_new = {-0.125};
  p.wa.depve = {0.35};
  p.wa.depvn = {101325.0, -2.5};
  {
    Channels ch(dir.path());
    ASSERT_EQ(run_program(ch, [&] { run::write_restart_files(ch, p.rd, p.wa, nullptr); }), 0);
  }
  EXPECT_FALSE(dir.exists("small_save.dat.tmp"));
  SmallProblem q;
  double saved = 0;
  Channels ch(dir.path());
  ASSERT_EQ(run_program(ch, [&] { saved = run::read_restart(ch, q.rd, q.wa).saved_time; }), 0);
  EXPECT_EQ(saved, 3.0);
  EXPECT_EQ(q.rd.ts.nstep, 7);
  EXPECT_EQ(q.rd.ts.dtime_conv, 0.1);
  // Values and rates as they were; the third column, the change of each value over the step
  // (value less the value at its start).
  const std::vector<double> expected = {1.0 / 3, 2.0 / 7, -1e-300, 5.5, 1.0 / 3 - 0.1,
                                        2.0 / 7 - 0.25};
  EXPECT_EQ(q.wa.unk2, expected);
  EXPECT_EQ(q.wa.stress_new, p.wa.stress_new);
  EXPECT_EQ(q.wa.depve, p.wa.depve);
  EXPECT_EQ(q.wa.depvn, p.wa.depvn);
}

// The bits of every value (a negative zero is not a zero).
std::vector<std::uint64_t> bits_of(const std::vector<double>& v) {
  std::vector<std::uint64_t> b(v.size());
  std::memcpy(b.data(), v.data(), v.size() * sizeof(double));
  return b;
}

// The small problem with what the step file holds besides the restart file: one dimension, the
// gravity in use and as given, two auxiliary values per unknown, one hysteresis value each,
// three flux boundary-condition types.
void with_step_arrays(SmallProblem& p) {
  p.rd.dims.ndim = 1;
  p.rd.dims.npflux = 2;
  p.rd.dims.nfluxtype = 3;
  p.wa.grav.assign(2, 0.0);
  p.wa.unkaux.assign(4, 0.0);
  p.wa.hysnod.assign(1, 0.0);
  p.wa.hysel.assign(1, 0.0);
  p.wa.hysel2.assign(1, 0.0);
}

// The step file beside the restart file gives back every value as the run had it, to the last
// bit (signed zeros, values near the smallest ones, thirds): the old level of the unknowns, the
// increments of the current one (not the change of its values), the auxiliary values, the
// gravity in use and the time loop's values.  A restart file without a step file beside it
// (written by an earlier version) gives none; one of another step stops the run.
TEST(RestartFile, StepFileReadsBackExactly) {
  ProblemDir dir;
  SmallProblem p;
  with_step_arrays(p);
  p.rd.info.isaveopt = 1;
  p.rd.ts.nstep = 7;
  p.rd.ts.timei = 3.0;
  p.rd.ts.facttime = 1.0;
  p.rd.ts.dtime_conv = 0.1;
  p.wa.unk2 = {1.0 / 3, 2.0 / 7, -1e-300, 5.5, 1e-17, -0.0};
  p.wa.unk = {0.1, 1.0 / 3 - 1e-9, -0.0, 2.5e-308, 0.0, 7.0 / 3};
  p.wa.unkaux = {-0.0, 1.0 / 7, 3e-320, -2.0};
  p.wa.grav = {-9.81e-6 * 1.2, -9.81e-6};
  p.wa.hysnod = {0.2};
  p.wa.hysel = {-1.0 / 9};
  p.wa.hysel2 = {4.0};
  run::StepState step;
  step.dtnext = 1.0 / 3;
  step.dt_factor = 1.4142135623730951;
  step.err_tolerance = 1e-4;
  step.tlastwr = 3.0000000000000004;
  step.dsig_max = 2.4447845854353272e-10;
  step.iel_dsig_max = 1;
  step.divhist = {0, 1};
  step.corrprev = {0.0, 7.39e-5, -0.0, 1.0 / 3, 5.0};
  step.elem_flux = {-0.0, 1.0 / 3, 2e-310};
  step.elem_flux_nd = {1.0, -0.0, 3.0, 1e-300};
  step.unk = p.wa.unk;
  step.zelem = {0.75};
  step.ifluxnode = {1.0, 0.0, 0.0, 2.0, 3.0, 0.0};
  {
    Channels ch(dir.path());
    ASSERT_EQ(run_program(ch, [&] { run::write_restart_files(ch, p.rd, p.wa, nullptr, &step); }), 0);
  }
  ASSERT_TRUE(dir.exists("small_step_save.dat"));
  EXPECT_NE(dir.read("small_outputs_save.dat").find("\nstep file  "), std::string::npos);

  SmallProblem q;
  with_step_arrays(q);
  std::optional<run::StepState> back;
  {
    Channels ch(dir.path());
    ASSERT_EQ(run_program(ch, [&] {
                const double saved = run::read_restart(ch, q.rd, q.wa).saved_time;
                back = run::read_step_file(ch, q.rd, q.wa, saved);
              }),
              0);
  }
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(bits_of(back->unk), bits_of(p.wa.unk));
  EXPECT_EQ(bits_of(q.wa.unk2), bits_of(p.wa.unk2));  // the increments too
  EXPECT_EQ(bits_of(q.wa.unkaux), bits_of(p.wa.unkaux));
  EXPECT_EQ(bits_of({q.wa.grav[0]}), bits_of({p.wa.grav[0]}));
  EXPECT_EQ(q.wa.hysnod, p.wa.hysnod);
  EXPECT_EQ(q.wa.hysel, p.wa.hysel);
  EXPECT_EQ(q.wa.hysel2, p.wa.hysel2);
  EXPECT_EQ(bits_of({back->dtnext, back->dt_factor, back->err_tolerance, back->tlastwr, back->dsig_max}),
            bits_of({step.dtnext, step.dt_factor, step.err_tolerance, step.tlastwr, step.dsig_max}));
  EXPECT_EQ(back->iel_dsig_max, step.iel_dsig_max);
  EXPECT_EQ(back->divhist, step.divhist);
  EXPECT_EQ(bits_of({back->corrprev.begin(), back->corrprev.end()}),
            bits_of({step.corrprev.begin(), step.corrprev.end()}));
  EXPECT_EQ(bits_of(back->elem_flux), bits_of(step.elem_flux));
  EXPECT_EQ(bits_of(back->elem_flux_nd), bits_of(step.elem_flux_nd));
  EXPECT_EQ(back->zelem, step.zelem);
  EXPECT_EQ(back->ifluxnode, step.ifluxnode);
  ASSERT_TRUE(back->boundary.has_value());
  EXPECT_EQ(back->boundary->seconds, 3.0);  // the time of the state, to the last bit
  EXPECT_EQ(back->boundary->card, 2);       // and the time card read then

  // Without a step file: none.
  namespace fs = std::filesystem;
  {
    const std::string old = dir.path() + "/old";
    fs::create_directory(old);
    fs::copy_file(dir.path() + "/small_save.dat", old + "/small_save.dat");
    SmallProblem r;
    with_step_arrays(r);
    Channels ch(old);
    ASSERT_EQ(run_program(ch, [&] {
                const double saved = run::read_restart(ch, r.rd, r.wa).saved_time;
                EXPECT_FALSE(run::read_step_file(ch, r.rd, r.wa, saved).has_value());
              }),
              0);
  }
  // A step file of another step, and no former one: the run stops, naming both files.
  {
    SmallProblem later = p;
    later.rd.ts.nstep = 9;
    later.rd.ts.timei = 4.0;
    const std::string other = dir.path() + "/other";
    fs::create_directory(other);
    {
      Channels ch(other);
      ASSERT_EQ(run_program(ch, [&] { run::write_restart_files(ch, later.rd, later.wa, nullptr, &step); }), 0);
    }
    fs::copy_file(dir.path() + "/small_save.dat", other + "/small_save.dat",
                  fs::copy_options::overwrite_existing);
    fs::remove(other + "/small_outputs_save.dat");
    SmallProblem r;
    with_step_arrays(r);
    Channels ch(other);
    ch.open_output(111, "small_gen.out", OpenStatus::unknown, "echo listing");
    EXPECT_NE(run_program(ch, [&] {
                const double saved = run::read_restart(ch, r.rd, r.wa).saved_time;
                run::read_step_file(ch, r.rd, r.wa, saved);
              }),
              0);
    const std::string listing = dir.read("other/small_gen.out");
    EXPECT_NE(listing.find("Error: the step file and the restart file small_save.dat are out of step"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("small_step_save.dat: step 9, time   0.400000E+01"), std::string::npos)
        << listing;
  }
}

// A step file holding in a field a value that no run writes there stops the run, naming the
// file, the record and the value, before anything is converted (a whole number beyond the range
// of an int among them); its values as a run writes them are taken: an unbounded growth factor
// (after a step whose error estimate was 0) as it was, and a first record without the time of
// the state and the number of the time card read then (a step file of an earlier version), or
// without the length and CRC-32 of the general data read before that card (of the version
// before), not one with the time alone or the length alone.
TEST(RestartFile, StepFileValueNoRunWritesIsRefused) {
  struct Case {
    const char* name;
    int record;           // the step file's record (its leading number)
    std::size_t value;    // the value changed, from 1
    const char* text;     // its new text; empty: the record cut before the value
    std::string expected;  // what the message says of it; empty: the file is taken
    const char* verdict = "no state of the problem has this value";
  };
  const std::string types = " is not a whole number up to the flux types of the problem (3)";
  const std::vector<Case> cases = {
      {"proposed step size 0", 1, 1, "0.0",
       "the proposed step size (dtnext) 0 of record 1 is not a finite number above 0"},
      {"proposed step size -1", 1, 1, "-1.0",
       "the proposed step size (dtnext) -1 of record 1 is not a finite number above 0"},
      {"proposed step size unbounded", 1, 1, "Infinity",
       "the proposed step size (dtnext) Infinity of record 1 is not a finite number above 0"},
      {"growth factor 0", 1, 2, "0.0",
       "the growth factor of the step size 0 of record 1 is not above 0"},
      {"element of the largest stress change 1e300", 1, 6, "1E300",
       "the element of the largest stress change 1e+300 of record 1 is not a whole number from 0 "
       "to numel (1)"},
      {"element of the largest stress change beyond an int", 1, 6, "2147483648.5",
       "the element of the largest stress change 2147483648.5 of record 1 is not a whole number "
       "from 0 to numel (1)"},
      {"diverging fields -1", 1, 8, "-1.0",
       "the number of diverging fields of a pass -1 of record 1 is not a whole number from 0 to "
       "ndf (1)"},
      {"time of the state not the first record's", 1, 15, "3.5",
       "the time of the state (s) 3.5 of record 1 is not the time of the first record,   "
       "0.300000E+01 in output units of   0.100000E+01 s"},
      {"number of the time card 0", 1, 16, "0.0", "the number of the time card read at the "
       "restart time 0 of record 1 is not a whole number from 1 to 2147483647"},
      {"number of the time card 2.5", 1, 16, "2.5", "the number of the time card read at the "
       "restart time 2.5 of record 1 is not a whole number from 1 to 2147483647"},
      {"number of the time card beyond an int", 1, 16, "2147483648", "the number of the time "
       "card read at the restart time 2147483648 of record 1 is not a whole number from 1 to "
       "2147483647"},
      {"the time of the state without the number of the time card", 1, 16, "",
       "the record holds 15 values where 14, 16, 18 or 20 are expected",
       "the restart file does not match the problem"},
      {"length of the general data read -1", 1, 17, "-1.0",
       "the length of the general data read before that card -1 of record 1 is not a whole "
       "number from 0 to 2^53"},
      {"CRC-32 of the general data read 2^32", 1, 18, "4294967296",
       "the CRC-32 of the general data read before that card 4294967296 of record 1 is not a "
       "whole number from 0 to 2^32-1"},
      {"the length of the general data read without its CRC-32", 1, 18, "",
       "the record holds 17 values where 14, 16, 18 or 20 are expected",
       "the restart file does not match the problem"},
      {"length of the time intervals 2^53 + 2", 1, 19, "9007199254740994",
       "the length of the time intervals before that card 9007199254740994 of record 1 is not a "
       "whole number from 0 to 2^53"},
      {"CRC-32 of the time intervals 0.5", 1, 20, "0.5",
       "the CRC-32 of the time intervals before that card 0.5 of record 1 is not a whole number "
       "from 0 to 2^32-1"},
      {"the length of the time intervals without its CRC-32", 1, 20, "",
       "the record holds 19 values where 14, 16, 18 or 20 are expected",
       "the restart file does not match the problem"},
      {"flux type 99", 12, 1, "99.0", "the flux boundary-condition type 99 of node 1 of record 12" + types},
      {"flux type 1e30", 12, 4, "1E30",
       "the flux boundary-condition type 1e+30 of node 2 of record 12" + types},
      {"flux type 2.5", 12, 2, "2.5", "the flux boundary-condition type 2.5 of node 2 of record 12" + types},
      {"growth factor unbounded", 1, 2, "Infinity", ""},
      {"written by an earlier version, without the time of the state and the card", 1, 15, "",
       ""},
      {"written by an earlier version, the card's number without the general data read", 1, 17,
       "", ""},
      {"written by the version before, the general data read without the time intervals", 1, 19,
       "", ""},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    SmallProblem p;
    with_step_arrays(p);
    p.rd.info.isaveopt = 1;
    p.rd.ts.timei = 3.0;
    p.rd.ts.facttime = 1.0;
    run::StepState step;
    step.dtnext = 0.5;
    step.unk = p.wa.unk;
    step.elem_flux.assign(3, 0.0);
    step.elem_flux_nd.assign(4, 0.0);
    step.zelem = {0.75};
    step.ifluxnode = {1.0, 0.0, 0.0, 2.0, 3.0, 0.0};
    {
      Channels ch(dir.path());
      ASSERT_EQ(run_program(ch, [&] { run::write_restart_files(ch, p.rd, p.wa, nullptr, &step); }), 0);
    }
    // The value's word of the record (each record here on one line, after the first record).
    std::vector<std::string> lines = split_lines(dir.read("small_step_save.dat"));
    std::string& line = lines.at(static_cast<std::size_t>(c.record));
    std::vector<std::string> words;
    for (std::string_view w : fio::words_of(line)) words.emplace_back(w);
    ASSERT_EQ(words.at(0), std::to_string(c.record));
    if (*c.text) words.at(c.value) = c.text;
    else words.resize(c.value);
    line.clear();
    for (const std::string& w : words) line += " " + w;
    dir.write("small_step_save.dat", joined(lines));
    std::filesystem::remove(dir.path() + "/small_outputs_save.dat");

    SmallProblem q;
    with_step_arrays(q);
    std::optional<run::StepState> back;
    int status = 0;
    {
      Channels ch(dir.path());
      ch.open_output(111, "small_gen.out", OpenStatus::unknown, "echo listing");
      status = run_program(ch, [&] {
        const double saved = run::read_restart(ch, q.rd, q.wa).saved_time;
        back = run::read_step_file(ch, q.rd, q.wa, saved);
      });
    }
    const std::string listing = dir.read("small_gen.out");
    if (c.expected.empty()) {
      ASSERT_EQ(status, 0) << listing;
      ASSERT_TRUE(back.has_value());
      if (c.value == 2) {
        EXPECT_EQ(back->dt_factor, std::numeric_limits<double>::infinity());
      } else if (c.value == 15) {
        EXPECT_FALSE(back->boundary.has_value());
      } else {
        ASSERT_TRUE(back->boundary.has_value());
        EXPECT_EQ(back->boundary->card, p.rd.ts.cards_read);
        EXPECT_EQ(back->boundary->read_before.has_value(), c.value == 19);
        EXPECT_FALSE(back->boundary->intervals_before.has_value());
      }
      continue;
    }
    EXPECT_EQ(status, exit_stopped);
    EXPECT_NE(listing.find(" Error reading the restart file small_step_save.dat, record " +
                           std::to_string(c.record + 1) + " (the state of the next step):\n  " +
                           c.expected + ";\n  " + c.verdict + ", stop"),
              std::string::npos)
        << listing;
  }
}

// Without a step file beside the restart file, the continued run says on standard error what it
// goes on without and that its results then differ from those of the uninterrupted run.
TEST(RestartFile, WithoutStepFileTheWarningSaysWhatTheContinuationLoses) {
  ProblemDir dir;
  DiagonalAssembly a1;
  run_first_interval(dir, a1);
  std::filesystem::remove(dir.path() + "/case_step_save.dat");
  std::filesystem::remove(dir.path() + "/case_outputs_save.dat");
  DiagonalAssembly a2;
  std::string message;
  EXPECT_EQ(continue_second_interval(dir, a2, message), 0);
  EXPECT_NE(message.find("porvane: Warning: no step file beside the restart file case_save.dat "
                         "(written by an earlier version, or deleted): the run continues from the "
                         "restart file alone, without the step sizes that the time cards do not "
                         "give and without the convergence control's memory; its results then "
                         "differ from those of the uninterrupted run by more than rounding\n"),
            std::string::npos)
      << message;
}

// The state of the small problem (one chemical unknown per node) at step `nstep`, time t.
SmallProblem chemistry_problem(int nstep, double t) {
  SmallProblem p;
  p.rd.info.isaveopt = 1;
  p.rd.dims.nc = 1;
  p.rd.ts.nstep = nstep;
  p.rd.ts.timei = t;
  p.rd.ts.facttime = 1.0;
  p.wa.unk = {t, t + 0.5, 0, 0, 0, 0};
  p.wa.unk2 = p.wa.unk;
  return p;
}

// The step state of the small problem p, its proposed step size the time of the state.
run::StepState step_state_of(const SmallProblem& p) {
  run::StepState s;
  s.dtnext = p.rd.ts.timei;
  s.unk = p.wa.unk;
  s.zelem.assign(1, 0.0);
  s.ifluxnode.assign(6, 0.0);
  return s;
}

// The restart files of two states written one after the other in dir, the chemistry of each
// node 100 then 200: step 5 at 10 s, then step 8 at 20 s, this one stopped after `second`.
void write_two_states(const ProblemDir& dir, run::RestartStage second) {
  Channels ch(dir.path());
  NodeValueChemistry chem;
  SmallProblem a = chemistry_problem(5, 10.0);
  chem.value = 100.0;
  const run::StepState sa = step_state_of(a);
  ASSERT_EQ(run_program(ch, [&] { run::write_restart_files(ch, a.rd, a.wa, &chem, &sa); }), 0);
  SmallProblem b = chemistry_problem(8, 20.0);
  chem.value = 200.0;
  const run::StepState sb = step_state_of(b);
  ASSERT_EQ(run_program(ch, [&] { run::write_restart_files(ch, b.rd, b.wa, &chem, &sb, second); }), 0);
}

// A continued run's reading of the restart file and the chemistry restart file in dir, with the
// echo listing open; the exit status.
int read_restart_files(const ProblemDir& dir, SmallProblem& q, NodeValueChemistry& chem) {
  Channels ch(dir.path());
  ch.open_output(111, "small_gen.out", OpenStatus::unknown, "echo listing");
  return run_program(ch, [&] {
    const double saved = run::read_restart(ch, q.rd, q.wa).saved_time;
    run::read_chem_restart(ch, q.rd, q.wa, chem, saved);
  });
}

// A continued run's reading of the restart files: the restart file, the lengths file (as the
// start-up reads it) and the chemistry restart file.
struct Continued {
  SmallProblem q = chemistry_problem(0, 0.0);
  NodeValueChemistry chem;
  bool lengths = false;  // a lengths file of the restart file's step and time was found
  std::optional<run::StepState> step;
};
void continue_from(const ProblemDir& dir, Continued& c) {
  c.q.wa.unk.assign(6, 0.0);
  Channels ch(dir.path());
  ASSERT_EQ(run_program(ch, [&] {
              const std::optional<run::RecordedLengths> lengths = run::read_output_lengths(ch, "small");
              c.lengths = lengths.has_value();
              if (lengths) run::put_lengths_file_in_place(ch, *lengths);
              const double saved = run::read_restart(ch, c.q.rd, c.q.wa).saved_time;
              run::read_chem_restart(ch, c.q.rd, c.q.wa, c.chem, saved,
                                     lengths ? lengths->chem_file : std::string());
              c.step = run::read_step_file(ch, c.q.rd, c.q.wa, saved,
                                           lengths ? lengths->step_file : std::string());
            }),
            0);
}

// A run ended at any stage of writing its restart files: the continued run takes up one state
// whole, the restart file's and the chemistry's and lengths' of the same step (the former ones
// up to the restart file's rename, the new ones after it), and no former file stays once the
// writing is done.  Two runs ended in the same window: the run that continued from the former
// files (put back in place) is ended in the writing of its own first restart files too; the
// files of the restart file still in place are there all the same.
TEST(RestartFile, RunEndedWhileWritingTheRestartFilesContinuesFromOneState) {
  using run::RestartStage;
  struct Case {
    const char* name;
    RestartStage stop_after;           // the first run's second writing ended after this stage
    std::optional<RestartStage> again;  // then a continued run's writing, ended after this one
    int nstep;                          // the step the last continued run starts from
    double chemistry;                   // the chemistry value it restores at node 1
    bool previous_left;                 // <root>_chem_save.dat.previous is there
  };
  const Case cases[] = {
      {"complete on the disk", RestartStage::written, {}, 5, 101.0, false},
      {"between the renames", RestartStage::companions_in_place, {}, 5, 101.0, true},
      {"right after the restart file's rename", RestartStage::restart_in_place, {}, 8, 201.0, true},
      {"done", RestartStage::done, {}, 8, 201.0, false},
      {"between the renames, twice", RestartStage::companions_in_place,
       RestartStage::companions_in_place, 5, 101.0, true},
      {"between the renames, then complete on the disk", RestartStage::companions_in_place,
       RestartStage::written, 5, 101.0, false},
      {"between the renames, then done", RestartStage::companions_in_place, RestartStage::done, 9,
       301.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    ASSERT_NO_FATAL_FAILURE(write_two_states(dir, c.stop_after));
    if (c.again) {
      Continued first;
      continue_from(dir, first);
      Channels ch(dir.path());
      NodeValueChemistry chem;
      SmallProblem b = chemistry_problem(9, 20.0);
      chem.value = 300.0;
      const run::StepState sb = step_state_of(b);
      ASSERT_EQ(run_program(ch, [&] { run::write_restart_files(ch, b.rd, b.wa, &chem, &sb, *c.again); }), 0);
    }
    EXPECT_EQ(dir.exists("small_chem_save.dat.previous"), c.previous_left);
    EXPECT_EQ(dir.exists("small_outputs_save.dat.previous"), c.previous_left);
    EXPECT_EQ(dir.exists("small_step_save.dat.previous"), c.previous_left);
    Continued last;
    continue_from(dir, last);
    EXPECT_EQ(last.q.rd.ts.nstep, c.nstep);
    EXPECT_TRUE(last.lengths);
    ASSERT_EQ(last.chem.restored.size(), 2u);
    EXPECT_EQ(last.chem.restored[0], c.chemistry);
    EXPECT_EQ(last.q.wa.unk[0], c.nstep == 5 ? 10.0 : 20.0);  // the chemical unknowns of the same state
    ASSERT_TRUE(last.step.has_value());
    EXPECT_EQ(last.step->dtnext, c.nstep == 5 ? 10.0 : 20.0);  // and its step file
  }
}

// A chemistry restart file of another step than the restart file, and no former one to fall
// back on: the two are out of step.
TEST(RestartFile, ChemistryFileOfAnotherStepIsRefused) {
  ProblemDir dir;
  ASSERT_NO_FATAL_FAILURE(write_two_states(dir, run::RestartStage::companions_in_place));
  std::filesystem::remove(dir.path() + "/small_chem_save.dat.previous");
  SmallProblem q = chemistry_problem(0, 0.0);
  NodeValueChemistry chem;
  EXPECT_EQ(read_restart_files(dir, q, chem), exit_stopped);
  EXPECT_EQ(dir.read("small_gen.out"),
            "  Error: the chemistry restart file and the restart file small_save.dat are out of step:\n"
            "  small_save.dat: step 5, time   0.100000E+02\n"
            "  small_chem_save.dat: step 8, time   0.200000E+02\n"
            "  the chemistry of the restart time is not there, stop\n");
  EXPECT_TRUE(chem.restored.empty());
}

// With the lengths file, the chemistry restart file must be the one written with the restart
// file, byte for byte: one of the same step and time but holding another state, in place or the
// former one kept aside, stops the run before any file is opened or renamed, naming the files.
TEST(RestartFile, ChemistryFileNotTheOneWrittenWithTheRestartFileIsRefusedBeforeAnyFileIsOpened) {
  using run::RestartStage;
  struct Case {
    const char* name;
    RestartStage stop_after;  // of the second writing
    const char* changed;      // the chemistry restart file or the step file changed
    const char* lengths;      // the lengths file of the restart file in place
    const char* kind;
  };
  const Case cases[] = {
      {"in place", RestartStage::done, "small_chem_save.dat", "small_outputs_save.dat",
       "chemistry restart file"},
      {"the former one, between the renames", RestartStage::companions_in_place,
       "small_chem_save.dat.previous", "small_outputs_save.dat.previous", "chemistry restart file"},
      {"the step file in place", RestartStage::done, "small_step_save.dat",
       "small_outputs_save.dat", "step file"},
      {"the former step file, between the renames", RestartStage::companions_in_place,
       "small_step_save.dat.previous", "small_outputs_save.dat.previous", "step file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    ASSERT_NO_FATAL_FAILURE(write_two_states(dir, c.stop_after));
    // Another last digit of the last value, the first record as it was.
    std::string text = dir.read(c.changed);
    const std::size_t e = text.rfind('E');
    ASSERT_NE(e, std::string::npos);
    text[e - 1] = text[e - 1] == '1' ? '2' : '1';
    dir.write(c.changed, text);
    const auto before = outputs_of(dir);
    Channels ch(dir.path());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_program(ch, [&] { run::read_output_lengths(ch, "small"); }), exit_stopped);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(outputs_of(dir), before);
    EXPECT_NE(message.find("Error: the " + std::string(c.kind) + " and the lengths file " +
                           std::string(c.lengths) + " do not belong together:"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(std::string(c.changed) + ": "), std::string::npos) << message;
  }
}

struct DamagedFile {
  const char* name;
  std::function<std::string(const std::string&)> damage;
  const char* expected;  // text the message must hold
};

TEST(RestartFile, FileThatDoesNotMatchTheProblemStopsTheRun) {
  const std::vector<DamagedFile> cases = {
      {"truncated",
       [](const std::string& t) { return t.substr(0, t.rfind('\n', t.size() - 2) + 1); },
       "record 7 (nodal dependent variables)"},
      {"value missing",
       [](const std::string& t) {
         auto lines = split_lines(t);
         lines[1] = lines[1].substr(0, lines[1].rfind(' '));
         std::string s;
         for (const auto& l : lines) s += l + "\n";
         return s;
       },
       "record 2 (nodal unknowns)"},
      {"another leading number",
       [](const std::string& t) {
         auto lines = split_lines(t);
         lines[2].replace(0, 8, "       7");
         std::string s;
         for (const auto& l : lines) s += l + "\n";
         return s;
       },
       "record 3 (nodal unknowns)"},
      {"a record too many", [](const std::string& t) { return t + "       3 0.1E+01\n"; }, "record 8 (end)"},
  };
  for (const DamagedFile& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    SmallProblem p;
    p.rd.info.isaveopt = 1;
    {
      Channels ch(dir.path());
      ASSERT_EQ(run_program(ch, [&] { run::write_restart_files(ch, p.rd, p.wa, nullptr); }), 0);
    }
    dir.write("small_save.dat", c.damage(dir.read("small_save.dat")));
    SmallProblem q;
    {
      Channels ch(dir.path());
      ch.open_output(111, "small_gen.out", OpenStatus::unknown, "echo listing");
      EXPECT_EQ(run_program(ch, [&] { run::read_restart(ch, q.rd, q.wa); }), exit_stopped);
    }
    const std::string listing = dir.read("small_gen.out");
    EXPECT_NE(listing.find("small_save.dat, " + std::string(c.expected)), std::string::npos) << listing;
    EXPECT_NE(listing.find(" the restart file does not match the problem, stop"), std::string::npos);
  }
}

// A restart file or chemistry restart file cut short inside its last number reads as a whole
// file holding another value (0.33333333333333331E+000 cut to 0.3333333333 is a number too):
// the writer ends every record with a line end, so a last record without one is refused, with
// the file and the record.  A record cut short, or holding a value that cannot be read, is a
// record that cannot be read: exit status 2, as for every reader of the input.
TEST(RestartFile, RecordCutShortOrUnreadableIsRefusedWithTheStatusOfAReadError) {
  struct Case {
    const char* name;
    const char* file;
    std::function<std::string(const std::string&)> damage;
    const char* expected;  // text the message must hold
  };
  const auto cut = [](const std::string& t) { return t.substr(0, t.size() - 10); };
  const Case cases[] = {
      {"restart file cut short", "small_save.dat", cut,
       "small_save.dat, record 7 (nodal dependent variables):\n"
       "  the record has no line end: the file was cut short in it;\n"
       "  the restart file is not complete, stop"},
      {"chemistry restart file cut short", "small_chem_save.dat", cut,
       "small_chem_save.dat, record 3 (node chemistries):\n"
       "  the record has no line end: the file was cut short in it;\n"
       "  the restart file is not complete, stop"},
      {"a value NaN", "small_save.dat",
       [](const std::string& t) {
         return with_line(t, 6,
                          [](const std::string& l) { return l.substr(0, l.rfind(' ')) + " NaN"; });
       },
       "small_save.dat, record 6 (nodal dependent variables):\n"
       "  the value NaN cannot be read;\n"
       "  the restart file cannot be read, stop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    {
      SmallProblem p = chemistry_problem(5, 10.0);
      p.wa.depvn = {101325.0, 1.0 / 3.0};
      NodeValueChemistry chem;
      chem.value = 1.0 / 3.0;
      Channels ch(dir.path());
      ASSERT_EQ(run_program(ch, [&] { run::write_restart_files(ch, p.rd, p.wa, &chem); }), 0);
    }
    dir.write(c.file, c.damage(dir.read(c.file)));
    SmallProblem q = chemistry_problem(0, 0.0);
    NodeValueChemistry chem;
    EXPECT_EQ(read_restart_files(dir, q, chem), exit_io_error);
    const std::string listing = dir.read("small_gen.out");
    EXPECT_NE(listing.find(c.expected), std::string::npos) << listing;
  }
}

}  // namespace
}  // namespace porvane::testing

namespace porvane::testing {
namespace {

// Element variables of a liquid-flow problem: saturations at the two slots 1 and 2, the
// porosity at slot 3.
struct StateCase {
  const char* name;
  std::vector<double> depve;
  bool fluid;
  const char* expected;  // text the message must hold; empty: the file is read
};

TEST(RestartFile, ImpossibleStateIsRefusedWithItsRecord) {
  const std::vector<StateCase> cases = {
      {"saturation below 0", {-0.1, 0.5, 0.3}, true, "the saturation -0.1 of element 1 is outside 0 to 1"},
      {"saturation above 1", {0.5, 1.5, 0.3}, true, "the saturation 1.5 of element 1 is outside 0 to 1"},
      {"porosity 0 where the liquid flows", {1.0, 1.0, 0.0}, true, "the porosity 0 of element 1 is outside 0 to 1"},
      {"porosity 1", {0.0, 1.0, 1.0}, false, "the porosity 1 of element 1 is outside 0 to 1"},
      {"dry and saturated, porosity 0 without a fluid", {0.0, 1.0, 0.0}, false, ""},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    SmallProblem p;
    p.rd.info.isaveopt = 1;
    p.rd.seq.iordsl = 1;
    p.rd.seq.iordpor = 3;
    p.rd.seq.ndve = 3;
    p.wa.depve = c.depve;
    {
      Channels ch(dir.path());
      ASSERT_EQ(run_program(ch, [&] { run::write_restart_files(ch, p.rd, p.wa, nullptr); }), 0);
    }
    SmallProblem q;
    q.rd.seq = p.rd.seq;
    q.rd.opts.ioptpl = c.fluid ? 1 : 0;
    q.wa.depve.assign(3, 0.0);
    int status = 0;
    {
      Channels ch(dir.path());
      ch.open_output(111, "small_gen.out", OpenStatus::unknown, "echo listing");
      status = run_program(ch, [&] { run::read_restart(ch, q.rd, q.wa); });
    }
    const std::string listing = dir.read("small_gen.out");
    if (*c.expected == 0) {
      EXPECT_EQ(status, 0) << listing;
      EXPECT_EQ(q.wa.depve, c.depve);
      continue;
    }
    EXPECT_EQ(status, exit_stopped);
    EXPECT_NE(listing.find("small_save.dat, record 5 (element variables)"), std::string::npos) << listing;
    EXPECT_NE(listing.find(c.expected), std::string::npos) << listing;
  }
}

}  // namespace
}  // namespace porvane::testing
