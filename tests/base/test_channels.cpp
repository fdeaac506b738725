#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
