/*
 * Tests of reading the text-format chemistry definition. Each test writes a definition text into a
 * fresh LegacyFiles folder and reads it with read_def. It then checks the parsed chem_def fields,
 * the echo left in case_chem.out, or the message of the RunStop the reader ends with. Refused and
 * unreadable cases are built from the valid carbonate text by replacing one substring, so each
 * differs from a good definition in a single record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chemistry/legacy/definition_file.hpp"
#include "legacy_fixture.hpp"

using namespace porvane;
using namespace porvane::chem::legacy;
using namespace porvane::chem::legacy::test;

namespace {

// Only the first occurrence is replaced. A missing pattern fails the current test but the text
// comes back unchanged, so the caller goes on with the unedited definition.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Splits on '\n' without keeping the separators. A final newline adds no empty element ("a\n"
// gives {"a"}), so an empty last element means the text ends with an empty line ("a\n\n" gives
// {"a", ""}).
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    out.push_back(text.substr(start, nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

// Whole-line comparison: leading and trailing spaces of the echo must match exactly.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// Species are numbered globally from 1 across phases. Each equilibrium line gives the stoi row
// followed by irtype: "1 0 1 0 -1 2" is reaction 2 with stoi(2,5) = -1 and irtype 2. The
// comp_phases rows are the lines after the constants, so row 1 "1 0 0 -1 1" gives comp_phases(1,4)
// = -1.
TEST(LegacyDefinitionFile, CarbonateWaterIsReadWithItsGlobalNumbering) {
  LegacyFiles f;
  const chem_def def = f.read_def(carbonate_def);
  EXPECT_EQ(def.nphases, 1);
  EXPECT_EQ(def.ns_total, 5);
  EXPECT_EQ(def.nrequi, 2);
  EXPECT_EQ(def.nrkin, 0);
  EXPECT_EQ(def.nc, 3);
  EXPECT_EQ(def.nsecond, 2);
  ASSERT_EQ(def.phases.size(), 1u);
  const phase_record& w = def.phases[0];
  EXPECT_EQ(w.name_phase, "water");
  EXPECT_EQ(w.name_phase_2, 1);
  EXPECT_EQ(w.ind_conc, 1);
  // The quotes around the name in the file are not part of the name.
  EXPECT_EQ(w.species[0].name_species, "H+");  // quoted in the file
  EXPECT_EQ(w.species[2].charge_number, -2.0);
  EXPECT_EQ(w.species[3].aion_size_parameter, 3.5);
  EXPECT_EQ(def.stoi(2, 5), -1.0);
  EXPECT_EQ(def.stoi(1, 4), 1.0);
  EXPECT_EQ(def.irtype(2), 2);
  EXPECT_EQ(def.ak(1), 1e-14);
  EXPECT_EQ(def.comp_phases(1, 4), -1.0);
  EXPECT_EQ(def.comp_phases(3, 5), 1.0);
  EXPECT_EQ(def.isphase(5), 1);
  EXPECT_EQ(def.ind_prim(3), 3);
  EXPECT_EQ(def.ind_second(2), 5);
  EXPECT_EQ(def.akinetics.rows(), 0);
}

// Two phases of different sizes, no equilibrium reaction, a kinetic one; repeats, a slash, a
// reaction spread over lines and comments after the values; irtype 1 of a kinetic reaction
// is followed by one extra line, any other value by none.
const std::string two_phase_def = R"(2,3
--
liquid 1 2
Ca+2 0 0 2    calcium
SO4-2 0 0 -2
--
gypsum 3 1
'CaSO4 s' 0 0 0
--
0
--
2
--
1
-1
1 1
0.5 1 1 1 -2.5 7.4e-5 4*0
this line follows a kinetic reaction of type 1
1 2*0 7
2*0.1 1 1 -1 / the other five values stay 0
1 0 0
0 1 0
0 0 1
isphase
1
1
3
ind_prim
1
2
3
)";

// The second phase starts after the two liquid species, so its ind_conc is 3. nsecond is 1 even
// though nrequi is 0. The type-1 reaction's stoi values span two lines ("1", "-1", then "1 1" with
// irtype), and "4*0" fills akinetics columns 7 to 10.
TEST(LegacyDefinitionFile, FreeFormatCardsOfPhasesWithoutEquilibrium) {
  LegacyFiles f;
  const chem_def def = f.read_def(two_phase_def);
  EXPECT_EQ(def.ns_total, 3);
  EXPECT_EQ(def.nc, 3);
  EXPECT_EQ(def.nsecond, 1);
  EXPECT_EQ(def.phases[1].ind_conc, 3);
  EXPECT_EQ(def.phases[1].species[0].name_species, "CaSO4 s");
  EXPECT_EQ(def.ak.size(), 0);
  EXPECT_EQ(def.stoi(1, 1), 1.0);
  EXPECT_EQ(def.stoi(1, 2), -1.0);
  EXPECT_EQ(def.stoi(1, 3), 1.0);
  EXPECT_EQ(def.irtype(1), 1);
  EXPECT_EQ(def.akinetics(1, 5), -2.5);
  EXPECT_EQ(def.akinetics(1, 10), 0.0);
  EXPECT_EQ(def.stoi(2, 1), 1.0);
  EXPECT_EQ(def.stoi(2, 3), 0.0);
  EXPECT_EQ(def.irtype(2), 7);
  // "2*0.1" expands to the first two akinetics values.
  EXPECT_EQ(def.akinetics(2, 1), 0.1);
  EXPECT_EQ(def.akinetics(2, 2), 0.1);
  EXPECT_EQ(def.akinetics(2, 5), -1.0);
  EXPECT_EQ(def.akinetics(2, 6), 0.0);  // after the slash
  EXPECT_EQ(def.isphase(3), 3);

  // The echo: each phase with exactly its own species, no equilibrium block, and no list
  // of secondary species (only its empty line ends the file).
  const std::vector<std::string> echo = lines_of(f.read("case_chem.out"));
  // One species header is echoed per species: two of the liquid and one of gypsum.
  int species_headers = 0;
  for (const std::string& l : echo)
    if (l == "  name_species, aion_size_parameter, bion_size_parameter, charge_number")
      ++species_headers;
  EXPECT_EQ(species_headers, 3);
  EXPECT_FALSE(has_line(echo, "  Equilibrium coef vector          (ak) = "));
  EXPECT_TRUE(has_line(echo, "  Coef kinet react          (akinetics) = "));
  // The akinetics row is echoed ten values to a line with three decimals, so 7.4e-5 shows as
  // 0.000.
  EXPECT_TRUE(has_line(echo, "     0.500     1.000     1.000     1.000    -2.500     0.000"
                             "     0.000     0.000     0.000     0.000"));
  // The echo ends with the ind_prim list (fields of 12) followed by the empty line of the empty
  // secondary list.
  EXPECT_EQ(echo.back(), "");
  EXPECT_EQ(echo[echo.size() - 2], "            1           2           3");
}

TEST(LegacyDefinitionFile, EchoOfTheCarbonateWater) {
  LegacyFiles f;
  f.read_def(carbonate_def);
  const std::vector<std::string> echo = lines_of(f.read("case_chem.out"));
  // Labels as the file gives them, integers in the list-directed field of 12.
  const std::vector<std::string> expected = {
      "  Number of phases (nphases) =            1",
      "  name_phase                                = water               ",
      "  name_phase_2                              =            1",
      "  Number of species in the phase (ns_phase) =            5",
      "  Index in concentration vector (ind_conc)  =            1",
      "  Total number of species (ns_total) =            5",
      "  Number of reactions (nrequi) =            2",
      "  Number of reactions (nrkin) =             0",
      "  Chemical coef reactions (matrix stoi) = ",
      "  Index to describe react type (irtype) = ",
      "     1.000     0.000     1.000     0.000    -1.000",
      "  Number of components:         nc =            3",
      "  Number of secondary: ns_total-nc =            2",
      "  Components of phases (comp_phases, matrix U) = ",
      "     1.000     0.000     0.000    -1.000     1.000",
      "  Index to know the phase of each species (isphase)   =",
      "            1           1           1           1           1",
      "  Index to locate second species (ind_second)  = ",
      "            4           5",
  };
  // Each expected line may appear anywhere in the echo; only presence is checked, not order. The
  // row "1.000 0.000 1.000 0.000 -1.000" is stoi row 2.
  for (const std::string& l : expected) EXPECT_TRUE(has_line(echo, l)) << "missing: [" << l << "]";
  // With nrkin 0 no akinetics block is echoed.
  EXPECT_FALSE(has_line(echo, "  Coef kinet react          (akinetics) = "));
}

TEST(LegacyDefinitionFile, RowsOfManySpeciesContinueTenToALine) {
  // A single phase of 23 species and nc 23, with no reactions of either kind.
  std::string text = "1 23\n--\nwater 2 23\n";
  for (int i = 1; i <= 23; ++i) text.append("S").append(std::to_string(i)).append(" 0 0 0\n");
  text += "--\n0\n--\n0\n--\n";
  // Row j of comp_phases is j-1 zeros, then 2.5, then 23-j zeros: a diagonal of 2.5.
  for (int j = 1; j <= 23; ++j)
    text += std::to_string(j - 1) + "*0 2.5 " + std::to_string(23 - j) + "*0\n";
  text += "--\n";
  for (int i = 1; i <= 23; ++i) text += "1\n";
  text += "--\n";
  for (int i = 1; i <= 23; ++i) text += std::to_string(i) + "\n";
  // A repeat count of 0 is not a value: the rows are written out for the edges instead.
  text = replaced(text, "0*0 2.5 22*0\n", "2.5 22*0\n");
  text = replaced(text, "22*0 2.5 0*0\n", "22*0 2.5\n");
  LegacyFiles f;
  const chem_def def = f.read_def(text);
  EXPECT_EQ(def.comp_phases(23, 23), 2.5);
  const std::vector<std::string> echo = lines_of(f.read("case_chem.out"));
  const std::string zeros10 = "     0.000     0.000     0.000     0.000     0.000     0.000"
                              "     0.000     0.000     0.000     0.000";
  // The row index is taken from the last occurrence of the comp_phases header.
  std::size_t row = 0;
  for (std::size_t i = 0; i < echo.size(); ++i)
    if (echo[i] == "  Components of phases (comp_phases, matrix U) = ") row = i + 1;
  ASSERT_GT(row, 0u);
  // Row 1: 2.5 then 22 zeros over three lines of 10, 10 and 3 values.
  EXPECT_EQ(echo[row], "     2.500" + zeros10.substr(10));
  EXPECT_EQ(echo[row + 1], zeros10);
  EXPECT_EQ(echo[row + 2], "     0.000     0.000     0.000");
}

struct Refusal {
  const char* what;
  std::string text;
  // Matched as a substring of the stop's message lines.
  const char* message;  // a part of the message
};

// kinetic_tail is the last equilibrium constant of carbonate_def. one_kinetic appends one kinetic
// reaction after it whose akinetics column 5 is 0.0, for use with nrkin raised to 1.
const std::string kinetic_tail = "4.677351412871981e-11\n";
const std::string one_kinetic =
    kinetic_tail + "0 1 -1 0 0 2\n1e-6 1 1 1 0.0 3.7e-5 0 0 0 0\n";

// The cases cover counts out of range (nphases 1..100, ns_phase 0..1000, nrequi 0..ns_total-1,
// nrkin 0..1000), indices out of range or out of order, non-positive constants, and a rate law
// lacking species. The first two cases share one text and check two parts of the same message.
TEST(LegacyDefinitionFile, RefusedDefinitions) {
  const std::string& c = carbonate_def;
  const std::vector<Refusal> table = {
      {"nc_read", replaced(c, "1 3 ", "1 4 "),
       "nc_read not equal nc calculated (nc = ns_total - nrequi), stop"},
      {"nc_read with both counts and their records", replaced(c, "1 3 ", "1 4 "),
       "nc_read = 4 (the second value of record 1), but the phases hold ns_total = 5 species "
       "and record 10 gives nrequi = 2 equilibrium reactions: nc = 3;"},
      {"activity model 4", replaced(c, "water 1 5", "water 4 5"),
       "the activity model (name_phase_2) 4 of phase water is not 1, 2 or 3"},
      {"activity model 0", replaced(c, "water 1 5", "water 0 5"),
       "the activity model (name_phase_2) 0 of phase water is not 1, 2 or 3"},
      {"second aqueous phase",
       replaced(replaced(c, "1 3 ", "2 3 "), "end of the aqueous phase\n",
                "end of the aqueous phase\nbrine 1 1\n"),
       "phase brine is a second phase with the aqueous model 1"},
      {"no phase", replaced(c, "1 3 ", "0 3 "), "the number of phases (nphases) 0 is outside 1..100"},
      {"absurd count of phases", replaced(c, "1 3 ", "2000000000 3 "),
       "the number of phases (nphases) 2000000000 is outside 1..100"},
      {"negative species count", replaced(c, "water 1 5", "water 1 -1"),
       "the number of species (ns_phase) of phase water -1 is outside 0..1000"},
      {"absurd species count", replaced(c, "water 1 5", "water 1 1000000000"),
       "the number of species (ns_phase) of phase water 1000000000 is outside 0..1000"},
      {"no species", replaced(c, "water 1 5", "water 1 0"), "the phases hold no species"},
      {"no component left", replaced(c, "2         nrequi", "5 nrequi"),
       "the number of equilibrium reactions (nrequi) 5 is outside 0..4"},
      {"negative kinetic count", replaced(c, "0         nrkin", "-1 nrkin"),
       "the number of kinetic reactions (nrkin) -1 is outside 0..1000"},
      {"absurd kinetic count", replaced(c, "0         nrkin", "2000000000 nrkin"),
       "the number of kinetic reactions (nrkin) 2000000000 is outside 0..1000"},
      {"isphase 4", replaced(c, "isphase\n1\n", "isphase\n4\n"), "isphase(1) = 4 is outside 1..3"},
      {"isphase 0", replaced(c, "1\n1\nind_prim", "1\n0\nind_prim"),
       "isphase(5) = 0 is outside 1..3"},
      {"ind_prim outside", replaced(c, "ind_prim\n1\n", "ind_prim\n6\n"),
       "ind_prim(1) = 6 is outside 1..5"},
      {"ind_prim order", replaced(c, "ind_prim\n1\n2\n", "ind_prim\n2\n1\n"),
       "ind_prim(1) = 2: the primary species must be species 1..3 in order"},
      {"ind_second outside", replaced(c, "ind_second\n4\n", "ind_second\n0\n"),
       "ind_second(1) = 0 is outside 1..5"},
      {"ind_second order", replaced(c, "ind_second\n4\n5\n", "ind_second\n5\n4\n"),
       "ind_second(1) = 5: the secondary species must be species 4..5 in order"},
      {"ak zero", replaced(c, "1.0e-14", "0.0"),
       "the equilibrium constant (ak) of reaction 1 is not positive"},
      {"ak negative", replaced(c, "4.677351412871981e-11", "-1e-10"),
       "the equilibrium constant (ak) of reaction 2 is not positive"},
      {"K_eq zero", replaced(replaced(c, "0         nrkin", "1 nrkin"), kinetic_tail, one_kinetic),
       "the equilibrium concentration (akinetics column 5) of kinetic reaction 1 is 0"},
      {"rate law of the gypsum pair",
       "2 3\n--\nw 1 1\nCa+2 0 0 2\n--\nm 3 2\nX 0 0 0\nCaSO4(s)_ART 0 0 0\n--\n0\n--\n1\n--\n"
       "1 0 -1 2\n1e-6 1 1 1 1e-3 7e-5 4*0\n1 0 0\n0 1 0\n0 0 1\n--\n1\n3\n3\n--\n1\n2\n3\n",
       "the rate law of CaSO4(s)_ART needs at least 2 kinetic reactions and 4 species"},
  };
  // A fresh LegacyFiles per case, so the echo read below holds only this case's output.
  for (const Refusal& r : table) {
    LegacyFiles f;
    const std::string message = f.refusal_of(r.text);
    EXPECT_NE(message.find(r.message), std::string::npos) << r.what << ": " << message;
    // The message is in the echo as well, after what was read before it.
    EXPECT_NE(f.read("case_chem.out").find(r.message), std::string::npos) << r.what;
  }
}

TEST(LegacyDefinitionFile, RefusalNamesTheFileAndRecord) {
  LegacyFiles f;
  const std::string message = f.refusal_of(replaced(carbonate_def, "water 1 5", "water 4 5"));
  EXPECT_NE(message.find("Error in "), std::string::npos) << message;
  // Records are counted from 1 over the lines of the file: "water 4 5" is the third line.
  EXPECT_NE(message.find("case_chem.dat, record 3:"), std::string::npos) << message;
}

// A value that cannot be parsed, or a file that ends before all records are read, raises
// fio::ReadError rather than the RunStop of a refused definition.
TEST(LegacyDefinitionFile, UnreadableCardsEndWithTheReadingError) {
  const std::vector<std::pair<const char*, std::string>> table = {
      {"text for a number", replaced(carbonate_def, "Ca+2     6.0", "Ca+2     six")},
      {"file cut in the index lists", carbonate_def.substr(0, carbonate_def.find("ind_second"))},
  };
  for (const auto& [what, text] : table) {
    LegacyFiles f;
    EXPECT_THROW(f.read_def(text), fio::ReadError) << what;
  }
}

}  // namespace
