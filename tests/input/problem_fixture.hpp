// A problem directory in a temporary folder for the tests of the input readers: files are
// written into it, a Channels object works in it, and a reader runs as a program body would,
// so that its stops give their exit status and its echo can be read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "base/general_data.hpp"

namespace porvane::testing {

class ProblemDir {
 public:
  ProblemDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    // Every folder of a test is its own: a second one (the uninterrupted run beside the run in
    // pieces) must not empty the first.
    static std::map<std::string, int> made;
    if (const int n = ++made[name]; n > 1) {
      name += '.';
      name += std::to_string(n);
    }
    dir_ = std::filesystem::temp_directory_path() / ("porvane_input_tests") / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~ProblemDir() { std::filesystem::remove_all(dir_); }

  std::string path() const { return dir_.string(); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  void write_lines(const std::string& name, const std::vector<std::string>& lines) const {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    write(name, text);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

 private:
  std::filesystem::path dir_;
};

// Runs body as a program would; returns the exit status.
inline int run_body(Channels& ch, const std::function<void()>& body) {
  return run_program(ch, body);
}

// Lines of a text (without their line ends).
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// A run data whose echo channel and general-data channel are open in the directory: the
// general-data channel on `input`, the echo listing on out.txt.
inline void open_reader_channels(Channels& ch, RunData& rd, const ProblemDir& dir,
                                 const std::string& input) {
  ASSERT_TRUE(ch.open_input(rd.units.gen_unit, input)) << dir.path() << "/" << input;
  ch.open_output(rd.units.genout_unit, "out.txt", OpenStatus::unknown, "echo listing");
}

// The lines of several blocks of cards, one after the other.
inline std::vector<std::string> join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> l;
  for (auto& p : parts) l.insert(l.end(), p.begin(), p.end());
  return l;
}

}  // namespace porvane::testing
