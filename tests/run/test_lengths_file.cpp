// The lengths file beside the restart file: its text byte for byte as its layout gives it, read
// back; the length and CRC-32 of a file.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <variant>

#include "../input/problem_fixture.hpp"
#include "run/lengths_file.hpp"

namespace porvane::testing {
namespace {

TEST(LengthsFile, TextAsItsLayoutGivesItAndReadBack) {
  run::LengthsFile f;
  f.header = " **Time step#              3 Time:    0.150000E+01  0.5 1.0";
  f.outputs = {{"fort.50", {15, 0x1234abcdu}}, {"two words.txt", {0, 0u}}, {"case.post.msh", {7, std::nullopt}}};
  f.restart = {{9, 0xcbf43926u}, "small_save.dat"};
  f.step = run::RecordedFile{{4096, 0x3a7d0c11u}, "small_step_save.dat"};
  f.chemistry = run::RecordedFile{{1234567, 0xabcdu}, "small_chem_save.dat"};
  // The lengths in 20 columns, a blank, the CRC-32 in 8 hexadecimal digits (dashes for a file
  // written anew), a blank, the name; the restart files' records: the label in 24 columns, the
  // length in 20, a blank, the CRC-32, a blank, the name.
  const std::string records = f.header + "\n" +
                              "                  15 1234abcd fort.50\n"
                              "                   0 00000000 two words.txt\n"
                              "                   7 -------- case.post.msh\n"
                              "restart file            " "                   9" " cbf43926 small_save.dat\n"
                              "step file               " "                4096" " 3a7d0c11 small_step_save.dat\n"
                              "chemistry restart file  " "             1234567" " 0000abcd small_chem_save.dat\n";
  // The closing record: the number of records before it and the CRC-32 of all their bytes.
  const unsigned long crc =
      crc32(0L, reinterpret_cast<const Bytef*>(records.data()), static_cast<uInt>(records.size()));
  char closing[64];
  std::snprintf(closing, sizeof closing, "end of the lengths file " "                   7" " %08lx\n", crc);
  const std::string text = run::lengths_file_text(f);
  EXPECT_EQ(text, records + closing);

  const auto read = run::read_lengths_text(text);
  ASSERT_TRUE(std::holds_alternative<run::LengthsFile>(read));
  const run::LengthsFile& g = std::get<run::LengthsFile>(read);
  EXPECT_EQ(g.header, f.header);
  EXPECT_EQ(g.outputs, f.outputs);
  EXPECT_EQ(g.restart.sum, f.restart.sum);
  EXPECT_EQ(g.restart.name, f.restart.name);
  ASSERT_TRUE(g.step.has_value());
  EXPECT_EQ(g.step->sum, f.step->sum);
  EXPECT_EQ(g.step->name, f.step->name);
  ASSERT_TRUE(g.chemistry.has_value());
  EXPECT_EQ(g.chemistry->sum, f.chemistry->sum);
  EXPECT_EQ(g.chemistry->name, f.chemistry->name);

  // Without a chemistry restart file, without a step file (written by an earlier version), and
  // without either.
  for (const auto& [step, chemistry] : {std::pair{true, false}, {false, true}, {false, false}}) {
    run::LengthsFile h = f;
    if (!step) h.step.reset();
    if (!chemistry) h.chemistry.reset();
    const auto back = run::read_lengths_text(run::lengths_file_text(h));
    ASSERT_TRUE(std::holds_alternative<run::LengthsFile>(back));
    EXPECT_EQ(std::get<run::LengthsFile>(back).step.has_value(), step);
    EXPECT_EQ(std::get<run::LengthsFile>(back).chemistry.has_value(), chemistry);
  }
}

// The CRC-32 check value of the text "123456789" is cbf43926.
// The sum of the first bytes of a file is that of the text they hold; a file shorter than the
// bytes asked for has none.
TEST(LengthsFile, SumOfAFileIsItsLengthAndCrc32) {
  ProblemDir dir;
  dir.write("digits.txt", "123456789");
  dir.write("empty.txt", "");
  EXPECT_EQ(file_sum(dir.path() + "/digits.txt"), (FileSum{9, 0xcbf43926u}));
  EXPECT_EQ(file_sum(dir.path() + "/empty.txt"), (FileSum{0, 0}));
  EXPECT_FALSE(file_sum(dir.path() + "/missing.txt").has_value());
  FileSum first_four;
  first_four.add("1234");
  EXPECT_EQ(file_sum(dir.path() + "/digits.txt", 4), first_four);
  EXPECT_EQ(file_sum(dir.path() + "/digits.txt", 0), FileSum{});
  EXPECT_FALSE(file_sum(dir.path() + "/digits.txt", 10).has_value());
  // Added in pieces as it is written.
  FileSum pieces = first_four;
  pieces.add("56789");
  EXPECT_EQ(pieces, (FileSum{9, 0xcbf43926u}));
  EXPECT_EQ(crc_text(0xabcdu), "0000abcd");
}

}  // namespace
}  // namespace porvane::testing
