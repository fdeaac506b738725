// The numbered channels of the run: a registry from channel numbers to open files.
//
// Input files are opened "old" and read record by record; output files are written through
// the formatted-I/O layer.  Channel 6 is standard output and channel 0 standard error.  A
// write to a channel on which no file was opened creates fort.<n> in the working directory
// (rewritten by its first record), as history tables and other unnamed tables expect.
//
// Every output names its owner when it opens or first writes a channel.  Two different
// owners on one channel, or one file opened on two channels, is a fault of the program: it
// throws std::logic_error in debug and sanitizer builds, so that it is caught by the tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/file_sum.hpp"
#include "base/fortran_format.hpp"

namespace porvane {

enum class OpenStatus {
  old_file,  // must exist (input, or an output appended to)
  new_file,  // created; an existing file is rewritten
  unknown,   // created or truncated
  append,    // created when missing, written at its end otherwise
};

// How a run that continues from a restart file carries on an output file that the run before
// it left (see Channels::carry_on).
enum class Carry {
  anew,     // written anew, as in a fresh run (its writer positions it itself, or rewrites it)
  append,   // written on after its end (a log)
  records,  // the records up to the restart time kept, the run writing on after them
};

// The complete records of a text file: its length up to the end of its last line end, and
// their number.  What follows is a record cut short (by a run that was ended while writing).
struct CompleteRecords {
  std::uintmax_t bytes = 0;
  long records = 0;
};
CompleteRecords complete_records(const std::string& path);

// A write, flush or close of an output file that the system refused (a full disk, a limit on
// the size of files, a quota): "cannot write <file>: <the system's reason>".
class WriteFailure : public std::runtime_error {
 public:
  WriteFailure(const std::string& path, int error);
};

class Channels {
 public:
  static constexpr int console = 6;
  static constexpr int error_console = 0;

  // Where the writes go: to the files (and the consoles), or nowhere (a reading of the input
  // that must leave no trace: no file is created, nothing is printed), or refused: every
  // opening, claim, reading or write throws Channels::Refused before it touches anything, so
  // that work done ahead of its turn (an element assembled by a worker thread) stops at its
  // first message and is done again in its turn with the run's channels.
  enum class Writes { to_files, discarded, refused };
  struct Refused {};

  explicit Channels(std::string directory = {}, Writes writes = Writes::to_files);
  ~Channels();
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  // Opens a file for reading on a channel; false when it does not exist.
  bool open_input(int unit, const std::string& path);
  // Opens a file for writing; throws std::runtime_error when it cannot
  // be created.  owner names the output for the sharing check.
  void open_output(int unit, const std::string& path, OpenStatus status,
                   std::string_view owner = {});
  // Claims a channel for an output that is written to fort.<n> (or the file opened on it).
  void claim(int unit, std::string_view owner);

  bool is_open(int unit) const;
  // Open, or claimed by an output that has not written yet: a reader looking for a free
  // channel must not take it.
  bool in_use(int unit) const;
  bool exists(const std::string& path) const;  // relative to the working directory
  // Every write, flush and close of an output file is checked: one that the system refuses
  // throws WriteFailure, and so does every later write, flush or close of that file.  The
  // consoles are not checked.
  //
  // Closes the file of the channel (an output file flushed first).
  void close(int unit);
  void rewind(int unit);
  void flush(int unit);
  // Flushes the file of the channel and has the system write it to the disk (fsync).
  void sync(int unit);
  // The same for every output file of the run: those open on a channel, and those it wrote
  // and closed.
  void sync_all();
  // Flushes every output file (and the consoles); the first failure is thrown once all are
  // flushed.
  void flush_all();
  // Flushes and closes every file; the failures of the output files that it meets (each
  // file's), which a run must report.
  std::vector<WriteFailure> close_all();

  fio::InputFile& input(int unit);
  std::string path_of(int unit) const;

  // One record (the line end is added).
  void write_line(int unit, std::string_view record);
  // Records already ended by '\n' (the output of fio::write_formatted).
  void write_text(int unit, std::string_view text);
  // Formatted write under a format text of the code (parsed once and kept).
  void write(int unit, std::string_view format, fio::Items items);
  void write(int unit, const fio::Format& format, std::span<const fio::Item> items);
  // List-directed record: one blank, then the items.
  void write_list(int unit, fio::Items items);

