#include "base/channels.hpp"

#include <filesystem>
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
}  // namespace

struct Channels::Output {
  std::FILE* file = nullptr;
  std::string path;
  bool owned = true;  // false for standard output and standard error
  ~Output() {
    if (file && owned) std::fclose(file);
  }
};

Channels::Channels(std::string directory) : dir_(std::move(directory)) {}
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
  close(unit);
  auto file = std::make_unique<fio::InputFile>(full_path(path), path);
  if (!file->is_open()) return false;
  inputs_[unit] = std::move(file);
  return true;
}

void Channels::open_output(int unit, const std::string& path, OpenStatus status,
                           std::string_view owner) {
  close(unit);
  const std::string full = full_path(path);
  for (const auto& [u, out] : outputs_)
    if (out->path == full) sharing_fault(path + " is open on channels " + std::to_string(u) +
                                         " and " + std::to_string(unit));
  if (status == OpenStatus::old_file && !exists(path))
    throw std::runtime_error("file " + path + " does not exist");
  const char* mode = status == OpenStatus::append ? "a" : "w";
  std::FILE* f = std::fopen(full.c_str(), mode);
  if (!f) throw std::runtime_error("cannot open file " + path + " for writing");
  auto out = std::make_unique<Output>();
  out->file = f;
  out->path = full;
  outputs_[unit] = std::move(out);
  if (!owner.empty()) claim(unit, owner);
}

void Channels::claim(int unit, std::string_view owner) {
  auto [it, inserted] = owners_.emplace(unit, std::string(owner));
  if (!inserted && it->second != owner)
    sharing_fault("channel " + std::to_string(unit) + " is written by \"" + it->second +
                  "\" and \"" + std::string(owner) + "\"");
}

bool Channels::is_open(int unit) const { return outputs_.count(unit) || inputs_.count(unit); }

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
  if (auto out = outputs_.find(unit); out != outputs_.end() && out->second->owned) {
    // Rewinding a written file and writing again replaces its contents.
    std::FILE* f = std::freopen(out->second->path.c_str(), "w", out->second->file);
    if (!f) throw std::runtime_error("cannot rewind " + out->second->path);
    out->second->file = f;
  }
}

void Channels::flush(int unit) {
  if (auto out = outputs_.find(unit); out != outputs_.end()) std::fflush(out->second->file);
}

void Channels::flush_all() {
  for (auto& [u, out] : outputs_) std::fflush(out->file);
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
    out->file = unit == console ? stdout : stderr;
    out->owned = false;
  } else {
    // A channel with no file opened on it writes to its default file.
    out->path = full_path("fort." + std::to_string(unit));
    out->file = std::fopen(out->path.c_str(), "w");
    if (!out->file) throw std::runtime_error("cannot open file " + out->path + " for writing");
  }
  return *(outputs_[unit] = std::move(out));
}

void Channels::write_text(int unit, std::string_view text) {
  Output& out = output(unit);
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out.file) != text.size())
    throw std::runtime_error("cannot write to " + (out.path.empty() ? "the console" : out.path));
}

void Channels::write_line(int unit, std::string_view record) {
  buffer_.assign(record);
  buffer_ += '\n';
  write_text(unit, buffer_);
}

void Channels::write(int unit, std::string_view format, fio::Items items) {
  write(unit, fio::cached_format(format), std::span<const fio::Item>(items.begin(), items.size()));
}

void Channels::write(int unit, const fio::Format& format, std::span<const fio::Item> items) {
  buffer_.clear();
  fio::write_formatted(buffer_, format, items);
  write_text(unit, buffer_);
}

void Channels::write_list(int unit, fio::Items items) {
  buffer_ = fio::list_record(std::span<const fio::Item>(items.begin(), items.size()));
  buffer_ += '\n';
  write_text(unit, buffer_);
}

}  // namespace porvane
