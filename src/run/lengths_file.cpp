// The lengths file beside a restart file.
#include "run/lengths_file.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/fatal.hpp"
#include "base/fortran_format.hpp"
#include "run/output_carry.hpp"
#include "run/restart_io.hpp"

namespace porvane::run {

namespace {

constexpr std::size_t label_width = 24, number_width = 20, crc_width = 8;
constexpr std::string_view restart_label = "restart file";
constexpr std::string_view step_label = "step file";
constexpr std::string_view chemistry_label = "chemistry restart file";
constexpr std::string_view closing_label = "end of the lengths file";

// The CRC-32 of a text.
std::uint32_t crc_of(std::string_view text) {
  FileSum s;
  s.add(text);
  return s.crc;
}

// The CRC-32 of an output file's record: none (dashes) for a file written anew.
constexpr std::string_view no_crc = "--------";

std::string number_field(std::uintmax_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%20ju", v);
  return buf;
}

// A record of the lengths file that begins with a label: the label in its columns, a number,
// a blank and a CRC-32, then (a recorded file) a blank and the name.
std::string labelled_record(std::string_view label, std::uintmax_t number, std::uint32_t crc,
                            const std::string* name) {
  std::string r(label);
  r.resize(label_width, ' ');
  r += number_field(number);
  r += ' ';
  r += crc_text(crc);
  if (name) {
    r += ' ';
    r += *name;
  }
  r += '\n';
  return r;
}

// The 8 hexadecimal digits of a CRC-32.
std::optional<std::uint32_t> crc_of_text(std::string_view text) {
  if (text.size() != crc_width) return std::nullopt;
  std::uint32_t crc = 0;
  for (char c : text) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    crc = crc << 4 | static_cast<std::uint32_t>(d);
  }
  return crc;
}

// A record that begins with `label`: its number, CRC-32 and the rest after them (the name of a
// recorded file, with its separating blank); none when it is not such a record.
struct Labelled {
  std::uintmax_t number = 0;
  std::uint32_t crc = 0;
  std::string_view rest;
};
std::optional<Labelled> labelled_of(std::string_view line, std::string_view label) {
  constexpr std::size_t crc_at = label_width + number_width + 1;
  if (line.size() < crc_at + crc_width || line.substr(0, label.size()) != label ||
      line.substr(label.size(), label_width - label.size()).find_first_not_of(' ') !=
          std::string_view::npos ||
      line[crc_at - 1] != ' ')
    return std::nullopt;
  long long number = -1;
  if (!fio::parse_int(line.substr(label_width, number_width), number) || number < 0)
    return std::nullopt;
  Labelled l;
  l.number = static_cast<std::uintmax_t>(number);
  const std::optional<std::uint32_t> crc = crc_of_text(line.substr(crc_at, crc_width));
  if (!crc) return std::nullopt;
  l.crc = *crc;
  l.rest = line.substr(crc_at + crc_width);
  return l;
}

// A recorded restart file: the labelled record with a blank and a name after its CRC-32.
std::optional<RecordedFile> recorded_of(std::string_view line, std::string_view label) {
  const std::optional<Labelled> l = labelled_of(line, label);
  if (!l || l->rest.size() < 2 || l->rest[0] != ' ') return std::nullopt;
  return RecordedFile{{l->number, l->crc}, std::string(l->rest.substr(1))};
}

// The record of an output file: its length in 20 columns, a blank, the CRC-32 (or dashes), a
// blank and the name.
std::optional<std::pair<std::string, RecordedLength>> output_of(std::string_view line) {
  constexpr std::size_t crc_at = number_width + 1, name_at = crc_at + crc_width + 1;
  long long length = -1;
  if (line.size() <= name_at || line[number_width] != ' ' || line[name_at - 1] != ' ' ||
      !fio::parse_int(line.substr(0, number_width), length) || length < 0)
    return std::nullopt;
  RecordedLength r;
  r.bytes = static_cast<std::uintmax_t>(length);
  const std::string_view crc = line.substr(crc_at, crc_width);
  if (crc != no_crc) {
    r.crc = crc_of_text(crc);
    if (!r.crc) return std::nullopt;
  }
  return std::pair{std::string(line.substr(name_at)), r};
}

}  // namespace

std::string lengths_file_text(const LengthsFile& f) {
  std::string text = f.header + '\n';
  int records = 1;
  for (const auto& [name, length] : f.outputs) {
    text += number_field(length.bytes) + ' ' +
            (length.crc ? crc_text(*length.crc) : std::string(no_crc)) + ' ' + name + '\n';
    ++records;
  }
  text += labelled_record(restart_label, f.restart.sum.bytes, f.restart.sum.crc, &f.restart.name);
  ++records;
  for (const auto& [label, file] :
       {std::pair{step_label, &f.step}, std::pair{chemistry_label, &f.chemistry}})
    if (*file) {
      text += labelled_record(label, (*file)->sum.bytes, (*file)->sum.crc, &(*file)->name);
      ++records;
    }
  return text + labelled_record(closing_label, static_cast<std::uintmax_t>(records), crc_of(text),
                                nullptr);
}

