#include "base/fatal.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <new>

#include "base/channels.hpp"

namespace porvane {

namespace {

std::string file_name(const std::string& path) {
  return path.empty() ? std::string() : std::filesystem::path(path).filename().string();
}

std::vector<std::string> split_records(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    lines.emplace_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

void to_console(std::string_view program, std::string_view file, std::string_view line) {
  const std::string text = console_line(program, file, line);
  if (!text.empty()) std::fprintf(stderr, "%s\n", text.c_str());
}

// Every file flushed before a stop; a write that the system refuses now is reported when the
// files are closed, after the stop's own message.
void flush_before_stop(Channels& ch) {
  try {
    ch.flush_all();
  } catch (const WriteFailure&) {
  }
}

}  // namespace

std::string console_line(std::string_view program, std::string_view file, std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  line = line.substr(first, line.find_last_not_of(' ') - first + 1);
  std::string text(program);
  text += ": ";
  if (!file.empty()) {
    text += file;
    text += ": ";
  }
  text += line;
  return text;
}

void fatal_stop(Channels& ch, int unit, std::initializer_list<std::string_view> lines) {
  std::vector<std::string> records;
  for (std::string_view line : lines) {
    ch.write_list(unit, {line});
    records.emplace_back(line);
  }
  flush_before_stop(ch);
  throw RunStop(exit_stopped, std::move(records), file_name(ch.path_of(unit)));
}

void fatal_stop(Channels& ch, int unit, const std::vector<std::string>& lines, int status) {
  for (const std::string& line : lines) ch.write_list(unit, {line});
  flush_before_stop(ch);
  throw RunStop(status, lines, file_name(ch.path_of(unit)));
}

void fatal_stop_list(Channels& ch, int unit, fio::Items items) {
  const std::string record = fio::list_record(items);
  ch.write_line(unit, record);
  flush_before_stop(ch);
  throw RunStop(exit_stopped, {record}, file_name(ch.path_of(unit)));
}

void fatal_stop_records(Channels& ch, int unit, std::string_view format, fio::Items items) {
  const std::string text = fio::format_records(format, items);
  ch.write_text(unit, text);
  flush_before_stop(ch);
  throw RunStop(exit_stopped, split_records(text), file_name(ch.path_of(unit)));
}

void stop_after_message(Channels& ch, int unit, std::vector<std::string> records, int status) {
  flush_before_stop(ch);
  throw RunStop(status, std::move(records), file_name(ch.path_of(unit)));
}

void stop_on_console(Channels& ch, std::vector<std::string> lines, int status) {
  flush_before_stop(ch);
  throw RunStop(status, std::move(lines));
}

void warn_on_console(Channels& ch, std::string_view line) {
  // Written from its own text (not the channels' record buffer): a warning may be given while
  // a record of another channel is being written, as the output file it opens is cut.
  const std::string text =
      console_line(ProgramIdentity{}.name, {}, "Warning: " + std::string(line)) + '\n';
  ch.write_text(Channels::error_console, text);
  ch.flush(Channels::error_console);
}

int run_program(Channels& ch, const std::function<void()>& body, ProgramIdentity who) {
  int status = exit_ok;
  const auto listing = [&] {
    return who.listing_unit >= 0 && ch.is_open(who.listing_unit)
               ? file_name(ch.path_of(who.listing_unit))
               : std::string();
  };
  // A failure of the file layer: on the console, and at the end of the listing when one is
  // open and can be written, so that the listing does not end without a word.
  const auto report = [&](const std::string& message) {
    std::string file = listing();
    if (!file.empty()) {
      try {
        ch.write_list(who.listing_unit, {" " + message});
      } catch (const std::exception&) {
        file.clear();  // the listing itself cannot be written: the console copy remains
      }
    }
    to_console(who.name, file, message);
  };
  // A write that the system refused, each once; it fails a run that would have ended normally.
  std::vector<std::string> refused;
  const auto report_refused = [&](const WriteFailure& f) {
    if (std::find(refused.begin(), refused.end(), f.what()) != refused.end()) return;
    refused.emplace_back(f.what());
    report(std::string("Error: ") + f.what());
    if (refused.size() == 1)
      report("the run stops; once the file can be written, run the problem again: it goes on from "
             "its last restart file, or starts anew without one");
    if (status == exit_ok) status = exit_io_error;
  };
  try {
    body();
  } catch (const RunStop& stop) {
    status = stop.status();
    if (!stop.lines().empty()) {
      for (const std::string& line : stop.lines()) to_console(who.name, stop.file(), line);
    } else {
      const std::string file = listing();
      to_console(who.name, file,
                 file.empty() ? "the run stopped" : "the run stopped; the message ends this file");
    }
  } catch (const WriteFailure& f) {
    report_refused(f);
  } catch (const fio::ReadError& e) {
    report(std::string("Read error: ") + e.what());
    status = exit_io_error;
  } catch (const std::bad_alloc&) {
    report("Not enough memory for the work arrays of the run");
    status = exit_no_memory;
  } catch (const std::exception& e) {
    report(std::string("Error: ") + e.what());
    status = exit_io_error;
  }
  // Every file flushed and closed: what the system refuses now (the last records of the
  // tables a run writes without restart files reach their files only here) fails the run too.
  try {
    ch.flush_all();
  } catch (const WriteFailure& f) {
    report_refused(f);
  }
  for (const WriteFailure& f : ch.close_all()) report_refused(f);
  std::fflush(stdout);
  return status;
}

std::string message_value(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string message_exact(double v) {
  std::array<char, 32> text{};
  const auto r = std::to_chars(text.data(), text.data() + text.size(), v);
  return std::string(text.data(), r.ptr);
}

std::string message_real(double v) {
  const std::string t = fio::edit_g(v, 14, 6);
  const auto first = t.find_first_not_of(' '), last = t.find_last_not_of(' ');
  return first == std::string::npos ? t : t.substr(first, last - first + 1);
}

}  // namespace porvane
