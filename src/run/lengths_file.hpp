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

#include "base/channels.hpp"
#include "base/file_sum.hpp"
#include "base/general_data.hpp"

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

// The lengths file under its temporary name, for write_restart_files: the length of every output
// file of the run as it stands (the restart files aside), and the restart file, step file and
// chemistry restart file written under their temporary names (`step` and `chemistry` empty
// when there are none), as they are on the disk: their renames leave their bytes as they are.
std::string write_lengths_temporary(Channels& ch, const RunData& rd, const std::string& restart,
                                    const std::string& chemistry, const std::string& step);

// The lengths of the output files recorded with the restart file <root>_save.dat, read before
// any output file is opened, with every check of the files beside the restart file that can be
// made then.  Of <root>_outputs_save.dat and the former one kept aside
// (<root>_outputs_save.dat.previous), every one there must be whole (each its own closing
// record); the one taken is the one written with the restart file as it is (its first line,
// length and CRC-32).  With `chemistry` (the run reads a chemistry restart file) and a
// chemistry restart file recorded in it, that file must be there as it was written:
// <root>_chem_save.dat or its .previous.  Every output file it records must hold the bytes it
// records: up to its recorded length, the recorded CRC-32 (a file shorter than that lost
// storage since and is kept by the times of its records; a file written anew is not
// checked).  Each file is read once.  Any of these that fails stops the run (standard error
// alone; exit status exit_io_error for a damaged lengths file, exit_stopped for files that do
// not belong together), with every file as it was: nothing is renamed here
// (put_lengths_file_in_place does it).  None when no lengths file is there (a restart file
// written without one).
struct RecordedLengths {
  std::string file;           // the lengths file's name in place, <root>_outputs_save.dat
  std::string found;          // the one taken: that name, or its .previous
  Channels::Lengths lengths;  // output file name as opened -> bytes and CRC-32
  std::string chem_file;      // the chemistry restart file recorded, as found; empty: none
  std::string step_file;      // the step file recorded, as found; empty: none
};
std::optional<RecordedLengths> read_output_lengths(Channels& ch, const std::string& root,
                                                   bool chemistry = true);
// The lengths file taken put in its place when it is the former one, so that the restart files
// this run writes set it aside again rather than the newer one.
void put_lengths_file_in_place(Channels& ch, const RecordedLengths& r);

}  // namespace porvane::run
