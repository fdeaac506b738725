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
#include <string_view>
#include <vector>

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

// Whether a file can have had a recorded length: its first `length` bytes end with a line end
// (0 bytes do).  Not when the file is shorter (it lost storage since) or the length falls
// inside a record (the file was changed since).
bool length_fits(const std::string& path, std::uintmax_t length);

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
  void close(int unit);
  void rewind(int unit);
  void flush(int unit);
  // Flushes the file of the channel and has the system write it to the disk (fsync).
  void sync(int unit);
  // The same for every output file of the run: those open on a channel, and those it wrote
  // and closed.
  void sync_all();
  void flush_all();
  void close_all();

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
  // name as opened -> bytes), every carried file is cut back to exactly its recorded length
  // instead, held files at resume, appended ones when opened; a file that is not among them
  // was not written by then and is emptied.  A recorded length that the file cannot have had
  // (beyond its end, or not at the end of a record: the file was changed since) gives way to
  // the rules above.  A file opened for appending (OpenStatus::append) is then carried on by
  // carry(owner) too, where without recorded lengths it is appended to as it is.
  using CarryRule = std::function<Carry(std::string_view owner)>;
  using KeptLength = std::function<std::uintmax_t(std::string_view owner, const std::string& path)>;
  using Lengths = std::map<std::string, std::uintmax_t>;
  void carry_on(CarryRule carry, std::optional<Lengths> recorded = std::nullopt);
  void resume(KeptLength kept);
  bool holds(int unit) const;

  // Every output file of the run, with its length as it stands (the open ones flushed): the
  // files this run opened for writing (a file name as it was opened, the owner that opened it
  // last) and the files carried on from the recorded lengths of the run before that this run
  // has not opened (with that length; no owner).  Files that no longer exist are left out.
  struct OutputFile {
    std::string name;
    std::string owner;
    std::uintmax_t bytes = 0;
  };
  std::vector<OutputFile> output_files();

 private:
  struct Output;
  Output& output(int unit);
  // Opens the file of an output (full path) as the carrying on of outputs asks.
  void open_file(Output& out, std::string_view name, const char* mode, bool may_carry);
  // The recorded length to cut a carried file back to; none without recorded lengths, or when
  // the file cannot have had it.
  std::optional<std::uintmax_t> recorded_length(const std::string& path) const;
  // Every output file of the run, by full path: its name as opened, its owner, whether this
  // run wrote it, and its recorded length when it is carried on from recorded lengths.
  struct RunFile {
    std::string name;
    std::string owner;
    bool written = false;  // opened for writing by this run (not only held)
    std::optional<std::uintmax_t> recorded;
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
