// The lengths file beside a restart file, its one writer and its one reader.
//
// It holds, one record a line: the restart file's first line; the length in bytes of every
// output file of the run when the restart file was written and the CRC-32 of its bytes up to
// that length (I20, a blank, the CRC-32, a blank, the file name; dashes in place of the CRC-32
// for a file that a continued run writes anew); the length, CRC-32 and name of the restart
// file and, where there are, of the step file and the chemistry restart file written with it;
// and a closing
// record with the number of records before it and the CRC-32 of all their bytes, which shows
// that the file is whole:
//
//    **Time step#             26 Time:    0.500000E+00  0.2E-001    1.0000000000000000
//                    806 5d1e0c2a fort.301
//                  87888 0b6e4f1d kill_out.out
//                   2210 -------- kill.post.msh
//   restart file                           5120 1c291ca3 kill_save.dat
//   step file                              4096 3a7d0c11 kill_step_save.dat
//   chemistry restart file                 2048 8f6e1b20 kill_chem_save.dat
//   end of the lengths file                   6 0e3a4b7d
//
// (the labels in 24 columns, the numbers in 20, a blank, the CRC-32 as 8 lower-case hexadecimal
// digits, a blank, the name).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/file_sum.hpp"

namespace porvane::run {

// A restart file as the lengths file records it.
struct RecordedFile {
  FileSum sum;
  std::string name;  // the name it was written under
};

struct LengthsFile {
  std::string header;  // the restart file's first line, without its line end
  std::vector<std::pair<std::string, RecordedLength>> outputs;  // name as opened, length
  RecordedFile restart;
  std::optional<RecordedFile> step;
  std::optional<RecordedFile> chemistry;
};

std::string lengths_file_text(const LengthsFile& f);

// Why a text is not a whole lengths file: the record (counted from 1) and what is wrong there.
struct LengthsDamage {
  int record = 0;
  std::string why;
};
std::variant<LengthsFile, LengthsDamage> read_lengths_text(std::string_view text);

}  // namespace porvane::run
