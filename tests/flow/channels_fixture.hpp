// A channels object writing into a fresh temporary directory, to read back what a law wrote.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/channels.hpp"

namespace porvane::flow::test {

// Whether the list-directed writer of the format layer is in place (message texts can be
// compared only then).
inline bool list_output_ready() { return fio::list_record({"x"}) == " x"; }

class TempChannels {
 public:
  TempChannels() {
    dir_ = std::filesystem::temp_directory_path() /
           ("porvane_flow_" + std::to_string(::getpid()) + "_" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "_" +
            std::to_string(counter()++));
    std::filesystem::create_directories(dir_);
    ch_ = std::make_unique<Channels>(dir_.string());
  }
  ~TempChannels() {
    ch_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Channels& ch() { return *ch_; }
  // Everything written on a channel that had no file opened on it (fort.<unit>).
  std::string text(int unit) {
    ch_->flush_all();
    std::ifstream f(dir_ / ("fort." + std::to_string(unit)));
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  static int& counter() {
    static int c = 0;
    return c;
  }
  std::filesystem::path dir_;
  std::unique_ptr<Channels> ch_;
};

}  // namespace porvane::flow::test