std::variant<LengthsFile, LengthsDamage> read_lengths_text(std::string_view text) {
  if (text.empty()) return LengthsDamage{1, "the file is empty"};
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  const int count = static_cast<int>(lines.size());
  if (text.back() != '\n')
    return LengthsDamage{count, "the record has no line end: the file was cut short in it"};

  // The closing record: the count and the CRC-32 of every byte before it.
  const std::string_view last = lines.back();
  const std::optional<Labelled> closing = labelled_of(last, closing_label);
  if (!closing || !closing->rest.empty())
    return LengthsDamage{count,
                         "the last record is not the closing record (\"" +
                             std::string(closing_label) +
                             "\", the number of records before it and their CRC-32): the file "
                             "was cut short, or written by an earlier version of the program"};
  if (closing->number != static_cast<std::uintmax_t>(count - 1))
    return LengthsDamage{count, "the closing record counts " + std::to_string(closing->number) +
                                    " records before it where the file holds " +
                                    std::to_string(count - 1) + ": records were lost or added"};
  const std::string_view before = text.substr(0, text.size() - last.size() - 1);
  const std::uint32_t crc = crc_of(before);
  if (crc != closing->crc)
    return LengthsDamage{count, "the records before the closing record have the CRC-32 " +
                                    crc_text(crc) + " where the closing record gives " +
                                    crc_text(closing->crc) + ": a record was changed"};

  // The records in their order (a whole file that a writer of its own made otherwise).
  LengthsFile f;
  f.header = std::string(lines[0]);
  int r = 1;
  for (; r < count - 1; ++r) {
    std::optional<std::pair<std::string, RecordedLength>> output =
        output_of(lines[static_cast<std::size_t>(r)]);
    if (!output) break;
    f.outputs.push_back(std::move(*output));
  }
  const auto record = [&](int i) { return lines[static_cast<std::size_t>(i)]; };
  std::optional<RecordedFile> restart;
  if (r < count - 1) restart = recorded_of(record(r), restart_label);
  if (!restart)
    return LengthsDamage{r + 1, "the record is neither the length of an output file (20 columns, "
                                "a blank, the CRC-32 of its bytes, a blank and its name) nor the "
                                "record of the restart file (\"" +
                                    std::string(restart_label) +
                                    "\", its length, CRC-32 and name): the file was written by "
                                    "an earlier version of the program, or by another writer"};
  f.restart = *restart;
  ++r;
  if (r < count - 1 && (f.step = recorded_of(record(r), step_label))) ++r;
  if (r < count - 1) {
    f.chemistry = recorded_of(record(r), chemistry_label);
    if (!f.chemistry)
      return LengthsDamage{r + 1, "the record is neither the record of the step file (\"" +
                                      std::string(step_label) +
                                      "\") nor that of the chemistry restart file (\"" +
                                      std::string(chemistry_label) +
                                      "\"), with its length, CRC-32 and name"};
    ++r;
  }
  if (r < count - 1)
    return LengthsDamage{r + 1, "a record follows the records of the restart files"};
  return f;
}


using namespace restart_io;

namespace {

// A restart file written under its temporary name (complete on the disk), as the lengths file
// records it under its own name.
RecordedFile recorded_file(const Channels& ch, const std::string& temporary, std::string name) {
  const std::optional<FileSum> sum = file_sum(ch.full_path(temporary));
  if (!sum) throw std::runtime_error("cannot read back " + ch.full_path(temporary));
  return {*sum, std::move(name)};
}

}  // namespace

std::string write_lengths_temporary(Channels& ch, const RunData& rd, const std::string& restart,
                                    const std::string& chemistry, const std::string& step) {
  const std::string temporary = output_lengths_file_name(rd) + std::string(temporary_suffix);
  LengthsFile f;
  f.header = header_text(rd);
  for (const Channels::OutputFile& o : ch.output_files()) {
    if (o.owner == restart_file_owner) continue;
    // A file that a continued run writes anew is not checked: no CRC-32.
    RecordedLength length = o.length;
    if (carry_of(o.owner) == Carry::anew) length.crc.reset();
    f.outputs.emplace_back(o.name, length);
  }
  f.restart = recorded_file(ch, restart, restart_file_name(rd));
  if (!step.empty()) f.step = recorded_file(ch, step, step_file_name(rd));
  if (!chemistry.empty()) f.chemistry = recorded_file(ch, chemistry, chem_restart_file_name(rd));
  const int unit = rd.units.restart_unit;
  ch.open_output(unit, temporary, OpenStatus::unknown, restart_file_owner);
  ch.write_text(unit, lengths_file_text(f));
  finish_temporary(ch, unit);
  return temporary;
}

