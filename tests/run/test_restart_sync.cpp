// The restart file reaches the disk before it takes the place of the former one: the calls of
// the system that the writing makes are recorded (this test program puts its own fsync and
// rename, which call the system's, in front of them) and their order is checked.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "../input/problem_fixture.hpp"
#include "base/fatal.hpp"
#include "run/restart_file.hpp"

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
  RunData rd;
  rd.files.rootname = "small";
  rd.info.isaveopt = 1;
  rd.ts.facttime = 1.0;
  rd.dims.numnp = rd.dims.numnu = rd.dims.numel = rd.dims.mnval = rd.dims.nelstr = 1;
  rd.dims.ndf = rd.dims.nstress = 1;
  rd.seq.ndve = rd.seq.ndvn = rd.seq.nvdvn = 1;
  WorkArrays wa;
  wa.unk2.assign(3, 0.5);
  wa.unk.assign(3, 0.0);
  wa.strwk.assign(1, 0.0);
  wa.hvar.assign(1, 0.0);
  wa.depve.assign(1, 0.3);
  wa.depvn.assign(1, 0.0);
  calls.clear();
  {
    Channels ch(dir.path());
    ASSERT_EQ(run_program(ch, [&] { run::write_restart(ch, rd, wa); }), 0);
  }
  const auto at = [&](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  const auto synced = at("fsync small_save.dat.tmp");
  const auto renamed = at("rename small_save.dat.tmp small_save.dat");
  ASSERT_LT(synced, static_cast<long>(calls.size())) << "the file is never written to the disk";
  ASSERT_LT(renamed, static_cast<long>(calls.size()));
  EXPECT_LT(synced, renamed);
  EXPECT_TRUE(dir.exists("small_save.dat"));
}

}  // namespace
}  // namespace porvane::testing
