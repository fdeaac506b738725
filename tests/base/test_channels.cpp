#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "base/channels.hpp"
#include "base/fatal.hpp"

using namespace porvane;
namespace fs = std::filesystem;

namespace {
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ChannelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("porvane-channels-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};
}  // namespace

TEST_F(ChannelsTest, UnopenedChannelWritesFortFile) {
  {
    Channels ch(dir.string());
    ch.write_line(396, "first");
    ch.write_line(396, "second");
  }
  EXPECT_EQ(slurp(dir / "fort.396"), "first\nsecond\n");
}

TEST_F(ChannelsTest, OpenStatuses) {
  Channels ch(dir.string());
  EXPECT_THROW(ch.open_output(10, "absent.txt", OpenStatus::old_file), std::runtime_error);
  ch.open_output(10, "a.txt", OpenStatus::unknown, "listing");
  ch.write_line(10, "one");
  ch.close(10);
  ch.open_output(10, "a.txt", OpenStatus::append, "listing");
  ch.write_line(10, "two");
  ch.close(10);
  EXPECT_EQ(slurp(dir / "a.txt"), "one\ntwo\n");
  ch.open_output(10, "a.txt", OpenStatus::unknown, "listing");
  ch.write_line(10, "three");
  ch.rewind(10);
  ch.write_line(10, "four");
  ch.close(10);
  EXPECT_EQ(slurp(dir / "a.txt"), "four\n");
}

TEST_F(ChannelsTest, InputChannelReadsRecords) {
  std::ofstream(dir / "in.dat") << "line 1\r\nline 2\n";
  Channels ch(dir.string());
  EXPECT_FALSE(ch.open_input(101, "missing.dat"));
  ASSERT_TRUE(ch.open_input(101, "in.dat"));
  std::string line;
  ASSERT_TRUE(ch.input(101).next_record(line));
  EXPECT_EQ(line, "line 1");
  ASSERT_TRUE(ch.input(101).next_record(line));
  EXPECT_EQ(ch.input(101).record_number(), 2);
  EXPECT_FALSE(ch.input(101).next_record(line));
}

#ifdef PORVANE_BOUNDS_CHECK
TEST_F(ChannelsTest, TwoOutputsOnOneChannelIsAFault) {
  Channels ch(dir.string());
  ch.claim(77, "post-processing mesh");
  EXPECT_THROW(ch.claim(77, "element history 3"), std::logic_error);
  ch.open_output(20, "x.txt", OpenStatus::unknown, "x");
  EXPECT_THROW(ch.open_output(21, "x.txt", OpenStatus::unknown, "y"), std::logic_error);
}
#endif

TEST_F(ChannelsTest, FatalStopWritesMessageAndEndsNonZero) {
  Channels ch(dir.string());
  ch.open_output(111, "gen.out", OpenStatus::unknown, "echo listing");
  int status = run_program(ch, [&] {
    ch.write_line(111, "echo before the stop");
    fatal_stop(ch, 111, {"material higher than nummat. stop"});
  });
  EXPECT_EQ(status, exit_stopped);
  EXPECT_EQ(slurp(dir / "gen.out"), "echo before the stop\n material higher than nummat. stop\n");
  EXPECT_EQ(run_program(ch, [] {}), exit_ok);
}

// Carrying on the files of an earlier run: a file held until the run resumes keeps what it
// holds and drops what is written meanwhile; at resume it is cut after the kept part and
// written on; a log is appended to; a file written anew is emptied; a file that does not
// exist is written as in a fresh run; a file first opened after resume is cut when opened; a
// log whose last record was cut short (the earlier run ended while writing it) loses it.
TEST_F(ChannelsTest, CarriesOnTheFilesOfAnEarlierRun) {
  const std::string long_owner = "an owner name longer than any short string";
  std::ofstream(dir / "table.txt") << "header\nrow 1\nrow 2\nrow 3\n";
  std::ofstream(dir / "log.txt") << "first run\n";
  std::ofstream(dir / "cut_log.txt") << "first run\nlast rec";
  std::ofstream(dir / "fresh.txt") << "old\n";
  std::ofstream(dir / "fort.44") << "a\nb\n";
  std::ofstream(dir / "fort.45") << "c\nd\n";
  {
    Channels ch(dir.string());
    ch.carry_on([&](std::string_view owner) {
      if (owner == "log") return Carry::append;
      if (owner == "fresh") return Carry::anew;
      return Carry::records;
    });
    ch.open_output(10, "table.txt", OpenStatus::unknown, long_owner);
    ch.open_output(11, "log.txt", OpenStatus::unknown, "log");
    ch.open_output(12, "fresh.txt", OpenStatus::unknown, "fresh");
    ch.open_output(13, "new.txt", OpenStatus::unknown, long_owner);
    ch.open_output(14, "cut_log.txt", OpenStatus::unknown, "log");
    ch.claim(44, long_owner);
    for (int u : {10, 11, 12, 13, 14, 44}) ch.write_line(u, "header again");
    EXPECT_TRUE(ch.holds(10));
    EXPECT_TRUE(ch.holds(44));
    EXPECT_FALSE(ch.holds(11));
    EXPECT_FALSE(ch.holds(13));
    ch.flush_all();
    EXPECT_EQ(slurp(dir / "table.txt"), "header\nrow 1\nrow 2\nrow 3\n");
    EXPECT_EQ(slurp(dir / "fort.44"), "a\nb\n");

    std::vector<std::string> asked;
    ch.resume([&](std::string_view owner, const std::string& path) -> std::uintmax_t {
      asked.push_back(std::string(owner) + " " + fs::path(path).filename().string());
      return fs::path(path).filename() == "table.txt" ? 13 : 2;  // "header\nrow 1\n", "a\n"
    });
    EXPECT_FALSE(ch.holds(10));
    ch.write_line(10, "row 2'");
    ch.write_line(44, "b'");
    ch.claim(45, long_owner);
    ch.write_line(45, "d'");
    EXPECT_EQ(asked, (std::vector<std::string>{long_owner + " table.txt", long_owner + " fort.44",
                                               long_owner + " fort.45"}));
  }
  EXPECT_EQ(slurp(dir / "table.txt"), "header\nrow 1\nrow 2'\n");
  EXPECT_EQ(slurp(dir / "fort.44"), "a\nb'\n");
  EXPECT_EQ(slurp(dir / "fort.45"), "c\nd'\n");
  EXPECT_EQ(slurp(dir / "log.txt"), "first run\nheader again\n");
  EXPECT_EQ(slurp(dir / "cut_log.txt"), "first run\nheader again\n");
  EXPECT_EQ(slurp(dir / "fresh.txt"), "header again\n");
  EXPECT_EQ(slurp(dir / "new.txt"), "header again\n");
}

// A warning given while the kept length of a carried file is taken, as the file opens on the
// first record written to its channel after resume, leaves that record whole.
TEST_F(ChannelsTest, WarningWhileAFileIsCutLeavesTheRecordWritten) {
  std::ofstream(dir / "fort.46") << "a\nb\n";
  {
    Channels ch(dir.string());
    ch.carry_on([](std::string_view) { return Carry::records; });
    ch.resume([&](std::string_view, const std::string&) -> std::uintmax_t {
      warn_on_console(ch, "fort.46 kept whole");
      return 4;
    });
    ch.claim(46, "table");
    ::testing::internal::CaptureStderr();
    ch.write_line(46, "the record written when the file opens");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "porvane: Warning: fort.46 kept whole\n");
  }
  EXPECT_EQ(slurp(dir / "fort.46"), "a\nb\nthe record written when the file opens\n");
}

