/*
 * Channels maps unit numbers to input files and to output files under one directory; a unit first
 * written with nothing opened on it writes to fort.<unit>. Each file written has a RunFile record
 * in files_, keyed by full path, with its owner, the byte count and sum of what it holds, any
 * length recorded by an earlier run, and its first write error; an Output reaches its record
 * through run. Once carry_on has set a carry rule, opening a file an earlier run left may cut it
 * back and append to it, or hold it with its writes dropped until resume. A stored write error is
 * thrown again by every later write or flush of that file and when it is closed, synced or listed.
 */
#include "base/channels.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace porvane {

namespace {
#ifdef PORVANE_BOUNDS_CHECK
// Sharing faults throw only in builds with PORVANE_BOUNDS_CHECK; otherwise one file on two
// channels, or two owners of one channel, go unreported.
constexpr bool check_sharing = true;
#else
constexpr bool check_sharing = false;
#endif

void sharing_fault(const std::string& what) {
  if (check_sharing) throw std::logic_error("channel sharing: " + what);
}

// Cuts a file back to `keep` bytes (nothing when it is not longer).
void cut_file(const std::string& path, std::uintmax_t keep) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // A file that cannot be sized or resized throws, so a missing file is an error here too.
  if (!ec && keep < size) std::filesystem::resize_file(path, keep, ec);
  if (ec) throw std::runtime_error("cannot cut " + path + ": " + ec.message());
}

}  // namespace

WriteFailure::WriteFailure(const std::string& path, int error)
    : std::runtime_error("cannot write " + path + ": " + std::strerror(error)) {}

// Counts line feeds; bytes is the offset just past the last one, so a trailing record without a
// line feed is left out: "ab\ncd" gives 1 record and 3 bytes. A file that cannot be opened gives
// the default-constructed result.
CompleteRecords complete_records(const std::string& path) {
  CompleteRecords c;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return c;
  char buf[65536];
  std::uintmax_t at = 0;
  // at advances by each chunk's size, so at + i + 1 is the offset in the whole file.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0; at += n)
    for (std::size_t i = 0; i < n; ++i)
      if (buf[i] == '\n') {
        c.bytes = at + i + 1;
        ++c.records;
      }
  std::fclose(f);
  return c;
}

struct Channels::Output {
  std::FILE* file = nullptr;  // null: the writes are dropped (held or discarded)
  std::string path;
  std::string name;  // the file name as opened (path is it in the channels' directory)
  std::string owner;
  bool owned = true;  // false for standard output and standard error
  bool held = false;  // an earlier run's file, kept as it is until the run resumes writing
  RunFile* run = nullptr;  // the record of the file written; null for the consoles
  ~Output() {
    if (file && owned) std::fclose(file);
  }
};

// Any Writes value other than to_files drops all writes; only refused also sets refuse_.
Channels::Channels(std::string directory, Writes writes)
    : dir_(std::move(directory)),
      discard_(writes != Writes::to_files),
      refuse_(writes == Writes::refused) {}
Channels::~Channels() { close_all(); }

std::string Channels::full_path(const std::string& path) const {
  // An empty directory or an absolute path leaves the path unchanged.
  if (dir_.empty() || std::filesystem::path(path).is_absolute()) return path;
  return (std::filesystem::path(dir_) / path).string();
}

bool Channels::exists(const std::string& path) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(full_path(path), ec);
}

bool Channels::open_input(int unit, const std::string& path) {
  refuse_if_asked();
  // The unit is closed before the new file is tried, so a false return leaves it closed.
  close(unit);
  auto file = std::make_unique<fio::InputFile>(full_path(path), path);
  if (!file->is_open()) return false;
  inputs_[unit] = std::move(file);
  return true;
}

void Channels::open_output(int unit, const std::string& path, OpenStatus status,
                           std::string_view owner) {
  refuse_if_asked();
  close(unit);
  const std::string full = full_path(path);
  // Full paths are compared as strings.
  for (const auto& [u, out] : outputs_)
    if (out->path == full) sharing_fault(path + " is open on channels " + std::to_string(u) +
                                         " and " + std::to_string(unit));
  // old_file asks for a file that already exists.
  if (status == OpenStatus::old_file && !exists(path))
    throw std::runtime_error("file " + path + " does not exist");
  auto out = std::make_unique<Output>();
  out->path = full;
  out->name = path;
  const bool append = status == OpenStatus::append;
  // A plain write may carry on an earlier run's file; an append may do so only when lengths were
  // recorded.
  open_file(*out, owner, append ? "a" : "w", !append || lengths_recorded_);
  outputs_[unit] = std::move(out);
  if (!owner.empty()) claim(unit, owner);
}

