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
  if (!ec && keep < size) std::filesystem::resize_file(path, keep, ec);
  if (ec) throw std::runtime_error("cannot cut " + path + ": " + ec.message());
}

}  // namespace

bool length_fits(const std::string& path, std::uintmax_t length) {
  if (length == 0) return true;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const bool ends = fseeko(f, static_cast<off_t>(length - 1), SEEK_SET) == 0 && std::fgetc(f) == '\n';
  std::fclose(f);
  return ends;
}

CompleteRecords complete_records(const std::string& path) {
  CompleteRecords c;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return c;
  char buf[65536];
  std::uintmax_t at = 0;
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
  ~Output() {
    if (file && owned) std::fclose(file);
  }
};

Channels::Channels(std::string directory, Writes writes)
    : dir_(std::move(directory)),
      discard_(writes != Writes::to_files),
      refuse_(writes == Writes::refused) {}
Channels::~Channels() { close_all(); }

std::string Channels::full_path(const std::string& path) const {
  if (dir_.empty() || std::filesystem::path(path).is_absolute()) return path;
  return (std::filesystem::path(dir_) / path).string();
}

bool Channels::exists(const std::string& path) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(full_path(path), ec);
}

bool Channels::open_input(int unit, const std::string& path) {
  refuse_if_asked();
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
  for (const auto& [u, out] : outputs_)
    if (out->path == full) sharing_fault(path + " is open on channels " + std::to_string(u) +
                                         " and " + std::to_string(unit));
  if (status == OpenStatus::old_file && !exists(path))
    throw std::runtime_error("file " + path + " does not exist");
  auto out = std::make_unique<Output>();
  out->path = full;
  out->name = path;
  const bool append = status == OpenStatus::append;
  open_file(*out, owner, append ? "a" : "w", !append || lengths_recorded_);
  outputs_[unit] = std::move(out);
  if (!owner.empty()) claim(unit, owner);
}

void Channels::open_file(Output& out, std::string_view name, const char* mode, bool may_carry) {
  out.owner = std::string(name);  // (name may be a view of out.owner itself)
  const std::string_view owner = out.owner;
  if (discard_) return;
  RunFile& run_file = files_[out.path];
  run_file.name = out.name;
  run_file.owner = out.owner;
  std::error_code ec;
  if (may_carry && carry_ && std::filesystem::is_regular_file(out.path, ec)) {
    switch (carry_(owner)) {
      case Carry::anew:
        break;
      case Carry::append:
        cut_file(out.path, recorded_length(out.path).value_or(complete_records(out.path).bytes));
        mode = "a";
        break;
      case Carry::records:
        if (!kept_) {
          out.held = true;
          return;
        }
        {
          const std::optional<std::uintmax_t> recorded = recorded_length(out.path);
          cut_file(out.path, recorded ? *recorded : kept_(owner, out.path));
        }
        mode = "a";
        break;
    }
  }
  out.file = std::fopen(out.path.c_str(), mode);
  if (!out.file) throw std::runtime_error("cannot open file " + out.path + " for writing");
  run_file.written = true;
}

std::optional<std::uintmax_t> Channels::recorded_length(const std::string& path) const {
  if (!lengths_recorded_) return std::nullopt;
  const auto it = files_.find(path);
  // A file that is not among the recorded ones had not been written by then.
  if (it == files_.end() || !it->second.recorded) return 0;
  const std::uintmax_t length = *it->second.recorded;
  if (!length_fits(path, length)) return std::nullopt;
  return length;
}

void Channels::carry_on(CarryRule carry, std::optional<Lengths> recorded) {
  carry_ = std::move(carry);
  kept_ = nullptr;
  lengths_recorded_ = recorded.has_value();
  if (!recorded) return;
  for (const auto& [name, length] : *recorded) {
    RunFile& f = files_[full_path(name)];
    f.name = name;
    f.recorded = length;
  }
}

