// The root name, the problem files and the banner.
#include <gtest/gtest.h>

#include "input/general_data_input.hpp"
#include "problem_fixture.hpp"

namespace porvane::testing {
namespace {

// The root name loses its quotes, keeps its leading blanks, is cut to 40 characters (45 'a' then 5
// 'b' gives 40 'a') and loses its trailing blanks.
TEST(RootName, QuotesDroppedAndFortyCharacters) {
  EXPECT_EQ(input::root_name_from_record("\"case 1\""), "case 1");
  EXPECT_EQ(input::root_name_from_record("  lead"), "  lead");
  EXPECT_EQ(input::root_name_from_record(std::string(45, 'a') + "bbbbb"), std::string(40, 'a'));
  EXPECT_EQ(input::root_name_from_record("root   "), "root");
}

// Holds a problem directory and the run data that open_files fills; status stays -1 until open
// runs open_files through run_program and stores its exit status.
struct FilesRun {
  ProblemDir dir;
  RunData rd;
  int status = -1;
  void open() {
    Channels ch(dir.path());
    status = run_program(ch, [&] { input::open_files(ch, rd); });
  }
};

// root.inp is taken over root.dat when both exist, and the quoted name keeps its inner blank in
// every derived file name; with no atmospheric, boundary, save or chemistry file, their channels
// and flags stay 0.
TEST(ProblemFiles, RootInpWinsAndQuotedNamesKeepTheirBlank) {
  FilesRun r;
  r.dir.write("root.inp", "\"case 1\"\n");
  r.dir.write("root.dat", "other\n");
  r.dir.write("case 1_gen.dat", "Title of the problem\n");
  r.dir.write("case 1_gri.inp", "\n");
  r.open();
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.rd.files.rootname, "case 1");
  EXPECT_EQ(r.rd.files.gen_file, "case 1_gen.dat");
  EXPECT_EQ(r.rd.files.grid_file, "case 1_gri.inp");
  EXPECT_EQ(r.rd.units.atm_unit, 0);
  EXPECT_EQ(r.rd.units.bcf_unit, 0);
  EXPECT_EQ(r.rd.files.irestart, 0);
  EXPECT_EQ(r.rd.files.ichemfile, 0);
  EXPECT_TRUE(r.dir.exists("case 1msh.dat"));
  EXPECT_TRUE(r.dir.exists("case 1.flavia.res"));
  const std::string star(78, '*');
  // The 20-character title is padded by 20 blanks to a 40-character field; the 10 characters after
  // "DATE:" are skipped when the rest is compared.
  const std::string banner_head = "\n\n " + star + "\n * PROBLEM: Title of the problem" +
                                  std::string(20, ' ') + "      DATE:";
  const std::string out = r.dir.read("case 1_gen.out");
  EXPECT_EQ(out.substr(0, banner_head.size()), banner_head);
  EXPECT_EQ(out.substr(banner_head.size() + 10),
            "\n * FILES ROOT: case 1" + std::string(34, ' ') + "\n " + star + "\n\n\n");
  // The run listing opens with the same banner as the general-data listing.
  EXPECT_EQ(r.dir.read("case 1_out.out"), out);
}

// Each optional file found opens its own channel (atmospheric 103, boundary 104); a save file sets
// irestart to 1, and a _chem.dat beside the XML system gives ichemfile 901.
TEST(ProblemFiles, OptionalFilesAndTheirChannels) {
  FilesRun r;
  r.dir.write("root.dat", "p\n");
  r.dir.write("p_gen.inp", "T\n");
  r.dir.write("p_gri.dat", "\n");
  r.dir.write("p_atm.inp", "1 14\n");
  r.dir.write("p_bcf.dat", "1\n1 1\n");
  r.dir.write("p_save.dat", "\n");
  r.dir.write("p_chem.dat", "1 2\n");
  r.dir.write("p_ChemSys.xml", "\n");
  r.open();
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.rd.files.gen_file, "p_gen.inp");
  EXPECT_EQ(r.rd.files.atm_file, "p_atm.inp");
  EXPECT_EQ(r.rd.units.atm_unit, 103);
  EXPECT_EQ(r.rd.units.bcf_unit, 104);
  EXPECT_EQ(r.rd.files.irestart, 1);
  EXPECT_EQ(r.rd.files.ichemfile, 901);
  // The one-letter title comes back padded with blanks to 40 characters.
  EXPECT_EQ(r.rd.files.title, "T" + std::string(39, ' '));
}

// The XML chemical system without _chem.dat gives ichemfile 902 instead of 901.
TEST(ProblemFiles, ChemicalSystemFileAlone) {
  FilesRun r;
  r.dir.write("root.dat", "p\n");
  r.dir.write("p_gen.dat", "T\n");
  r.dir.write("p_gri.dat", "\n");
  r.dir.write("p_ChemSys.xml", "\n");
  r.open();
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.rd.files.ichemfile, 902);
}

// Without a general data file the run ends with exit_io_error before its listing is created.
TEST(ProblemFiles, MissingGeneralDataFile) {
  FilesRun r;
  r.dir.write("root.dat", "p\n");
  r.dir.write("p_gri.dat", "\n");
  r.open();
  EXPECT_EQ(r.status, exit_io_error);
  EXPECT_FALSE(r.dir.exists("p_gen.out"));
}

// Post-processing channels come in pairs per variable, mesh then results: variable k uses 1151 +
// 2k and 1152 + 2k, so k = 63 gives 1277 and 1278.
TEST(ChannelNumbers, PerVariablePostProcessingFiles) {
  ChannelNumbers u;
  EXPECT_EQ(u.postres_units[0], 1152);
  EXPECT_EQ(u.postmsh_units[0], 1151);
  EXPECT_EQ(u.postres_units[63], 1278);
  EXPECT_EQ(u.postmsh_units[63], 1277);
}

}  // namespace
}  // namespace porvane::testing