void Channels::open_file(Output& out, std::string_view name, const char* mode, bool may_carry) {
  out.owner = std::string(name);  // (name may be a view of out.owner itself)
  const std::string_view owner = out.owner;
  // Discarding: no file and no record, so every write to this output is dropped.
  if (discard_) return;
  RunFile& run_file = files_[out.path];
  run_file.name = out.name;
  run_file.owner = out.owner;
  // A file of the run before, cut back to the part kept; its sum when the recorded length
  // gives it.
  bool cut = false;
  std::optional<FileSum> kept;
  std::error_code ec;
  // Carrying on applies only to a file already present as a regular file.
  if (may_carry && carry_ && std::filesystem::is_regular_file(out.path, ec)) {
    const Carry carry = carry_(owner);
    // The records rule before resume holds the file: it stays null and untouched until resume
    // reopens it.
    if (carry == Carry::records && !kept_) {
      out.held = true;
      return;
    }
    if (carry != Carry::anew) {
      // A usable recorded length sets the cut; with its CRC the kept sum is known without reading
      // the file.
      if (const std::optional<RecordedLength> recorded = recorded_length(out.path)) {
        cut_file(out.path, recorded->bytes);
        if (recorded->crc) kept = FileSum{recorded->bytes, *recorded->crc};
      } else {
        // With no usable recorded length, append cuts to the last complete record and the other
        // rules ask kept_ for the length.
        cut_file(out.path, carry == Carry::append ? complete_records(out.path).bytes
                                                  : kept_(owner, out.path));
      }
      cut = true;
      mode = "a";
    }
  }
  out.file = std::fopen(out.path.c_str(), mode);
  if (!out.file)
    throw std::runtime_error("cannot open file " + out.path +
                             " for writing: " + std::strerror(errno));
  out.run = &run_file;
  // A "w" open truncates, so the sum starts empty.
  if (mode[0] == 'w') {
    run_file.sum = {};
  } else if (kept) {
    run_file.sum = *kept;
  } else if (cut || !run_file.written) {
    // Written on after what it holds: that is read once.
    const std::optional<FileSum> held = file_sum(out.path);
    if (!held) throw std::runtime_error("cannot read " + out.path + " to write on after its end");
    run_file.sum = *held;
  }  // else this run's own file, written on: its sum goes on
  run_file.written = true;
}

std::optional<RecordedLength> Channels::recorded_length(const std::string& path) const {
  if (!lengths_recorded_) return std::nullopt;
  const auto it = files_.find(path);
  // A file that is not among the recorded ones had not been written by then.
  if (it == files_.end() || !it->second.recorded) return RecordedLength{0, std::uint32_t{0}};
  const RecordedLength& recorded = *it->second.recorded;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // A file that cannot be sized or is shorter than recorded gives no length, and open_file falls
  // back to complete_records or kept_.
  if (ec || size < recorded.bytes) return std::nullopt;
  return recorded;
}

void Channels::carry_on(CarryRule carry, std::optional<Lengths> recorded) {
  carry_ = std::move(carry);
  // kept_ is reset, so files held from here on stay held until resume.
  kept_ = nullptr;
  lengths_recorded_ = recorded.has_value();
  if (!recorded) return;
  for (const auto& [name, length] : *recorded) {
    // Each recorded name gets a record keyed by full path, found again when the file is opened.
    RunFile& f = files_[full_path(name)];
    f.name = name;
    f.recorded = length;
  }
}

std::vector<Channels::OutputFile> Channels::output_files() {
  // Buffered data is flushed first so the sizes read below include it.
  for (auto& [u, out] : outputs_)
    if (out->file && out->owned) flush_output(*out);
  std::vector<OutputFile> list;
  for (auto& [path, f] : files_) {
    if (f.failure) throw WriteFailure(path, f.failure);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // A file that can no longer be sized is left out of the list.
    if (ec) continue;
    if (f.written) {
      list.push_back({f.name, f.owner, {f.sum.bytes, f.sum.crc}});
    } else if (f.recorded && size >= f.recorded->bytes) {
      // Carried on and not written since: as long as it was recorded.
      list.push_back({f.name, f.owner, *f.recorded});
    } else {
      // Held and not written, or shorter than recorded (it lost storage): as it is.
      if (!f.as_found) f.as_found = file_sum(path);
      if (f.as_found) list.push_back({f.name, f.owner, {f.as_found->bytes, f.as_found->crc}});
    }
  }
  return list;
}