  const std::string& directory() const { return dir_; }
  std::string full_path(const std::string& path) const;

  // Carrying on the output files of an earlier run (a run that continues from a restart
  // file).  From carry_on on, an output file that exists when the run opens it, or first
  // writes to its channel, is not emptied: carry(owner) says how it goes on.  A file carried
  // on by its records is held until resume: it stays as it is, and what the run writes to it
  // meanwhile (the headers, the state the run starts from, which the earlier run wrote
  // already) is dropped.  resume cuts every held file after the kept(owner, path) bytes that
  // precede the restart time and writes on after them; a file first opened later is cut in
  // the same way when it is opened.  A file carried on by appending loses its last record
  // when that was cut short.
  //
  // With `recorded`, the lengths of the output files when the restart file was written (file
  // name as opened -> bytes, and the CRC-32 of those bytes, checked by the caller), every
  // carried file is cut back to exactly its recorded length instead, held files at resume,
  // appended ones when opened; a file that is not among them was not written by then and is
  // emptied.  A recorded length beyond the file's end (the file lost storage since) gives way
  // to the rules above.  A file opened for appending (OpenStatus::append) is then carried on by
  // carry(owner) too, where without recorded lengths it is appended to as it is.
  using CarryRule = std::function<Carry(std::string_view owner)>;
  using KeptLength = std::function<std::uintmax_t(std::string_view owner, const std::string& path)>;
  using Lengths = std::map<std::string, RecordedLength>;
  void carry_on(CarryRule carry, std::optional<Lengths> recorded = std::nullopt);
  void resume(KeptLength kept);
  bool holds(int unit) const;

  // Every output file of the run, with its length as it stands (the open ones flushed) and the
  // CRC-32 of its bytes: the files this run opened for writing (a file name as it was opened,
  // the owner that opened it last; the length and CRC-32 kept as the run wrote them, and as
  // the run before left the part it kept), and the files carried on from the recorded lengths
  // of the run before that this run has not opened (as recorded, or as the file is when it is
  // shorter).  Files that no longer exist are left out; a file whose write failed throws its
  // WriteFailure.  The outputs are not read back.
  struct OutputFile {
    std::string name;
    std::string owner;
    RecordedLength length;
  };
  std::vector<OutputFile> output_files();

 private:
  struct Output;
  Output& output(int unit);
  // Opens the file of an output (full path) as the carrying on of outputs asks.
  void open_file(Output& out, std::string_view name, const char* mode, bool may_carry);
  // The recorded length to cut a carried file back to; none without recorded lengths, or when
  // the file is shorter.
  std::optional<RecordedLength> recorded_length(const std::string& path) const;
  // Flushes an output file; a failure is kept with the file and thrown.
  void flush_output(Output& out);
  // Flushes and closes the file of an output: the system's error of a write it refused (that
  // one or an earlier one), 0 when none.
  int finish(Output& out);
  [[noreturn]] void fail(Output& out, int error);
  // Every output file of the run, by full path: its name as opened, its owner, whether this
  // run wrote it, its length and CRC-32 as written, and its recorded length when it is
  // carried on from recorded lengths.
  struct RunFile {
    std::string name;
    std::string owner;
    bool written = false;  // opened for writing by this run (not only held)
    FileSum sum;           // what the file holds, when written
    int failure = 0;       // the system's error of the first write it refused
    std::optional<RecordedLength> recorded;
    std::optional<FileSum> as_found;  // not written and not as recorded: as it is (read once)
  };
  std::map<std::string, RunFile> files_;
  std::map<int, std::unique_ptr<Output>> outputs_;
  std::map<int, std::unique_ptr<fio::InputFile>> inputs_;
  std::map<int, std::string> owners_;
  std::string dir_;
  std::string buffer_;
  void refuse_if_asked() const {
    if (refuse_) throw Refused{};
  }
  bool discard_ = false;
  bool refuse_ = false;
  CarryRule carry_;
  KeptLength kept_;
  bool lengths_recorded_ = false;
};

}  // namespace porvane