// Carrying on the files of an earlier run by the lengths it recorded with its restart file:
// every carried file is cut back to exactly its recorded length, whatever its records (a table
// held until resume, a log when opened, a file opened for appending held like a table); a file
// not among the recorded ones is emptied; a recorded length beyond the file's end (it lost
// storage since) gives way to the rule without lengths.  The lengths and CRC-32s of the run's
// own files follow, kept as the files were cut and written (from the recorded CRC-32 where one
// is given, else from the file): those it wrote, and those carried on that it did not open.
TEST_F(ChannelsTest, CarriesOnTheFilesOfAnEarlierRunByTheirRecordedLengths) {
  struct Case {
    const char* file;
    std::string before;
    std::uintmax_t recorded;  // 0 and not listed: not among the recorded files
    bool listed;
    std::string after;  // once "again" is written after resume
  };
  const std::vector<Case> cases = {
      {"table.txt", "header\nrow 1\nrow 2\n", 13, true, "header\nrow 1\nagain\n"},
      {"untimed.txt", "0.1 0.2\n0.3 0.4\n0.3 0.4\n", 16, true, "0.1 0.2\n0.3 0.4\nagain\n"},
      {"log.txt", "first run\nlater\nlat", 10, true, "first run\nheader again\nagain\n"},
      {"appended.txt", "kept\nlater\n", 5, true, "kept\nagain\n"},
      {"later.txt", "written after the restart file\n", 0, false, "again\n"},
      {"fort.44", "a\nb\n", 2, true, "a\nagain\n"},
      {"beyond its end.txt", "header\n", 99, true, "header\nagain\n"},
  };
  const auto sum_of = [](std::string_view text) {
    FileSum s;
    s.add(text);
    return s;
  };
  // The recorded CRC-32 of the bytes kept, given for every other file.
  Channels::Lengths recorded = {{"untouched.txt", {4, sum_of("abc\n").crc}}};
  std::ofstream(dir / "untouched.txt") << "abc\nlater\n";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    std::ofstream(dir / c.file) << c.before;
    if (!c.listed) continue;
    recorded[c.file] = {c.recorded, std::nullopt};
    if (i % 2 == 0 && c.recorded <= c.before.size())
      recorded[c.file].crc = sum_of(std::string_view(c.before).substr(0, c.recorded)).crc;
  }
  {
    Channels ch(dir.string());
    ch.carry_on([](std::string_view owner) { return owner == "log" ? Carry::append : Carry::records; },
                recorded);
    ch.open_output(10, "table.txt", OpenStatus::unknown, "table");
    ch.open_output(11, "untimed.txt", OpenStatus::unknown, "table");
    ch.open_output(12, "log.txt", OpenStatus::unknown, "log");
    ch.open_output(13, "appended.txt", OpenStatus::append, "table");
    ch.open_output(14, "later.txt", OpenStatus::unknown, "table");
    ch.claim(44, "table");
    ch.open_output(16, "beyond its end.txt", OpenStatus::unknown, "table");
    for (int u : {10, 11, 12, 13, 14, 44, 16}) ch.write_line(u, "header again");
    EXPECT_TRUE(ch.holds(13));
    ch.flush_all();
    EXPECT_EQ(slurp(dir / "table.txt"), "header\nrow 1\nrow 2\n");
    EXPECT_EQ(slurp(dir / "log.txt"), "first run\nheader again\n");
    // Without a usable recorded length: the records up to "row 1" (13 bytes), as a time rule.
    ch.resume([](std::string_view, const std::string&) -> std::uintmax_t { return 13; });
    for (int u : {10, 11, 12, 13, 14, 44, 16}) ch.write_line(u, "again");
    std::map<std::string, RecordedLength> lengths;
    for (const Channels::OutputFile& f : ch.output_files()) lengths[f.name] = f.length;
    std::map<std::string, RecordedLength> expected = {{"untouched.txt", recorded["untouched.txt"]}};
    for (const Case& c : cases) expected[c.file] = {c.after.size(), sum_of(c.after).crc};
    EXPECT_EQ(lengths, expected);
  }
  for (const Case& c : cases) EXPECT_EQ(slurp(dir / c.file), c.after) << c.file;
  EXPECT_EQ(slurp(dir / "untouched.txt"), "abc\nlater\n");
}