void Channels::resume(KeptLength kept) {
  // Without a carry rule nothing is held, so there is nothing to resume.
  if (!carry_) return;
  kept_ = std::move(kept);
  for (auto& [u, out] : outputs_)
    if (out->held) {
      out->held = false;
      // With kept_ now set, open_file no longer holds the file and cuts it before appending.
      open_file(*out, out->owner, "a", true);
    }
}

bool Channels::holds(int unit) const {
  auto it = outputs_.find(unit);
  return it != outputs_.end() && it->second->held;
}

void Channels::claim(int unit, std::string_view owner) {
  refuse_if_asked();
  auto [it, inserted] = owners_.emplace(unit, std::string(owner));
  // The first owner stays; claiming again with the same owner is accepted.
  if (!inserted && it->second != owner)
    sharing_fault("channel " + std::to_string(unit) + " is written by \"" + it->second +
                  "\" and \"" + std::string(owner) + "\"");
}

bool Channels::is_open(int unit) const { return outputs_.count(unit) || inputs_.count(unit); }

// A unit counts as in use when an owner claimed it, even with no file open.
bool Channels::in_use(int unit) const { return is_open(unit) || owners_.count(unit); }

void Channels::close(int unit) {
  inputs_.erase(unit);
  owners_.erase(unit);
  const auto it = outputs_.find(unit);
  if (it == outputs_.end()) return;
  // The output is taken out of the map before finish, so a thrown WriteFailure still leaves the
  // unit closed.
  const std::unique_ptr<Output> out = std::move(it->second);
  outputs_.erase(it);
  if (const int error = finish(*out)) throw WriteFailure(out->path, error);
}

void Channels::rewind(int unit) {
  if (auto in = inputs_.find(unit); in != inputs_.end()) {
    in->second->rewind();
    return;
  }
  // Consoles and held or discarded outputs are left as they are.
  if (auto out = outputs_.find(unit);
      out != outputs_.end() && out->second->owned && out->second->file) {
    // Rewinding a written file and writing again replaces its contents.
    Output& o = *out->second;
    flush_output(o);
    std::FILE* f = std::freopen(o.path.c_str(), "w", o.file);
    o.file = f;
    // A failed freopen leaves file null, so later writes to the unit are dropped.
    if (!f) throw std::runtime_error("cannot rewind " + o.path + ": " + std::strerror(errno));
    if (o.run) o.run->sum = {};
  }
}

void Channels::fail(Output& out, int error) {
  // A failure that left errno at 0 still counts, as EIO.
  if (error == 0) error = EIO;
  if (!out.run)
    throw std::runtime_error(std::string("cannot write to the console: ") + std::strerror(error));
  // The first error sticks; later failures throw the stored one.
  if (out.run->failure == 0) out.run->failure = error;
  throw WriteFailure(out.path, out.run->failure);
}

void Channels::flush_output(Output& out) {
  if (out.run && out.run->failure) fail(out, out.run->failure);
  if (std::fflush(out.file) != 0) fail(out, errno);
}

// Gives the first error among the stored failure, fflush, ferror and fclose; the file is closed
// even after an error, and consoles and dropped outputs give 0.
int Channels::finish(Output& out) {
  if (!out.file || !out.owned) return 0;
  int error = out.run ? out.run->failure : 0;
  if (std::fflush(out.file) != 0 && error == 0) error = errno;
  if (std::ferror(out.file) && error == 0) error = EIO;
  if (std::fclose(out.file) != 0 && error == 0) error = errno;
  out.file = nullptr;
  if (error && out.run && out.run->failure == 0) out.run->failure = error;
  return error;
}

void Channels::flush(int unit) {
  auto out = outputs_.find(unit);
  if (out == outputs_.end() || !out->second->file) return;
  // Console flush errors are ignored.
  if (out->second->owned)
    flush_output(*out->second);
  else
    std::fflush(out->second->file);
}

void Channels::sync(int unit) {
  auto out = outputs_.find(unit);
  if (out == outputs_.end() || !out->second->file || !out->second->owned) return;
  flush_output(*out->second);
  // fail stores the fsync error, so later calls on the file throw it too.
  if (::fsync(::fileno(out->second->file)) != 0) fail(*out->second, errno);
}

