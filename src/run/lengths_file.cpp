// The lengths file beside a restart file.
#include "run/lengths_file.hpp"

#include <cstdio>

#include "base/fortran_format.hpp"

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

}  // namespace porvane::run
