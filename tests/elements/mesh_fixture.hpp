// A small mesh with its work arrays, for the element tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "elements/element_dims.hpp"
#include "elements/element_geometry.hpp"

namespace porvane::test {

// A scratch directory for the files the channels write.
inline std::filesystem::path scratch_dir() {
  // The suite and test names give one directory per test, with '/' replaced so the name stays a
  // single path component; remove_all first makes each run start from an empty directory.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  for (char& ch : name)
    if (ch == '/') ch = '_';
  auto dir = std::filesystem::temp_directory_path() / ("porvane-elements-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Whole contents of file p as one string.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Mesh {
  ElementDims d;
  std::vector<double> coord, gradn, volgp, nodwidth, parcl, section;
  std::vector<int> lnods, ltype, itycl;
  // nicl rows per material in itycl, and mpar values per row in parcl.
  int nicl = 200, mpar = 10;

  // nodes: coordinates node after node; elements: (ltype, node list) pairs.
  Mesh(int ndim, int iaxisym, int mnval, const std::vector<std::vector<double>>& nodes,
       const std::vector<std::pair<int, std::vector<int>>>& elements, int nummat = 1) {
    // mnnel is the longest node list; shorter lists are padded with node 0 in lnods so each
    // element fills exactly mnnel slots.
    int mnnel = 0;
    for (auto& el : elements) mnnel = std::max<int>(mnnel, el.second.size());
    d = make_element_dims(ndim, iaxisym, static_cast<int>(nodes.size()),
                          static_cast<int>(elements.size()), mnnel, mnval, nummat);
    for (auto& p : nodes)
      for (int x = 0; x < ndim; ++x) coord.push_back(p[x]);
    for (auto& el : elements) {
      ltype.push_back(el.first);
      for (int k = 0; k < mnnel; ++k) lnods.push_back(k < (int)el.second.size() ? el.second[k] : 0);
    }
    // gradn is filled with -7.0 before element_geometry runs, so any entry it does not write keeps
    // that value instead of 0.
    gradn.assign(static_cast<size_t>(d.ngradn1) * d.ngradn2 * d.numel, -7.0);
    volgp.assign(static_cast<size_t>(d.mnval) * d.numel, 0.0);
    // Every node width and element section defaults to 1.
    nodwidth.assign(d.numnp, 1.0);
    section.assign(d.numel, 1.0);
    itycl.assign(static_cast<size_t>(nicl) * nummat, 0);
    parcl.assign(static_cast<size_t>(mpar) * nicl * nummat, 0.0);
  }

  // Views over the member vectors with their sizes taken from d; the fields element_geometry only
  // reads go through as_const.
  GeometryArrays arrays() {
    GeometryArrays a;
    a.coord = view<2>(std::as_const(coord), d.ndim, d.numnp);
    a.lnods = view<2>(lnods, d.mnnel, d.numel);
    a.ltype = view<1>(std::as_const(ltype), d.numel);
    a.gradn = view<3>(gradn, d.ngradn1, d.ngradn2, d.numel);
    a.volgp = view<2>(volgp, d.mnval, d.numel);
    a.nodwidth = view<1>(std::as_const(nodwidth), d.numnp);
    a.itycl = view<2>(std::as_const(itycl), nicl, d.nummat);
    a.parcl = view<3>(std::as_const(parcl), mpar, nicl, d.nummat);
    a.section = view<1>(std::as_const(section), d.numel);
    return a;
  }
  FView<double, 3> g() { return view<3>(gradn, d.ngradn1, d.ngradn2, d.numel); }
  FView<double, 2> v() { return view<2>(volgp, d.mnval, d.numel); }
  // Volume of element e as the sum of its first npts point weights in volgp, e.g. four points of
  // 0.25 give 1; valid only after geometry().
  double vol(int e, int npts) {
    double s = 0;
    for (int j = 1; j <= npts; ++j) s += v()(j, e);
    return s;
  }
  // One-based lookups: k-th node of element e (0 for a padded slot), and coordinate a of a node,
  // coord being stored node after node.
  int node(int k, int e) { return lnods[static_cast<size_t>(e - 1) * d.mnnel + k - 1]; }
  double x(int a, int node) { return coord[static_cast<size_t>(node - 1) * d.ndim + a - 1]; }

  // Fills gradn and volgp from coord, lnods and ltype; g(), v() and vol() read meaningful values
  // only after this call.
  void geometry(Channels& ch) { element_geometry(d, ch, arrays()); }
};

}  // namespace porvane::test