void Channels::sync_all() {
  std::set<std::string> open;
  for (const auto& [u, out] : outputs_) {
    sync(u);
    if (out->file) open.insert(out->path);
  }
  // The files the run wrote and closed.
  for (auto& [path, f] : files_) {
    // Files not written in this run are skipped, and open ones were synced above.
    if (!f.written || open.count(path)) continue;
    if (f.failure) throw WriteFailure(path, f.failure);
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) continue;  // no longer there (a temporary file renamed)
    const bool synced = ::fsync(fd) == 0;
    // errno is saved before close can change it.
    const int error = errno;
    ::close(fd);
    if (!synced) {
      f.failure = error;
      throw WriteFailure(path, error);
    }
  }
}

void Channels::flush_all() {
  // Flushing goes on past a failure; only the first is thrown, after the consoles are flushed.
  std::optional<WriteFailure> first;
  for (auto& [u, out] : outputs_) {
    if (!out->file || !out->owned) continue;
    try {
      flush_output(*out);
    } catch (const WriteFailure& f) {
      if (!first) first = f;
    }
  }
  std::fflush(stdout);
  std::fflush(stderr);
  if (first) throw *first;
}

std::vector<WriteFailure> Channels::close_all() {
  std::vector<WriteFailure> failures;
  // Errors are collected, not thrown, so every output gets closed.
  for (auto& [u, out] : outputs_)
    if (const int error = finish(*out)) failures.emplace_back(out->path, error);
  std::fflush(stdout);
  std::fflush(stderr);
  outputs_.clear();
  inputs_.clear();
  owners_.clear();
  return failures;
}

fio::InputFile& Channels::input(int unit) {
  refuse_if_asked();
  auto in = inputs_.find(unit);
  if (in == inputs_.end())
    throw std::logic_error("channel " + std::to_string(unit) + " is not open for reading");
  return *in->second;
}

std::string Channels::path_of(int unit) const {
  if (auto out = outputs_.find(unit); out != outputs_.end()) return out->second->path;
  if (auto in = inputs_.find(unit); in != inputs_.end()) return in->second->name();
  return {};
}

Channels::Output& Channels::output(int unit) {
  auto it = outputs_.find(unit);
  if (it != outputs_.end()) return *it->second;
  auto out = std::make_unique<Output>();
  if (unit == console || unit == error_console) {
    // Consoles are not owned, so finish never closes them; when discarding their file stays null.
    if (!discard_) out->file = unit == console ? stdout : stderr;
    out->owned = false;
  } else {
    // A channel with no file opened on it writes to its default file.
    out->name = "fort." + std::to_string(unit);
    // The default file opens under any owner already claimed for the unit and may carry on an
    // earlier run's file.
    out->path = full_path(out->name);
    const auto owner = owners_.find(unit);
    open_file(*out, owner == owners_.end() ? std::string_view() : std::string_view(owner->second),
              "w", true);
  }
  return *(outputs_[unit] = std::move(out));
}

void Channels::write_text(int unit, std::string_view text) {
  refuse_if_asked();
  Output& out = output(unit);
  if (!out.file) return;  // held or discarded
  // An earlier failure is thrown again before anything is written, even for empty text.
  if (out.run && out.run->failure) fail(out, out.run->failure);
  if (text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), out.file) != text.size()) fail(out, errno);
  // Only files have a run record, so consoles keep no sum; the sum covers exactly the bytes
  // written.
  if (out.run) out.run->sum.add(text);
}

void Channels::write_line(int unit, std::string_view record) {
  refuse_if_asked();
  // The member buffer is reused across writes: the record plus one line feed.
  buffer_.assign(record);
  buffer_ += '\n';
  write_text(unit, buffer_);
}

void Channels::write(int unit, std::string_view format, fio::Items items) {
  refuse_if_asked();
  // The format text goes through cached_format, then to the overload below.
  write(unit, fio::cached_format(format), std::span<const fio::Item>(items.begin(), items.size()));
}

void Channels::write(int unit, const fio::Format& format, std::span<const fio::Item> items) {
  refuse_if_asked();
  // write_formatted adds to the buffer, so it is cleared first.
  buffer_.clear();
  fio::write_formatted(buffer_, format, items);
  write_text(unit, buffer_);
}

void Channels::write_list(int unit, fio::Items items) {
  refuse_if_asked();
  // The list-directed record gets one line feed.
  buffer_ = fio::list_record(std::span<const fio::Item>(items.begin(), items.size()));
  buffer_ += '\n';
  write_text(unit, buffer_);
}

}  // namespace porvane
