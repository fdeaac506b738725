// A tiny model in memory for the tests of the results writers: the run data, the arrays the
// writers read, and a temporary directory in which the writers create their files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "output/output_state.hpp"
#include "output/post_files.hpp"
#include "output/post_results.hpp"

namespace porvane::testing {

// Gives each test its own directory under the system temporary directory, named after the running
// test, emptied before use and removed when the object goes out of scope.
class TempDir {
 public:
  // Must be constructed while a test is running, because the current test's info is dereferenced
  // for the suite and test names.
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised names hold '/', which would create nested directories: "Inst/Suite.Name/2"
    // becomes "Inst_Suite.Name_2".
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / "porvane_output_tests" / name;
    // Clears whatever an earlier run that did not reach the destructor left, so read() and
    // exists() see only files written by this test.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  // Deletes the whole tree, so paths taken from path() are dead once the TempDir is gone.
  ~TempDir() { std::filesystem::remove_all(dir_); }
  std::string path() const { return dir_.string(); }
  // Binary mode keeps the bytes as written, line endings included. A file that cannot be opened
  // inserts nothing, so the result is an empty string.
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

// Every line gets a trailing newline, the last one too: {"a", "b"} gives "a\nb\n", and an empty
// list gives "".
inline std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Undoes join: getline drops each newline and yields no empty element after a final one, so
// split_lines(join(v)) equals v when no line holds '\n'. A '\r' stays in the line.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  std::string l;
  while (std::getline(s, l)) out.push_back(l);
  return out;
}

inline std::string blanks(int n) { return std::string(n, ' '); }

// The 64 result names.
inline const std::array<std::string, 64>& result_names() {
  // Built once on first call. Position k names the result that iwrvar[k] switches on, so the order
  // must match the flags the writers read.
  static const std::array<std::string, 64> names = {
      "Displacements", "Liquid_Pressure", "Gas_Pressure", "Temperature", "xws", "Concentration",
      "Halite_Conc", "Vapour_Conc", "Gas_Dens", "Diss_Air_Conc", "Liq_Dens", "Porosity",
      "Liq_Sat_Deg", "i_heat_conductive", "q_liquid_advective", "q_gas_advective", "Stresses",
      "P0s", "EVP", "EDP", "P0", "J0F", "M", "J0G", "Tensile_res", "ED_locus", "EP_mult",
      "ED_mult", "Bond_stresses", "Strains_Argillite", "EP_strains", "ED_strains", "bond_CASM",
      "Stresses_eff", "Invariant_p", "Invariant_p_eff", "Invariant_J", "Invariant_Theta",
      "Strains", "Invariant_E_vol", "Invariant_E_dev", "Joint_aperture", "Joint_Slide",
      "Joint_Stress_N", "Joint_Tau", "BExM_P0*", "BExM_SD", "BExM_SI", "BExM_n_micro",
      "BExM_EP_mult_LC", "BExM_EP_mult_SD", "BExM_EP_mult_SI", "i_air_diff_disp",
      "i_vapour_diff_disp", "i_heat_disp", "i_solute_diff_disp", "Piezo_head", "Water_uptake",
      "Ice_pressure", "Permeability", "Relative_Humidity", "Plastic_work", "Dry_density",
      "BExM_s_micro"};
  return names;
}

// A model: mesh, unknowns and element data of a flow (and optionally mechanical) problem.
struct Model {
  RunData rd;
  // One write flag per entry of result_names(), all zero so no result is selected until a test
  // sets one.
  std::array<int, 64> iwrvar{};
  int iwhead = 0;
  std::vector<double> coord, unk2, stress_ip, hvar, elem_flux, elem_flux_nd, depvn, depve,
      parcl, grav, root_uptake;
  std::vector<int> lnods, ltype, nnel, nvalel, imatel, itycl;
  int root_uptake_flag = 0;
  std::vector<double> secondary_conc;  // (numnp, nsecondary) of the text-format chemistry
  int nsecondary = 0;
  // The models of the materials, read from the table when the arrays are handed out.
  mutable flow::MaterialModelSet models;

  // ndim, nodes, elements, nodes per element (max), points per element (max).
  Model(int ndim, int numnp, int numel, int mnnel, int mnval) {
    // Two materials, six stress components, eight history values per point and one stress set per
    // element are fixed here. nicl and mpar keep the defaults of Dimensions.
    Dimensions& d = rd.dims;
    d.ndim = ndim;
    d.numnp = numnp;
    d.numel = numel;
    d.mnnel = mnnel;
    d.mnval = mnval;
    d.nummat = 2;
    d.nstress = 6;
    d.nelstr = numel;
    d.nhv = 8;
    rd.files.rootname = "case";
    rd.ts.facttime = 86400.0;
    rd.ts.inter = 1;
    coord.assign(ndim * numnp, 0.0);
    lnods.assign(mnnel * numel, 0);
    ltype.assign(numel, 1);
    nnel.assign(numel, mnnel);
    nvalel.assign(numel, mnval);
    imatel.assign(numel, 1);
    itycl.assign(d.nicl * d.nummat, 0);
    parcl.assign(d.mpar * d.nicl * d.nummat, 0.0);
    // Always six components per point, whatever nstress holds. The extents match stress_v() and
    // arrays().
    stress_ip.assign(6 * mnval * numel, 0.0);
    hvar.assign(d.nhv * mnval * numel, 0.0);
    elem_flux.assign(ndim * numel * 3, 0.0);
    elem_flux_nd.assign(ndim * numel * 4, 0.0);
    grav.assign(2 * ndim, 0.0);
    root_uptake.assign(numnp, 0.0);
  }