// The length and CRC-32 of every file the run wrote are kept as it writes them, whatever way it
// opened, rewound, closed and opened again each one, and equal those of the file's bytes.
TEST_F(ChannelsTest, LengthAndCrcOfEveryFileKeptAsItIsWritten) {
  std::ofstream(dir / "existing log.txt") << "an earlier line\n";
  {
    Channels ch(dir.string());
    ch.open_output(10, "existing log.txt", OpenStatus::append, "log");
    ch.write_line(10, "appended");
    ch.open_output(11, "rewound.txt", OpenStatus::unknown, "table");
    ch.write_line(11, "replaced");
    ch.rewind(11);
    ch.write_line(11, "kept");
    ch.open_output(12, "reopened.txt", OpenStatus::unknown, "table");
    ch.write_line(12, "first");
    ch.close(12);
    ch.open_output(12, "reopened.txt", OpenStatus::append, "table");
    ch.write_line(12, "second");
    ch.write_line(50, std::string(100000, 'x'));
    ch.open_output(13, "closed.txt", OpenStatus::unknown, "table");
    ch.write_text(13, "");
    ch.close(13);
    std::map<std::string, RecordedLength> listed, on_disk;
    for (const Channels::OutputFile& f : ch.output_files()) {
      listed[f.name] = f.length;
      const std::optional<FileSum> s = file_sum((dir / f.name).string());
      ASSERT_TRUE(s.has_value()) << f.name;
      on_disk[f.name] = {s->bytes, s->crc};
    }
    EXPECT_EQ(listed, on_disk);
    EXPECT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed["existing log.txt"].bytes, 25u);
  }
}