namespace {

// The whole contents of a file; none when it cannot be read.
std::optional<std::string> contents_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

// The step and time of a restart file's first line, as a message shows them.
std::string step_and_time(std::string_view header) {
  long long step = 0;
  double t = 0;
  if (header.size() >= 50 && fio::parse_int(header.substr(14, 14), step) &&
      fio::parse_real(header.substr(35, 15), t))
    return "step " + std::to_string(step) + ", time" + fio::edit_e(t, 15, 6);
  return "first line \"" + std::string(header.substr(0, 100)) + "\"";
}

std::string sum_shown(const FileSum& s) {
  return std::to_string(s.bytes) + " bytes, CRC-32 " + crc_text(s.crc);
}

// A restart file as it is in the folder: its length and CRC-32 and its first line.
struct FoundFile {
  std::optional<FileSum> sum;
  std::string header;
  std::string shown() const {
    if (!sum) return "cannot be read";
    return step_and_time(header) + ", " + sum_shown(*sum);
  }
};
FoundFile found_file(const Channels& ch, const std::string& name) {
  FoundFile f;
  const std::string path = ch.full_path(name);
  f.sum = file_sum(path);
  std::ifstream in(path, std::ios::binary);
  std::getline(in, f.header);
  return f;
}

// What of a recorded restart file differs from the one in the folder ("the time and the
// CRC-32"); empty when nothing does.
std::string differences(const std::string& recorded_header, const FileSum& recorded,
                        const FoundFile& found) {
  std::vector<std::string> d;
  if (recorded_header != found.header) {
    const std::string a = step_and_time(recorded_header), b = step_and_time(found.header);
    const bool step = a.substr(0, a.find(',')) != b.substr(0, b.find(','));
    const bool time = a.substr(a.find(',') + 1) != b.substr(b.find(',') + 1);
    if (step) d.push_back("the step");
    if (time) d.push_back("the time");
    if (!step && !time) d.push_back("the first line");
  }
  if (!found.sum || found.sum->bytes != recorded.bytes) d.push_back("the length");
  if (!found.sum || found.sum->crc != recorded.crc) d.push_back("the CRC-32");
  std::string text;
  for (std::size_t i = 0; i < d.size(); ++i)
    text += (i == 0 ? "" : i + 1 == d.size() ? " and " : ", ") + d[i];
  return text;
}

// A file beside the restart file (<root><part>_save.dat) as the lengths file `lengths` records
// it: the one in place, or the former one that a run stopped before its new restart file was
// in place left beside it; when neither is, the run stops, naming every file there.
std::string recorded_companion(Channels& ch, const std::string& root, std::string_view part,
                               const std::string& kind, const RecordedFile& recorded,
                               const std::string& lengths) {
  const std::string name = root + std::string(part) + std::string(save_suffix);
  std::vector<std::string> lines = {
      "Error: the " + kind + " and the lengths file " + lengths + " do not belong together:",
      lengths + ": written with " + recorded.name + " of " + sum_shown(recorded.sum)};
  for (const std::string& c : {name, name + std::string(previous_suffix)}) {
    if (!ch.exists(c)) {
      lines.push_back(c + ": not there");
      continue;
    }
    const std::optional<FileSum> sum = file_sum(ch.full_path(c));
    if (sum && *sum == recorded.sum) return c;
    lines.push_back(c + ": " + (sum ? sum_shown(*sum) : std::string("cannot be read")));
  }
  lines.push_back("the " + kind + " was changed after it was written, or is another run's; no "
                  "file has been changed.");
  lines.push_back("Put back the " + kind + " written with the restart file " + root +
                  std::string(save_suffix) + ", stop");
  stop_on_console(ch, std::move(lines));
}

}  // namespace

