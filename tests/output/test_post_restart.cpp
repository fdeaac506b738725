// Positioning of the post results files when a run continues from a restart file: the
// continued run's files equal those of an uninterrupted run.
#include <gtest/gtest.h>

#include <fstream>

#include "base/channels.hpp"
#include "output/post_files.hpp"
#include "output/post_results.hpp"
#include "output_fixture.hpp"

namespace porvane {
namespace {

using testing::Model;
using testing::TempDir;

// Two triangles of two materials with liquid pressure; results at output times t (days).
Model flow_model(int iwrsep) {
  Model m(2, 4, 2, 3, 1);
  m.coord = {0, 0, 1, 0, 0, 1, 1, 1};
  m.lnods = {1, 2, 3, 2, 4, 3};
  m.ltype = {1, 1};
  m.imatel = {1, 2};
  m.set_unknowns(1, 1);
  m.rd.opts.ioptpl = 1;
  m.rd.seq.iordpl = 1;
  m.rd.info.iwrres = 5;
  m.rd.info.iwrsep = iwrsep;
  m.rd.info.iowit = 1;
  m.rd.ts.timef = 100 * 86400.0;
  for (int i : {2, 13, 15}) m.iwrvar[i - 1] = 1;
  return m;
}

void write_times(Channels& ch, Model& m, OutputState& st, const std::vector<double>& days) {
  PostScratch scratch(m.rd);
  const PostSelection sel = m.selection();
  for (double d : days) {
    m.rd.ts.nstep += 1;
    m.rd.ts.time = d * 86400.0;
    m.rd.ts.dtime = 0.5 * 86400.0;
    for (int n = 1; n <= 4; ++n) m.unknown(n, 1) = -0.1 * n * d;  // values change with time
    m.depve_v()(m.rd.seq.iordsl + 4, 1) = 0.5 + 0.01 * d;
    m.depve_v()(m.rd.seq.iordsl + 4, 2) = 0.6 + 0.01 * d;
    m.flux_v()(1, 2, 1) = 1e-4 * d;
    ASSERT_TRUE(post_results(ch, m.rd, sel, st, m.arrays(), scratch));
  }
}

// Files of an uninterrupted run writing at the given days.
std::vector<std::string> uninterrupted(const TempDir& dir, int iwrsep,
                                       const std::vector<std::string>& files) {
  Model m = flow_model(iwrsep);
  {
    Channels ch(dir.path());
    post_open_files(ch, m.rd, m.selection(), m.mesh(), 0.0);
    OutputState st;
    write_times(ch, m, st, {1, 2, 3});
  }
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(dir.read(f));
  return out;
}

TEST(PostRestart, ContinuedRunEqualsUninterruptedRun) {
  for (const int iwrsep : {0, 1}) {
    const std::vector<std::string> files =
        iwrsep == 0 ? std::vector<std::string>{"case.post.res", "case.post.msh"}
                    : std::vector<std::string>{"case_Liquid_Pressure.post.res",
                                               "case_Liq_Sat_Deg.post.res",
                                               "case_q_liquid_advective.post.res",
                                               "case_Liq_Sat_Deg.post.msh"};
    TempDir dir;
    const std::vector<std::string> reference = uninterrupted(dir, iwrsep, files);
    struct Restart {
      double at;
      std::vector<double> then;
    };
    for (const Restart& r : {Restart{2.0, {3}}, Restart{1.5, {2, 3}}, Restart{0.5, {1, 2, 3}}}) {
      // The interrupted run wrote all three times before it stopped.
      uninterrupted(dir, iwrsep, files);
      Model m = flow_model(iwrsep);
      m.rd.files.irestart = 1;
      Channels ch(dir.path());
      post_open_files(ch, m.rd, m.selection(), m.mesh(), r.at);
      m.rd.files.irestart = 0;
      m.rd.ts.nstep = 10;  // a later step: output by the writing frequency
      OutputState st;      // tlastwr starts again from 0
      write_times(ch, m, st, r.then);
      ch.close_all();
      for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(dir.read(files[i]), reference[i])
            << files[i] << ", iwrsep " << iwrsep << ", restart at " << r.at;
    }
  }
}

TEST(PostRestart, CountsOfShortAndMissingFiles) {
  TempDir dir;
  Model m = flow_model(0);
  Channels ch(dir.path());
  const PostSelection sel = m.selection();
  EXPECT_FALSE(post_restart(ch, m.rd, sel, 1.0, 0).has_value());
  // Header only (with an empty line, which does not count).
  std::ofstream(dir.path() + "/case.post.res") << "GiD Post Results File 1.0\n\nGaussPoints x\n";
  EXPECT_EQ(post_restart(ch, m.rd, sel, 1.0, 0), 2);
  // Every group at or before the restart time: the whole file stays.
  std::ofstream(dir.path() + "/case.post.res")
      << "GiD Post Results File 1.0\n"
         "Result Liquid_Pressure Isochrones    0.100000E+01 Scalar          onNodes\n"
         "Values\n    1    0.1E+00\nEnd Values\n";
  EXPECT_EQ(post_restart(ch, m.rd, sel, 5.0, 0), 5);
  // A restart time that prints differently from a group's time does not match it.
  EXPECT_EQ(post_restart(ch, m.rd, sel, 0.9999999, 0), 5);
  EXPECT_EQ(post_restart(ch, m.rd, sel, 0.9999, 0), 1);
  // A last record cut short (the run that wrote it was ended after its restart file) does not
  // count, even where it does not read as a later group.
  std::ofstream(dir.path() + "/case.post.res")
      << "GiD Post Results File 1.0\n"
         "Result Liquid_Pressure Isochrones    0.100000E+01 Scalar          onNodes\n"
         "Values\n    1    0.1E+00\nEnd Values\nResult Liquid_Pres";
  EXPECT_EQ(post_restart(ch, m.rd, sel, 5.0, 0), 5);
}

TEST(PostRestart, ExistingMeshFileIsLeftAlone) {
  TempDir dir;
  Model m = flow_model(0);
  {
    Channels ch(dir.path());
    post_open_files(ch, m.rd, m.selection(), m.mesh(), 0.0);
  }
  std::ofstream(dir.path() + "/case.post.msh") << "kept\n";
  m.rd.files.irestart = 1;
  {
    Channels ch(dir.path());
    post_open_files(ch, m.rd, m.selection(), m.mesh(), 1.0);
  }
  EXPECT_EQ(dir.read("case.post.msh"), "kept\n");
}

}  // namespace
}  // namespace porvane