std::vector<Channels::OutputFile> Channels::output_files() {
  for (auto& [u, out] : outputs_)
    if (out->file && out->owned) std::fflush(out->file);
  std::vector<OutputFile> list;
  for (const auto& [path, f] : files_) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) continue;
    if (f.written || !lengths_recorded_) {
      list.push_back({f.name, f.owner, size});
    } else if (f.recorded) {
      // Carried on and not written since: as long as it was recorded.
      list.push_back({f.name, f.owner, std::min(size, *f.recorded)});
    }
  }
  return list;
}

void Channels::resume(KeptLength kept) {
  if (!carry_) return;
  kept_ = std::move(kept);
  for (auto& [u, out] : outputs_)
    if (out->held) {
      out->held = false;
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
  if (!inserted && it->second != owner)
    sharing_fault("channel " + std::to_string(unit) + " is written by \"" + it->second +
                  "\" and \"" + std::string(owner) + "\"");
}

bool Channels::is_open(int unit) const { return outputs_.count(unit) || inputs_.count(unit); }

bool Channels::in_use(int unit) const { return is_open(unit) || owners_.count(unit); }

void Channels::close(int unit) {
  outputs_.erase(unit);
  inputs_.erase(unit);
  owners_.erase(unit);
}

void Channels::rewind(int unit) {
  if (auto in = inputs_.find(unit); in != inputs_.end()) {
    in->second->rewind();
    return;
  }
  if (auto out = outputs_.find(unit);
      out != outputs_.end() && out->second->owned && out->second->file) {
    // Rewinding a written file and writing again replaces its contents.
    std::FILE* f = std::freopen(out->second->path.c_str(), "w", out->second->file);
    if (!f) throw std::runtime_error("cannot rewind " + out->second->path);
    out->second->file = f;
  }
}

void Channels::flush(int unit) {
  if (auto out = outputs_.find(unit); out != outputs_.end() && out->second->file)
    std::fflush(out->second->file);
}

void Channels::sync(int unit) {
  auto out = outputs_.find(unit);
  if (out == outputs_.end() || !out->second->file || !out->second->owned) return;
  std::FILE* f = out->second->file;
  if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0)
    throw std::runtime_error("cannot write " + out->second->path + " to the disk: " +
                             std::strerror(errno));
}

void Channels::sync_all() {
  std::set<std::string> open;
  for (const auto& [u, out] : outputs_) {
    sync(u);
    if (out->file) open.insert(out->path);
  }
  // The files the run wrote and closed.
  for (const auto& [path, f] : files_) {
    if (!f.written || open.count(path)) continue;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) continue;  // no longer there (a temporary file renamed)
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced)
      throw std::runtime_error("cannot write " + path + " to the disk: " + std::strerror(error));
  }
}

void Channels::flush_all() {
  for (auto& [u, out] : outputs_)
    if (out->file) std::fflush(out->file);
  std::fflush(stdout);
  std::fflush(stderr);
}

void Channels::close_all() {
  flush_all();
  outputs_.clear();
  inputs_.clear();
  owners_.clear();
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
    if (!discard_) out->file = unit == console ? stdout : stderr;
    out->owned = false;
  } else {
    // A channel with no file opened on it writes to its default file.
    out->name = "fort." + std::to_string(unit);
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
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out.file) != text.size())
    throw std::runtime_error("cannot write to " + (out.path.empty() ? "the console" : out.path));
}

void Channels::write_line(int unit, std::string_view record) {
  refuse_if_asked();
  buffer_.assign(record);
  buffer_ += '\n';
  write_text(unit, buffer_);
}

void Channels::write(int unit, std::string_view format, fio::Items items) {
  refuse_if_asked();
  write(unit, fio::cached_format(format), std::span<const fio::Item>(items.begin(), items.size()));
}

void Channels::write(int unit, const fio::Format& format, std::span<const fio::Item> items) {
  refuse_if_asked();
  buffer_.clear();
  fio::write_formatted(buffer_, format, items);
  write_text(unit, buffer_);
}

void Channels::write_list(int unit, fio::Items items) {
  refuse_if_asked();
  buffer_ = fio::list_record(std::span<const fio::Item>(items.begin(), items.size()));
  buffer_ += '\n';
  write_text(unit, buffer_);
}

}  // namespace porvane