std::optional<RecordedLengths> read_output_lengths(Channels& ch, const std::string& root,
                                                   bool chemistry) {
  const std::string name = root + std::string(outputs_part) + std::string(save_suffix);
  const std::string restart_name = root + std::string(save_suffix);
  std::vector<std::string> candidates;
  for (const std::string& c : {name, name + std::string(previous_suffix)})
    if (ch.exists(c)) candidates.push_back(c);
  if (candidates.empty()) return std::nullopt;

  // Every lengths file there is whole: a damaged one may be the one of the restart file.
  std::vector<LengthsFile> read;
  for (const std::string& c : candidates) {
    const std::optional<std::string> text = contents_of(ch.full_path(c));
    const std::variant<LengthsFile, LengthsDamage> r =
        text ? read_lengths_text(*text) : LengthsDamage{0, "the file cannot be read"};
    if (const LengthsDamage* d = std::get_if<LengthsDamage>(&r)) {
      // What deleting it leaves beside the restart file: the other lengths file, or none.
      const std::string left =
          candidates.size() > 1
              ? "the lengths file " + candidates[c == candidates[0] ? 1 : 0] +
                    " stays beside the restart file, and the run checks and takes that one"
              : "with no lengths file left beside the restart file, the output files are kept "
                "up to their records of the restart time";
      stop_on_console(
          ch,
          {"Error: the lengths file " + c +
               (d->record > 0 ? ", record " + std::to_string(d->record) : std::string()) +
               ", is damaged:",
           d->why + ";",
           "it cannot tell how long each output file was when the restart file " + restart_name +
               " was written; no file has been changed.",
           "Delete " + c + " to continue without it (" + left + "), stop"},
          exit_io_error);
    }
    read.push_back(std::get<LengthsFile>(r));
  }

  // The one written with the restart file as it is.
  const FoundFile restart = found_file(ch, restart_name);
  std::size_t taken = candidates.size();
  std::vector<std::string> lines = {"Error: the restart file " + restart_name +
                                        " and the lengths file beside it do not belong together:",
                                    restart_name + ": " + restart.shown()};
  for (std::size_t i = 0; i < candidates.size() && taken == candidates.size(); ++i) {
    const std::string d = differences(read[i].header, read[i].restart.sum, restart);
    if (d.empty()) taken = i;
    lines.push_back(candidates[i] + ": written with " + step_and_time(read[i].header) + ", " +
                    sum_shown(read[i].restart.sum) + ": " + d + " differ" +
                    (d.find(" and ") == std::string::npos ? "s" : ""));
  }
  if (taken == candidates.size()) {
    lines.push_back("the restart file was changed after it was written, or the lengths file is "
                    "another run's; no file has been changed.");
    std::string there = candidates[0];
    for (std::size_t i = 1; i < candidates.size(); ++i) there += " and " + candidates[i];
    lines.push_back("Put back the restart file and the lengths file written with it, or delete " +
                    there + " to continue by the times of the records, stop");
    stop_on_console(ch, std::move(lines));
  }
  const LengthsFile& f = read[taken];
  RecordedLengths r;
  r.file = name;
  r.found = candidates[taken];
  for (const auto& [output, length] : f.outputs) r.lengths[output] = length;

  // The step file and the chemistry restart file written with the restart file.
  if (f.step) r.step_file = recorded_companion(ch, root, step_part, "step file", *f.step, r.found);
  if (chemistry && f.chemistry)
    r.chem_file =
        recorded_companion(ch, root, chem_part, "chemistry restart file", *f.chemistry, r.found);

  // The output files hold the bytes recorded, up to the recorded lengths: the lengths file
  // describes these files, not those of another run with the same restart file.  A file
  // shorter than its length lost storage since (kept by the times of its records); a file
  // written anew is not checked.
  std::vector<std::string> lines_of_outputs = {
      "Error: the output files and the lengths file " + r.found + " of the restart file " +
      restart_name + " do not belong together:"};
  for (const auto& [output, length] : f.outputs) {
    if (!length.crc || !ch.exists(output)) continue;
    const std::string path = ch.full_path(output);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size < length.bytes) continue;
    const std::optional<FileSum> sum = file_sum(path, length.bytes);
    if (sum && sum->crc == *length.crc) continue;
    lines_of_outputs.push_back(
        output + ": " +
        (sum ? "its first " + std::to_string(length.bytes) + " bytes have the CRC-32 " +
                   crc_text(sum->crc)
             : std::string("cannot be read")) +
        ", the lengths file records " + crc_text(*length.crc));
  }
  if (lines_of_outputs.size() > 1) {
    lines_of_outputs.push_back("the output files were changed after the restart file was written, "
                               "or the lengths file is another run's; no file has been changed.");
    lines_of_outputs.push_back("Put back the output files of the run that wrote " + restart_name +
                               " and " + r.found + ", or delete " + r.found +
                               " to continue by the times of the records, stop");
    stop_on_console(ch, std::move(lines_of_outputs));
  }
  return r;
}

void put_lengths_file_in_place(Channels& ch, const RecordedLengths& r) {
  if (r.found == r.file) return;
  if (const std::error_code ec = rename_kept(ch, r.found, r.file))
    throw std::filesystem::filesystem_error("rename", ch.full_path(r.found), ch.full_path(r.file),
                                            ec);
}

}  // namespace porvane::run
