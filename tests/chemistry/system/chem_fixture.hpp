// Chemistry files written into a fresh temporary folder and read back through the XML module,
// with the reports going to a channel whose text the tests read.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "chemistry/system/chem_reading.hpp"
#include "chemistry/system/chemsys.hpp"
#include "chemistry/system/xml_file.hpp"

namespace porvane::chem::test {

inline constexpr int report_unit = 111;  // as the echo listing of a run

// The declaration line that opens every XML file.
inline const std::string decl = "<?xml version=\"1.0\"?>\n";

class ChemFiles {
 public:
  ChemFiles() {
    dir_ = std::filesystem::temp_directory_path() /
           ("porvane_chem_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ch_ = std::make_unique<Channels>(dir_.string());
    io_ = std::make_unique<XmlIo>(*ch_);
    io_->report_channel = report_unit;
    io_->report_errors = true;
  }
  ~ChemFiles() {
    io_.reset();
    ch_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ChemFiles(const ChemFiles&) = delete;
  ChemFiles& operator=(const ChemFiles&) = delete;

  Channels& ch() { return *ch_; }
  XmlIo& io() { return *io_; }
  const std::filesystem::path& dir() const { return dir_; }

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
  // Everything reported so far.
  std::string report() { return read("fort." + std::to_string(report_unit)); }

  // Opens a file for reading as the chemistry readers do.
  XMLFILE_T open(const std::string& name) {
    XMLFILE_T h;
    XML_OPEN(io(), h, name, true);
    return h;
  }

  // The phases of a chemical-system file: the reader goes to the ChemSys start tag and hands
  // PhaseReadXml a copy of itself.
  CHEMSYS_T read_phases(const std::string& text) {
    write("sys_ChemSys.xml", text);
    XMLFILE_T h = open("sys_ChemSys.xml");
    XmlTag t;
    do XML_GET(io(), h, t, chem_slots);
    while (XML_OK(h) && !is_tag(t, "ChemSys"));
    CHEMSYS_T sys;
    PhaseReadXml(io(), sys.phases, sys.nliq, sys.ngas, sys.nimm, h, t);
    XML_REPOSITION(io(), h);
    XML_CLOSE(io(), h);
    return sys;
  }

 private:
  static int& counter() {
    static int c = 0;
    return c;
  }
  std::filesystem::path dir_;
  std::unique_ptr<Channels> ch_;
  std::unique_ptr<XmlIo> io_;
};

// A chemical-system file around the given PhaseS content.
inline std::string chemsys_file(const std::string& phases) {
  return "<?xml version=\"1.0\"?>\n<ChemSys Name=\"test\">\n <PhaseS>\n" + phases +
         " </PhaseS>\n</ChemSys>\n";
}

// The error line XML_ERROR writes for a message at a line of sys_ChemSys.xml.
inline std::string error_line(const std::string& message, int line,
                              const std::string& file = "sys_ChemSys.xml") {
  return fio::list_record({message, " - at or near line", line, " - in file ", file}) + "\n";
}

}  // namespace porvane::chem::test