// A write, flush, sync or close that the system refuses (here every write to /dev/full: "No
// space left on device") throws at once, naming the file and the reason; every later write,
// flush or close of that file throws the same, and the closing of all files reports it.  The
// other files are written as usual.
TEST_F(ChannelsTest, WriteRefusedByTheSystemThrowsNamingTheFileAndTheReason) {
  struct Case {
    const char* name;
    std::function<void(Channels&)> refused;  // writes to channel 20 (/dev/full) until refused
    bool reported_at_close;                  // the file still open when the files are closed
  };
  const std::string many(10000, 'x');
  const std::vector<Case> cases = {
      {"closed", [](Channels& ch) { ch.write_line(20, "a record"); ch.close(20); }, false},
      {"flushed", [](Channels& ch) { ch.write_line(20, "a record"); ch.flush(20); }, true},
      {"synced", [](Channels& ch) { ch.write_line(20, "a record"); ch.sync(20); }, true},
      {"all flushed", [](Channels& ch) { ch.write_line(20, "a record"); ch.flush_all(); }, true},
      {"all synced", [](Channels& ch) { ch.write_line(20, "a record"); ch.sync_all(); }, true},
      {"rewound", [](Channels& ch) { ch.write_line(20, "a record"); ch.rewind(20); }, true},
      {"listed", [](Channels& ch) { ch.write_line(20, "a record"); ch.output_files(); }, true},
      {"more than its buffer", [&](Channels& ch) { for (;;) ch.write_line(20, many); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_symlink("/dev/full", dir / "full.txt");
    const std::string expected = "cannot write " + (dir / "full.txt").string() + ": No space left on device";
    Channels ch(dir.string());
    ch.open_output(21, "other.txt", OpenStatus::unknown, "other");
    ch.write_line(21, "kept");
    ch.open_output(20, "full.txt", OpenStatus::unknown, "table");
    try {
      c.refused(ch);
      ADD_FAILURE() << "no failure";
    } catch (const WriteFailure& f) {
      EXPECT_EQ(std::string(f.what()), expected);
    }
    if (c.reported_at_close) {
      EXPECT_THROW(ch.write_line(20, "later"), WriteFailure);
      EXPECT_THROW(ch.flush(20), WriteFailure);
      EXPECT_THROW(ch.flush_all(), WriteFailure);
    }
    EXPECT_THROW(ch.output_files(), WriteFailure);
    const std::vector<WriteFailure> at_close = ch.close_all();
    ASSERT_EQ(at_close.size(), c.reported_at_close ? 1u : 0u);
    if (c.reported_at_close) {
      EXPECT_EQ(std::string(at_close[0].what()), expected);
    }
    EXPECT_EQ(slurp(dir / "other.txt"), "kept\n");
  }
}

// A run whose write is refused ends with exit_io_error and says which file and why, on standard
// error and at the end of the listing (unless it is the listing that cannot be written), once:
// refused during the run, at its last flush, after a stop (whose own message and status stay).
TEST_F(ChannelsTest, RunWithARefusedWriteEndsNonZeroNamingTheFile) {
  struct Case {
    const char* name;
    const char* full;  // the file that is /dev/full
    std::function<void(Channels&)> body;
    int status;
    bool in_listing;  // the message also ends the listing
  };
  const std::vector<Case> cases = {
      {"closed during the run", "table.txt",
       [](Channels& ch) {
         ch.open_output(20, "table.txt", OpenStatus::unknown, "table");
         ch.write_line(20, "row");
         ch.close(20);
         ch.write_line(111, "never written");
       },
       exit_io_error, true},
      {"flushed at the end", "table.txt",
       [](Channels& ch) {
         ch.open_output(20, "table.txt", OpenStatus::unknown, "table");
         ch.write_line(20, "row");
       },
       exit_io_error, true},
      {"the listing itself", "gen.out", [](Channels& ch) { ch.write_line(111, "echo"); },
       exit_io_error, false},
      {"a stop after the write", "table.txt",
       [](Channels& ch) {
         ch.open_output(20, "table.txt", OpenStatus::unknown, "table");
         ch.write_line(20, "row");
         fatal_stop(ch, 111, {"material higher than nummat. stop"});
       },
       exit_stopped, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_symlink("/dev/full", dir / c.full);
    Channels ch(dir.string());
    ch.open_output(111, "gen.out", OpenStatus::unknown, "echo listing");
    ::testing::internal::CaptureStderr();
    const int status = run_program(ch, [&] { c.body(ch); }, {"porvane", 111});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    const std::string message = "Error: cannot write " + (dir / c.full).string() + ": No space left on device";
    const std::size_t at = err.find(message);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(message, at + 1), std::string::npos) << "reported twice: " << err;
    EXPECT_NE(err.find("run the problem again"), std::string::npos) << err;
    if (c.status == exit_stopped) {
      EXPECT_NE(err.find("material higher than nummat. stop"), std::string::npos) << err;
    }
    if (c.in_listing) {  // (a listing of /dev/full is not read: it never ends)
      EXPECT_NE(slurp(dir / "gen.out").find(message), std::string::npos);
      EXPECT_EQ(slurp(dir / "gen.out").find("never written"), std::string::npos);
    }
  }
}

// A reading that leaves no trace: no file is created, the consoles print nothing, the inputs
// read as usual.
TEST_F(ChannelsTest, DiscardedWritesLeaveNoTrace) {
  std::ofstream(dir / "in.dat") << "value\n";
  {
    Channels ch(dir.string(), Channels::Writes::discarded);
    ch.open_output(10, "listing.txt", OpenStatus::unknown, "listing");
    ch.write_line(10, "text");
    ch.write_line(396, "row");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ch.write_line(Channels::console, "to the console");
    ch.write_line(Channels::error_console, "to standard error");
    ch.flush_all();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(ch.open_input(101, "in.dat"));
    std::string line;
    ASSERT_TRUE(ch.input(101).next_record(line));
    EXPECT_EQ(line, "value");
  }
  EXPECT_FALSE(fs::exists(dir / "listing.txt"));
  EXPECT_FALSE(fs::exists(dir / "fort.396"));
}
