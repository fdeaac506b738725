// Files of the text-format chemistry written into a fresh temporary folder and read back
// through the channels, and the carbonate system most tests use.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "chemistry/legacy/chem_def.hpp"
#include "chemistry/legacy/definition_file.hpp"
#include "chemistry/legacy/initial_concentrations.hpp"

namespace porvane::chem::legacy::test {

class LegacyFiles {
 public:
  LegacyFiles() {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("porvane_legchem_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ch_ = std::make_unique<Channels>(dir_.string());
  }
  ~LegacyFiles() {
    ch_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  LegacyFiles(const LegacyFiles&) = delete;
  LegacyFiles& operator=(const LegacyFiles&) = delete;

  Channels& ch() { return *ch_; }
  void write(const std::string& name, const std::string& text) {
    std::ofstream f(dir_ / name, std::ios::binary);
    f << text;
  }
  std::string read(const std::string& name) {
    ch_->flush_all();
    std::ifstream f(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // Reads a definition text as <root>_chem.dat, echoing to <root>_chem.out.
  chem_def read_def(const std::string& text) {
    write("case_chem.dat", text);
    chem_def def;
    EXPECT_TRUE(ch_->open_input(chem_dat_unit, "case_chem.dat"));
    ch_->open_output(chem_out_unit, "case_chem.out", OpenStatus::unknown, "chemistry echo");
    read_chem_def(*ch_, chem_dat_unit, chem_out_unit, def);
    ch_->close(chem_dat_unit);
    ch_->close(chem_out_unit);
    return def;
  }

  // The message lines of the stop that reading the definition text ends with ("" when the
  // text is read without a stop).
  std::string refusal_of(const std::string& text) {
    try {
      read_def(text);
    } catch (const RunStop& s) {
      std::string m;
      for (const std::string& l : s.lines()) m += l + "\n";
      return m;
    }
    return {};
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Channels> ch_;
};

// Calcite water: primaries H+, Ca+2 and CO3-2; the secondaries OH- (water dissociation,
// K = 1e-14) and HCO3- (HCO3- = H+ + CO3-2, log K = -10.33).  Ion-size parameters of
// Kielland, b = 0.
inline const std::string carbonate_def = R"(1 3       nphases, nc
phases
water 1 5
'H+'     9.0 0.0  1
Ca+2     6.0 0.0  2
CO3-2    5.4 0.0 -2
OH-      3.5 0.0 -1
HCO3-    5.4 0.0 -1
end of the aqueous phase
2         nrequi
----
0         nrkin
---- equilibrium reactions
1 0 0 1 0  2
1.0e-14
1 0 1 0 -1 2
4.677351412871981e-11
1 0 0 -1 1
0 1 0  0 0
0 0 1  0 1
isphase
1
1
1
1
1
ind_prim
1
2
3
ind_second
4
5
)";

// The equilibrium of the carbonate water with H+ 1e-8, Ca+2 1e-3 and CO3-2 1e-4, found by
// iterating OH- = Kw / (g1(H+) g1(OH-) H+) and HCO3- = g1(H+) H+ g2 CO3-2 / (K g1(HCO3-)) with
// the Truesdell-Jones coefficients of the ionic strength of the last iterate, to a fixed
// point (independently of the Newton iteration of the speciation).
inline constexpr double carbonate_oh = 1.2110897392603535e-06;
inline constexpr double carbonate_hco3 = 0.014604618715593416;

}  // namespace porvane::chem::legacy::test
