// The GiD post-processing files of a run that continues from a restart file: the results file
// of the run before is kept up to the restart time (cut to its recorded length, or without one
// after the last block of a time not later than the restart time), the mesh file is written
// anew whatever the run before left of it; the continued run's files equal those of an
// uninterrupted run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "../output/output_fixture.hpp"
#include "base/channels.hpp"
#include "output/post_files.hpp"
#include "output/post_results.hpp"
#include "run/output_carry.hpp"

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

// The run before: it writes the three output times; the lengths of its files once it has
// written those up to the restart time (days), as the lengths file of a restart file of that
// time records them (the files written anew without a CRC-32).
Channels::Lengths run_before(const TempDir& dir, int iwrsep, double restart) {
  Model m = flow_model(iwrsep);
  Channels ch(dir.path());
  post_open_files(ch, m.rd, m.selection(), m.mesh());
  OutputState st;
  Channels::Lengths lengths;
  for (double day : {1.0, 2.0, 3.0}) {
    if (day > restart && lengths.empty())
      for (const Channels::OutputFile& f : ch.output_files()) {
        RecordedLength l = f.length;
        if (run::carry_of(f.owner) == Carry::anew) l.crc.reset();
        lengths[f.name] = l;
      }
    write_times(ch, m, st, {day});
  }
  return lengths;
}

std::vector<std::string> contents(const TempDir& dir, const std::vector<std::string>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(dir.exists(f) ? dir.read(f) : "(not there)");
  return out;
}

TEST(PostRestart, ContinuedRunEqualsUninterruptedRun) {
  // What became of the mesh files after the run before ended.
  struct Damage {
    const char* name;
    void (*apply)(const std::string& path);
  };
  const Damage damages[] = {
      {"the files as the run left them", [](const std::string&) {}},
      {"a mesh file gone", [](const std::string& path) { std::filesystem::remove(path); }},
      {"a mesh file cut inside a record",
       [](const std::string& path) {
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2 + 3);
       }},
  };
  for (const int iwrsep : {0, 1}) {
    const std::vector<std::string> files =
        iwrsep == 0 ? std::vector<std::string>{"case.post.res", "case.post.msh"}
                    : std::vector<std::string>{"case_Liquid_Pressure.post.res",
                                               "case_Liq_Sat_Deg.post.res",
                                               "case_q_liquid_advective.post.res",
                                               "case_Liq_Sat_Deg.post.msh"};
    const std::string& damaged_mesh = files.back();
    TempDir dir;
    run_before(dir, iwrsep, 10.0);
    const std::vector<std::string> reference = contents(dir, files);
    struct Restart {
      double at;  // days
      std::vector<double> then;
    };
    for (const Restart& r : {Restart{2.0, {3}}, Restart{1.5, {2, 3}}, Restart{0.5, {1, 2, 3}}})
      for (const bool by_lengths : {true, false})
        for (const Damage& d : damages) {
          SCOPED_TRACE(std::string(d.name) + (by_lengths ? ", lengths recorded" : ", no lengths") +
                       ", iwrsep " + std::to_string(iwrsep) + ", restart at " +
                       std::to_string(r.at));
          // The run before wrote all three times before it was ended.
          const Channels::Lengths lengths = run_before(dir, iwrsep, r.at);
          d.apply(dir.path() + "/" + damaged_mesh);
          Model m = flow_model(iwrsep);
          Channels ch(dir.path());
          ch.carry_on(run::carry_of, by_lengths ? std::optional(lengths) : std::nullopt);
          post_open_files(ch, m.rd, m.selection(), m.mesh());
          ch.resume([&](std::string_view owner, const std::string& path) {
            return run::kept_length(path, run::time_stamps_of(owner), r.at * 86400.0,
                                    {{0.0, 10.0 * 86400.0, 86400.0}})
                .bytes;
          });
          m.rd.ts.nstep = 10;  // a later step: output by the writing frequency
          OutputState st;      // tlastwr starts again from 0
          write_times(ch, m, st, r.then);
          ch.close_all();
          EXPECT_EQ(contents(dir, files), reference);
        }
  }
}

}  // namespace
}  // namespace porvane
