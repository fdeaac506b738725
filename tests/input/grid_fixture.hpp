// A small problem in a temporary folder: the grid file and the listings on their channels,
// the general data set by hand and the work arrays the grid reader fills.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "input/grid_file.hpp"

namespace porvane::input::testing {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct GridFixture {
  std::filesystem::path dir;
  RunData rd;
  WorkArrays wa;
  std::unique_ptr<Channels> ch;
  GridState grid;
  OutputSelections sel;

  explicit GridFixture(const std::string& name) {
    dir = std::filesystem::temp_directory_path() /
          ("porvane_grid_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Dimensions& d = rd.dims;
    d.numnp = 8;
    d.numel = 3;
    d.ndim = 2;
    d.nummat = 1;
    d.nhv = 1;
    d.ndf = 1;
    d.mnnel = 4;
    d.nfdtype = 2;
    d.nfluxtype = 2;
    d.npfd = (2 * d.ndim + 4) * d.ndim + 2;  // as the dimension cards set them for the two counts
    d.npflux = 40;
    d.mnval = 4;
    d.isolve = 5;
    d.nstress = 1;
    d.nelstr = 1;
    rd.opts.ioptpl = 1;
    rd.seq.iordpl = 1;
    rd.seq.iordpor = 1;
    rd.seq.ndve = 2;
    rd.files.rootname = "t";
    rd.files.title = std::string("Grid test") + std::string(31, ' ');
    rd.info.iwrall = 0;
  }
  ~GridFixture() {
    ch.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void file(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  }
  // Displacements in two dimensions: nstress 6 and one stress set per element.
  void with_displacements() {
    rd.opts.ioptdispl = 1;
    rd.dims.nstress = 6;
    rd.dims.nelstr = rd.dims.numel;
  }
  // Sizes the arrays, opens the listing, the mesh export and the grid file.
  void open(const std::string& grid_text) {
    file("t_gri.dat", grid_text);
    Dimensions& d = rd.dims;
    d.numnu = static_cast<long long>(d.numnp) * d.ndf;
    wa.lnods.assign(d.mnnel * d.numel, 0);
    for (auto* v : {&wa.imatel, &wa.ltype, &wa.nnel, &wa.nvalel}) v->assign(d.numel, 0);
    wa.ifdnode.assign(3 * d.numnp, 0);
    wa.ifluxnode.assign(3 * d.numnp, 0);
    wa.node_activity.assign(d.numnp, 0);
    wa.coord.assign(d.ndim * d.numnp * (rd.opts.iupdc + 1), 0.0);
    wa.orient.assign(d.ndim * d.numel, 0.0);
    wa.elanis.assign((d.ndim + 3) * d.numel, 0.0);
    wa.ipvol.assign(d.mnval * d.numel, 0.0);
    wa.depve.assign(rd.seq.ndve * d.numel, 0.0);
    wa.unk.assign(3 * d.numnu, 0.0);
    wa.stress.assign(2 * d.nstress * d.mnval * d.nelstr, 0.0);
    wa.hvar.assign(d.nhv * d.mnval * d.nelstr, 0.0);
    wa.hetflag.assign(d.numel, 0.0);
    ch = std::make_unique<Channels>(dir.string());
    ch->open_output(rd.units.genout_unit, "t_gen.out", OpenStatus::unknown, "echo listing");
    ch->open_output(rd.units.mesh_unit, "tmsh.dat", OpenStatus::unknown, "mesh export");
    ch->open_input(rd.units.grid_unit, "t_gri.dat");
  }
  std::string out(const std::string& name) {
    if (ch) ch->flush_all();
    return slurp(dir / name);
  }
  std::string listing() { return out("t_gen.out"); }
  std::string mesh() { return out("tmsh.dat"); }
  void read() { read_grid(*ch, rd, wa, grid, sel); }
};

}  // namespace porvane::input::testing
