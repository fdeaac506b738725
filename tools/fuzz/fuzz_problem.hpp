// The harness shared by the fuzz targets: a small problem (the base problem of the tests, over
// two time intervals, with a restart file written at the end of the first) laid out in a
// scratch folder, one of its files replaced by the fuzzer's input, then the whole program run
// on it in-process, as the program's entry point runs it.
//
// Inputs whose work arrays would need more than a few hundred megabytes are not run (the
// program refuses what it cannot allocate with a message, but the fuzzer would count the large
// allocation as a fault), and the time loop ends after a bounded number of assemblies, so that
// every input runs in a fraction of a second.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "base/work_arrays.hpp"
#include "input/general_data_input.hpp"
#include "run/time_loop.hpp"
#include "run/run_control.hpp"

namespace porvane::fuzz {

namespace fs = std::filesystem;

// The run's own element loop, ended after `limit` assemblies.
class BoundedAssembly : public run::Assembly {
 public:
  BoundedAssembly(run::Assembly& inner, int limit) : inner_(inner), limit_(limit) {}
  void element_loop(Channels& ch, const RunData& rd, WorkArrays& wa, run::LoopArrays& la,
                    run::NrState& st) override {
    if (++calls_ > limit_) throw RunStop(exit_ok);
    inner_.element_loop(ch, rd, wa, la, st);
  }
  int root_uptake_flag() const override { return inner_.root_uptake_flag(); }

 private:
  run::Assembly& inner_;
  int limit_;
  int calls_ = 0;
};

class Harness {
 public:
  // The problem's files are read from `problem` once; the scratch folder is made anew.
  explicit Harness(const fs::path& problem) {
    for (const char* name : {"root.dat", "case_gen.dat", "case_gri.dat", "case_save.dat"})
      files_[name] = read(problem / name);
    char templ[] = "/tmp/porvane_fuzz_XXXXXX";
    if (!mkdtemp(templ)) std::abort();
    dir_ = templ;
  }

  // Runs the problem with the file `name` replaced by the input (the restart file is only
  // present when it is the file fuzzed).
  void run(const std::string& name, const std::uint8_t* data, std::size_t size) {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    for (const auto& [file, text] : files_) {
      if (file == "case_save.dat" && name != file) continue;
      write(dir_ / file, file == name ? std::string(reinterpret_cast<const char*>(data), size) : text);
    }
    if (!fits()) return;
    Channels ch(dir_.string());
    std::optional<BoundedAssembly> bounded;
    run_program(ch, [&] {
      run::main_program(ch, [&](run::Assembly& a) -> run::Assembly& { return bounded.emplace(a, 400); });
    }, {"fuzz", -1});
  }

 private:
  // Reads the cards that size the work arrays, on a throwaway set of channels; false when
  // the arrays would take more than the budget (or their extents overflow).
  bool fits() {
    constexpr std::int64_t budget = 256LL << 20;
    bool ok = false;
    Channels ch(dir_.string());
    run_program(ch, [&] {
      RunData rd;
      input::open_files(ch, rd);
      input::read_gen_dims(ch, rd);
      input::storage_sequence(ch, rd);
      input::check_iopthom(ch, rd);
      input::read_general_info(ch, rd);
      const ArrayExtents e = array_extents(rd);
      std::int64_t bytes = 0;
      for (std::size_t i = 0; i < e.size(); ++i) {
        const std::int64_t each = work_array_info()[i].is_integer ? 4 : 8;
        if (e[i] > budget / each) return;
        bytes += e[i] * each;
        if (bytes > budget) return;
      }
      ok = true;
    }, {"fuzz", -1});
    return ok;
  }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }

  std::map<std::string, std::string> files_;
  fs::path dir_;
};

// The harness of the process, made at the first input.
inline Harness& harness() {
  static Harness h(PORVANE_FUZZ_PROBLEM);
  return h;
}

}  // namespace porvane::fuzz
