// A channels object in a fresh directory, for the tests of the boundary conditions.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/channels.hpp"
#include "base/fatal.hpp"

namespace porvane::boundary::test {

namespace fs = std::filesystem;

class ScratchChannels : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("porvane-boundary-" + std::string(info->test_suite_name()) + "-" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    channels = std::make_unique<Channels>(dir.string());
  }
  void TearDown() override {
    channels.reset();
    fs::remove_all(dir);
  }
  Channels& ch() { return *channels; }
  // What was written on a channel without a file of its own (fort.<unit>), or to a file.
  std::string text(int unit) { return file("fort." + std::to_string(unit)); }
  std::string file(const std::string& name) {
    channels->flush_all();
    std::ifstream in(dir / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir;
  std::unique_ptr<Channels> channels;
};

}  // namespace porvane::boundary::test