  // Unknowns: ndf per node; element variables: saturations (mnnel+2), porosity block (4),
  // permeability (3); nodal dependent variables: ndvn of 2 values each.
  void set_unknowns(int ndf, int ndvn) {
    // Must run before arrays() or write_post() whenever unknowns are read. unk2 holds three sets
    // of ndf values per node.
    rd.dims.ndf = ndf;
    rd.dims.numnu = static_cast<long long>(ndf) * rd.dims.numnp;
    unk2.assign(3 * ndf * rd.dims.numnp, 0.0);
    rd.seq.nvdvn = 2;
    rd.seq.ndvn = ndvn;
    depvn.assign(2 * ndvn * rd.dims.numnp, 0.0);
    StoragePositions& q = rd.seq;
    q.iordsl = 1;
    // Element variables: with mnnel = 4 the saturations take slots 1..6, porosity 7..10 and
    // permeability 11..13, so ndve = 13 is the last permeability slot.
    q.iordpor = rd.dims.mnnel + 3;
    q.iordperm = q.iordpor + 4;
    q.ndve = q.iordperm + 2;
    depve.assign(q.ndve * rd.dims.numel, 0.0);
  }

  // These views alias the vectors, so reassigning or resizing a vector leaves any view taken
  // earlier pointing at freed storage.
  FView<double, 2> coord_v() { return {coord.data(), rd.dims.ndim, rd.dims.numnp}; }
  FView<int, 2> lnods_v() { return {lnods.data(), rd.dims.mnnel, rd.dims.numel}; }
  FView<double, 3> stress_v() { return {stress_ip.data(), 6, rd.dims.mnval, rd.dims.numel}; }
  FView<double, 3> hvar_v() { return {hvar.data(), rd.dims.nhv, rd.dims.mnval, rd.dims.numel}; }
  FView<double, 2> depve_v() { return {depve.data(), rd.seq.ndve, rd.dims.numel}; }
  FView<double, 3> depvn_v() { return {depvn.data(), 2, rd.seq.ndvn, rd.dims.numnp}; }
  FView<double, 3> flux_v() { return {elem_flux.data(), rd.dims.ndim, rd.dims.numel, 3}; }
  FView<double, 3> flux_nd_v() { return {elem_flux_nd.data(), rd.dims.ndim, rd.dims.numel, 4}; }
  FView<int, 2> itycl_v() { return {itycl.data(), rd.dims.nicl, rd.dims.nummat}; }
  FView<double, 3> parcl_v() { return {parcl.data(), rd.dims.mpar, rd.dims.nicl, rd.dims.nummat}; }
  // Node n and degree of freedom f count from 1. With ndf = 3, node 2 and f = 1 give index 3,
  // within the first set of unk2.
  double& unknown(int n, int f) { return unk2[(n - 1) * rd.dims.ndf + f - 1]; }

  PostSelection selection() const { return {iwrvar, result_names(), iwhead}; }

  MeshRef mesh() const {
    const Dimensions& d = rd.dims;
    return {FView<const double, 2>(coord.data(), d.ndim, d.numnp),
            FView<const int, 2>(lnods.data(), d.mnnel, d.numel),
            FView<const int, 1>(ltype.data(), d.numel), FView<const int, 1>(nnel.data(), d.numel),
            FView<const int, 1>(imatel.data(), d.numel)};
  }

  // The views point into this model's vectors, so the result is usable only while the Model lives
  // and its vectors keep their size. The material models are read again from itycl and parcl on
  // each call, which is why models is mutable, and a.models points at that member.
  PostArrays arrays() const {
    const Dimensions& d = rd.dims;
    PostArrays a;
    a.unk2 = unk2;
    a.stress_ip = FView<const double, 3>(stress_ip.data(), 6, d.mnval, d.numel);
    a.hvar = FView<const double, 3>(hvar.data(), d.nhv, d.mnval, d.numel);
    a.elem_flux = FView<const double, 3>(elem_flux.data(), d.ndim, d.numel, 3);
    a.elem_flux_nd = FView<const double, 3>(elem_flux_nd.data(), d.ndim, d.numel, 4);
    a.mesh = mesh();
    a.grav = std::span<const double>(grav.data(), d.ndim);
    a.depvn = FView<const double, 3>(depvn.data(), 2, rd.seq.ndvn, d.numnp);
    a.depve = FView<const double, 2>(depve.data(), rd.seq.ndve, d.numel);
    a.nvalel = FView<const int, 1>(nvalel.data(), d.numel);
    a.itycl = FView<const int, 2>(itycl.data(), d.nicl, d.nummat);
    models = flow::MaterialModelSet::read(
        {a.itycl, FView<const double, 3>(parcl.data(), d.mpar, d.nicl, d.nummat)});
    a.models = &models;
    a.root_uptake = root_uptake;
    a.root_uptake_flag = root_uptake_flag;
    // nsecondary is 0 unless a test fills secondary_conc, giving a view with no columns.
    a.secondary_conc = FView<const double, 2>(secondary_conc.data(), d.numnp, nsecondary);
    return a;
  }

  // Opens the post-processing files in folder and writes the results of one output time, as
  // a run does; true when the results were written.  The channels are closed at the end.
  bool write_post(const std::string& folder) const {
    // Order matters: the files are opened before results are written, and the channels are closed
    // afterwards so the files are complete when the test reads them.
    Channels ch(folder);
    const PostSelection sel = selection();
    post_open_files(ch, rd, sel, mesh());
    // A fresh OutputState on every call, so each call writes as if it were the first output time
    // of the run.
    OutputState st;
    PostScratch scratch(rd);
    const bool written = post_results(ch, rd, sel, st, arrays(), scratch);
    ch.close_all();
    return written;
  }
};

}  // namespace porvane::testing
