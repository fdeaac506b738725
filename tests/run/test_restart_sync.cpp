// The restart file reaches the disk before it takes the place of the former one, and so does
// every output file the run wrote up to it (those it closed too), then the lengths file that
// records them; the chemistry and lengths files take their places before the restart file, the
// ones they replace kept aside until the restart file is in place: the calls of the system that
// the writing makes are recorded (this test program puts its own fsync and rename, which call
// the system's, in front of them) and their order is checked, and the lengths file is read back.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "../input/problem_fixture.hpp"
#include "base/fatal.hpp"
#include "node_value_chemistry.hpp"
#include "one_node_state.hpp"
#include "run/lengths_file.hpp"
#include "run/step_file.hpp"

namespace {
std::vector<std::string> calls;

std::string file_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}
}  // namespace

extern "C" int fsync(int fd) {
  static const auto system_fsync = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  char path[PATH_MAX] = {};
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
  calls.push_back("fsync " + (n > 0 ? file_name(std::string(path, static_cast<std::size_t>(n))) : "?"));
  return system_fsync(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static const auto system_rename =
      reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
  calls.push_back("rename " + file_name(from) + " " + file_name(to));
  return system_rename(from, to);
}

namespace porvane::testing {
namespace {

TEST(RestartFileOnDisk, WrittenToTheDiskBeforeItIsRenamedIntoPlace) {
  ProblemDir dir;
  OneNodeState state;
  const RunData& rd = state.rd;
  const WorkArrays& wa = state.wa;
  NodeValueChemistry chem;
  dir.write("small_chem_save.dat", "the former chemistry restart file\n");
  dir.write("small_outputs_save.dat", "the former lengths file\n");
  calls.clear();
  {
    Channels ch(dir.path());
    ch.open_output(rd.units.genout_unit, "small_gen.out", OpenStatus::unknown, "echo listing");
    ch.write_line(rd.units.genout_unit, " the log up to the restart time");
    ch.write_line(50, " a history row");
    ch.open_output(60, "closed table.txt", OpenStatus::unknown, "a table");
    ch.write_line(60, " written and closed");
    ch.close(60);
    ASSERT_EQ(run_program(ch, [&] { run::write_restart_files(ch, rd, wa, &chem); }), 0);
  }
  const auto at = [&](const std::string& call) {
    const auto i = std::find(calls.begin(), calls.end(), call) - calls.begin();
    EXPECT_LT(i, static_cast<long>(calls.size())) << "no call " << call;
    return i;
  };
  const auto renamed = at("rename small_save.dat.tmp small_save.dat");
  const auto lengths = at("fsync small_outputs_save.dat.tmp");
  for (const char* file : {"small_save.dat.tmp", "small_chem_save.dat.tmp", "small_gen.out",
                           "fort.50", "closed table.txt"})
    EXPECT_LT(at(std::string("fsync ") + file), lengths) << file << " is not on the disk before";
  EXPECT_LT(lengths, renamed);
  for (const char* name : {"small_chem_save.dat", "small_outputs_save.dat"}) {
    const std::string n = name;
    EXPECT_LT(at("rename " + n + " " + n + ".previous"), at("rename " + n + ".tmp " + n));
    EXPECT_LT(at("rename " + n + ".tmp " + n), renamed);
    EXPECT_TRUE(dir.exists(n));
    EXPECT_FALSE(dir.exists(n + ".previous"));
  }
  EXPECT_TRUE(dir.exists("small_save.dat"));
  // Every output file with its length and the CRC-32 of its bytes, the restart files aside;
  // then the restart files as they are on the disk under their own names.
  const std::vector<std::string> outputs = {"closed table.txt", "fort.50", "small_gen.out"};
  const std::vector<std::uintmax_t> sizes = {20, 15, 32};
  std::string records;
  Channels::Lengths expected;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::optional<FileSum> sum = file_sum(dir.path() + "/" + outputs[i]);
    ASSERT_TRUE(sum.has_value());
    ASSERT_EQ(sum->bytes, sizes[i]);
    char length[32];
    std::snprintf(length, sizeof length, "%20ju", sum->bytes);
    records += std::string(length) + " " + crc_text(sum->crc) + " " + outputs[i] + "\n";
    expected[outputs[i]] = {sum->bytes, sum->crc};
  }
  const std::string lengths_text = dir.read("small_outputs_save.dat");
  EXPECT_EQ(lengths_text.substr(0, lengths_text.find("restart file")),
            dir.read("small_save.dat").substr(0, dir.read("small_save.dat").find('\n') + 1) + records);
  const auto parsed = run::read_lengths_text(lengths_text);
  ASSERT_TRUE(std::holds_alternative<run::LengthsFile>(parsed));
  const run::LengthsFile& f = std::get<run::LengthsFile>(parsed);
  EXPECT_EQ(f.restart.name, "small_save.dat");
  EXPECT_EQ(f.restart.sum, file_sum(dir.path() + "/small_save.dat"));
  ASSERT_TRUE(f.chemistry.has_value());
  EXPECT_EQ(f.chemistry->name, "small_chem_save.dat");
  EXPECT_EQ(f.chemistry->sum, file_sum(dir.path() + "/small_chem_save.dat"));
  Channels ch(dir.path());
  std::optional<run::RecordedLengths> read;
  ASSERT_EQ(run_program(ch, [&] { read = run::read_output_lengths(ch, "small"); }), 0);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->file, "small_outputs_save.dat");
  EXPECT_EQ(read->chem_file, "small_chem_save.dat");
  EXPECT_EQ(read->lengths, expected);
}

}  // namespace
}  // namespace porvane::testing
