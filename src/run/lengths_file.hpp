// The lengths file beside a restart file, its one writer and its one reader.
//
// It holds, one record a line: the restart file's first line; the length in bytes of every
// output file of the run when the restart file was written (I20, a blank, the file name); the
// length, CRC-32 and name of the restart file and, where there is one, of the chemistry restart
// file written with it; and a closing record with the number of records before it and the
// CRC-32 of all their bytes, which shows that the file is whole:
//
//    **Time step#             26 Time:    0.500000E+00  0.2E-001    1.0000000000000000
//                    806 fort.301
//                  87888 kill_out.out
//   restart file                           5120 1c291ca3 kill_save.dat
//   chemistry restart file                 2048 8f6e1b20 kill_chem_save.dat
//   end of the lengths file                   5 0e3a4b7d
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

namespace porvane::run {

// A file's length in bytes and the CRC-32 of all its bytes (zlib's crc32).
struct FileSum {
  std::uintmax_t bytes = 0;
  std::uint32_t crc = 0;
  bool operator==(const FileSum&) const = default;
};
// None when the file cannot be read.
std::optional<FileSum> file_sum(const std::string& path);
// A CRC-32 as the lengths file writes it: 8 lower-case hexadecimal digits.
std::string crc_text(std::uint32_t crc);

// A restart file as the lengths file records it.
struct RecordedFile {
  FileSum sum;
  std::string name;  // the name it was written under
};

struct LengthsFile {
  std::string header;  // the restart file's first line, without its line end
  std::vector<std::pair<std::string, std::uintmax_t>> outputs;  // name as opened, bytes
  RecordedFile restart;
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
