/*
 * Reads and writes a line-based form of XML through the numbered channels of io.ch. XML_OPEN finds
 * a free channel and opens the file; when reading, it passes over the declaration lines so that
 * h.line holds the first remaining text. Each XML_GET takes the next tag from h.line, joining
 * lines until a '>', then its attributes, then the data lines up to the next tag, and leaves the
 * rest in h.line for the next call. Problems are kept as flags on the handle, which XML_OK,
 * XML_FAILED and XML_TRUNCATED read. A name, value or line that is too long refuses the handle: an
 * error record is written, the handle is marked failed and the file is closed.
 */
#include "chemistry/system/xml_file.hpp"

#include <algorithm>
#include <stdexcept>

#include "base/fatal.hpp"
#include "chemistry/system/xml_internal.hpp"

namespace porvane::chem {

namespace xml_detail {

int report_unit(const XmlIo& io) { return io.report_unit(); }

// Written when either report flag is set; message and text are right-trimmed and joined with one
// blank.
void error_text(XmlIo& io, std::string_view message, std::string_view text) {
  if (!io.report_errors && !io.report_details) return;
  std::string line(rtrim(message));
  line += ' ';
  line += rtrim(text);
  io.ch.write_list(report_unit(io), {rtrim(line)});
}

void error_number(XmlIo& io, std::string_view message, long long n) {
  if (!io.report_errors && !io.report_details) return;
  io.ch.write_list(report_unit(io), {rtrim(message), n});
}

// line_count counts the records read so far, so this names the last line read.
void error_line(XmlIo& io, const XMLFILE_T& h) {
  if (!io.report_errors && !io.report_details) return;
  io.ch.write_list(report_unit(io), {"   At or near line", h.line_count});
}

// Written only with report_details, unlike the error messages.
void detail_text(XmlIo& io, std::string_view message, std::string_view text) {
  if (!io.report_details) return;
  std::string line(rtrim(message));
  line += ' ';
  line += rtrim(text);
  io.ch.write_list(report_unit(io), {rtrim(line)});
}

void detail_number(XmlIo& io, std::string_view message, long long n) {
  if (!io.report_details) return;
  io.ch.write_list(report_unit(io), {rtrim(message), n});
}

// Got::error means a closed channel or a failed read; Got::end means end of file; Got::refused
// means a line too long, after which the handle is closed and failed. Otherwise the line is
// returned without its trailing blanks.
Got next_line(XmlIo& io, XMLFILE_T& h, std::string& out, bool tabs_to_blanks) {
  if (h.channel < 0 || !io.ch.is_open(h.channel)) return Got::error;
  try {
    if (!io.ch.input(h.channel).next_record(out)) return Got::end;
  } catch (const fio::ReadError&) {
    return Got::error;
  } catch (const std::logic_error&) {  // the channel is open for writing
    return Got::error;
  }
  // Counted before the length check, so a refusal reports the line that was too long.
  ++h.line_count;
  // Each TAB becomes one blank, so it counts as one character in the length check.
  if (tabs_to_blanks) std::replace(out.begin(), out.end(), '\t', ' ');
  if (rtrim(out).size() > static_cast<std::size_t>(xml_line_length)) {
    // A longer line would lose its end (a closing quote, a tag, the rest of a value).
    refuse(io, h, "Error: line longer than " + std::to_string(xml_line_length) + " characters");
    return Got::refused;
  }
  out.resize(rtrim(out).size());
  return Got::line;
}

// XML_ERROR writes whatever the report flags are; closing sets channel to -1, which XML_GET and
// next_line then take as a closed file.
void refuse(XmlIo& io, XMLFILE_T& h, std::string_view message) {
  XML_ERROR(io, h, message);
  h.failed = true;
  XML_CLOSE(io, h);
}

// Rewinds and reads line_count records again, so the next record read follows the last one
// counted; h.line is left as it was. A closed channel or a read error sets failed, and an early
// end of file sets at_eof; all three return false.
bool reread(XmlIo& io, XMLFILE_T& h, std::string_view who) {
  const std::string prefix(who);
  if (h.channel < 0 || !io.ch.is_open(h.channel)) {
    error_number(io, prefix + ": error rewinding file with LU-number: ", h.channel);
    h.failed = true;
    return false;
  }
  io.ch.rewind(h.channel);
  std::string skipped;
  for (int n = 0; n < h.line_count; ++n) {
    bool ended = false;
    try {
      ended = !io.ch.input(h.channel).next_record(skipped);
    } catch (const std::exception&) {
      error_number(io, prefix + ": error reading file with LU-number ", h.channel);
      error_line(io, h);
      h.failed = true;
      return false;
    }
    if (ended) {
      error_number(io, prefix + ": end of file found - LU-number: ", h.channel);
      h.at_eof = true;
      return false;
    }
  }
  return true;
}

}  // namespace xml_detail

using namespace xml_detail;

namespace {

bool begins(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

std::string left_adjusted(std::string_view text) { return std::string(ltrim(text)); }

// Entities in one pass, as XML decodes them: "&amp;lt;" gives "&lt;".
void decode_entities(std::string& text) {
  // Only these three entities are decoded; any other '&' sequence is copied as it stands, e.g.
  // "a&gt;b&quot;" gives "a>b&quot;".
  static constexpr std::string_view entity[3] = {"&amp;", "&gt;", "&lt;"};
  static constexpr char character[3] = {'&', '>', '<'};
  if (text.find('&') == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&')
      for (int k = 0; k < 3; ++k)
        if (std::string_view(text).substr(i, entity[k].size()) == entity[k]) {
          out += character[k];
          i += entity[k].size();
          replaced = true;
          break;
        }
    if (!replaced) out += text[i++];
  }
  text = std::move(out);
}

// The data lines: from the text after the tag up to the next tag (for a comment: up to its
// "-->").  False when the handle was refused.
bool read_data_lines(XmlIo& io, XMLFILE_T& h, XmlTag& t, const XmlSlots& slots, bool comment) {
  for (;;) {
    const auto k = comment ? h.line.find("-->") : h.line.find('<');
    // The limit is checked before storing, so at most data_lines entries are kept, and with
    // data_lines 0 every call marks its data dropped. The unread text stays in h.line.
    if (static_cast<int>(t.data.size()) + 1 > slots.data_lines) {
      error_text(io, "XML_GET - more data lines than could be stored: ", h.line);
      error_line(io, h);
      h.data_dropped = true;
      return true;
    }
    std::string data;
    if (k != std::string::npos) {
      data = rtrim(std::string_view(h.line).substr(0, k));
      // A comment's "-->" left here is taken by the next XML_GET as an end tag.
      h.line.erase(0, k);
    } else {
      data = rtrim(h.line);
    }
    // The text of a comment is never read: only the lines a caller may read must fit.
    if (!comment && static_cast<int>(data.size()) > slots.data_width) {
      refuse(io, h, xml_too_long("data line", slots.data_width));
      return false;
    }
    t.data.push_back(std::move(data));
    if (k != std::string::npos) return true;
    std::string next;
    switch (next_line(io, h, next, true)) {
      case Got::line:
        h.line = std::move(next);
        break;
      case Got::end:
        detail_number(io, "XML_GET - end of file found - LU-number: ", h.channel);
        h.line.clear();
        h.at_eof = true;
        return true;
      case Got::error:
        error_number(io, "XML_GET - error reading file with LU-number ", h.channel);
        error_line(io, h);
        h.failed = true;
        return true;
      case Got::refused:
        return false;
    }
  }
}

}  // namespace

// The handle is reset, then channels from xml_first_channel upward are tried until one is free;
// having none stops the run.
void XML_OPEN(XmlIo& io, XMLFILE_T& h, std::string_view file_name, bool read) {
  h = XMLFILE_T{};
  h.channel = xml_first_channel;
  const std::string name(rtrim(file_name));
  int unit = xml_first_channel;
  while (unit <= xml_last_channel && io.ch.in_use(unit)) ++unit;
  if (unit > xml_last_channel)
    fatal_stop(io.ch, report_unit(io),
               {"XML_OPEN: no free channel from 10 to 99 for file " + name});
  h.channel = unit;
  if (read && !io.ch.exists(name)) {
    error_text(io, "XML_OPEN: file does not exist:", name);
    h.channel = -1;
    h.failed = true;
    return;
  }
  bool opened = true;
  if (read) {
    opened = io.ch.open_input(unit, name);
  } else {
    try {
      io.ch.open_output(unit, name, OpenStatus::unknown, "chemistry XML file");
    } catch (const std::runtime_error&) {
      opened = false;
    }
  }
  if (!opened) {
    error_text(io, "XML_OPEN: file cannot be opened:", name);
    h.channel = -1;
    h.failed = true;
    return;
  }
  detail_text(io, "XML_OPEN: opened file ", name);
  detail_number(io, "at LU-number: ", unit);
  // The stored name is cut to xml_file_name_length for error records.
  h.file_name = name.substr(0, xml_file_name_length);
  if (!read) {
    io.ch.write_line(unit, "<?xml version=\"1.0\"?>");
    return;
  }
  // Declaration lines ("<?...?>") are passed over whole, whatever else they hold.
  for (;;) {
    std::string text;
    // TABs count as blanks here as in every line XML_GET reads, so that a first tag indented
    // by a TAB is read as a tag.
    const Got got = next_line(io, h, text, true);
    // A refused line has already closed and failed the handle.
    if (got == Got::refused) return;
    if (got != Got::line) {
      error_number(io, "XML_OPEN: error reading file with LU-number: ", unit);
      error_text(io, "Possibly no line starting with \"<?xml\"", "");
      XML_CLOSE(io, h);
      h.failed = true;
      return;
    }
    h.line = left_adjusted(text);
    // The first line without "<?" anywhere, even a blank one, becomes h.line, and XML_GET starts
    // from it.
    if (h.line.find("<?") == std::string::npos) return;
    if (h.line.find("?>") != std::string::npos) continue;
    error_number(io, "XML_OPEN: error reading file with LU-number: ", unit);
    error_text(io, "Line starting with \"<?xml\" should end with \"?>\"", "");
    h.failed = true;
    return;
  }
}

// Only the options that are set change anything; trim_data and truncation_fatal belong to this
// handle, while the report settings are on io and so affect every handle using it.
void XML_OPTIONS(XmlIo& io, XMLFILE_T& h, const XmlOptions& o) {
  if (o.trim_data) h.trim_data = *o.trim_data;
  if (o.truncation_fatal) h.truncation_fatal = *o.truncation_fatal;
  if (o.report_channel) io.report_channel = *o.report_channel;
  if (o.report_errors) io.report_errors = *o.report_errors;
  if (o.report_details) io.report_details = *o.report_details;
}

// The tag result and the dropped flags are reset on each call, but failed and at_eof are not, and
// t.tag keeps its old value when no tag is found.
void XML_GET(XmlIo& io, XMLFILE_T& h, XmlTag& t, const XmlSlots& slots) {
  t.end_tag = false;
  t.attribs.clear();
  t.data.clear();
  h.attribs_dropped = false;
  h.data_dropped = false;
  if (h.channel < 0) {
    // Nothing can come of a closed file: a reader that goes on must see that it cannot.
    detail_text(io, "XML_GET on closed file ", "");
    h.failed = true;
    return;
  }

  // Join the tag: a tag may span lines.
  while (h.line.find('>') == std::string::npos) {
    std::string next;
    const Got got = next_line(io, h, next, true);
    if (got == Got::refused) return;
    if (got != Got::line) {
      h.failed = true;
      error_text(io, "XML_GET - end of tag not found ", "(buffer too small?)");
      error_line(io, h);
      XML_CLOSE(io, h);
      return;
    }
    // Joined with one blank; a blank line is replaced (a tag after a blank line, such as the
    // first tag after the declaration, must begin the text to be read as a tag).
    std::string joined(rtrim(h.line));
    // A blank h.line gets no leading blank, so the joined text still begins with the tag.
    if (!joined.empty()) joined += ' ';
    joined += ltrim(next);
    if (joined.size() > static_cast<std::size_t>(xml_line_length)) {
      refuse(io, h, "Error: tag longer than " + std::to_string(xml_line_length) + " characters");
      return;
    }
    h.line = std::move(joined);
  }

  // The name ends at the first blank, or at the first ">" when that comes first (then the tag
  // has no attributes).
  const std::size_t blank = std::min(h.line.find(' '), h.line.size());
  const std::size_t gt = h.line.find('>');
  const bool has_attribs = !(gt < blank);
  const std::size_t e = has_attribs ? blank : gt;
  const std::string_view line(h.line);
  auto between = [&](std::size_t from) {
    return std::string(e > from ? line.substr(from, e - from) : std::string_view());
  };
  bool tag_taken = true;
  std::string name;
  // The "-->" left by a comment's data is taken as an end tag, with the rest of the name after it.
  if (begins(line, "-->")) {
    t.end_tag = true;
    name = between(3);
  } else if (begins(line, "</")) {
    t.end_tag = true;
    name = between(2);
  } else if (begins(line, "<")) {
    name = between(1);
    // "<Name/>": the empty element of that name.
    if (!has_attribs && name.size() > 1 && name.back() == '/') {
      name.pop_back();
      t.end_tag = true;
    }
    detail_text(io, "XML_GET - tag found: ", name);
  } else {
    tag_taken = false;  // text that does not begin with a tag: the tag keeps its value
  }
  if (tag_taken) {
    // Only the trimmed name is checked against tag_width; a longer one refuses the handle.
    if (static_cast<int>(rtrim(name).size()) > slots.tag_width) {
      refuse(io, h, xml_too_long("tag name", slots.tag_width));
      return;
    }
    t.tag = std::move(name);
    // e+1 passes over the blank or the '>' that ended the name.
    h.line = left_adjusted(line.substr(e + 1));
  } else {
    h.line = left_adjusted(line);
  }

  // A comment: its text runs to its "-->".  A comment written without blanks ("<!--old-->")
  // ended with its own tag name: what follows it is read as after any other tag, so that the
  // elements after it are not taken for comment text.
  const bool comment = begins(t.tag, "!--") && !(t.tag.size() >= 5 && t.tag.ends_with("--"));

  // Each pass reads one pair while a '=' comes before the next '>'; otherwise it ends the tag,
  // either at "/>" (an empty element) or at '>'.
  if (has_attribs && !comment && !is_blank(h.line)) {
    for (;;) {
      const auto q = h.line.find('=');
      const auto g = h.line.find('>');
      if (q == std::string::npos || g == std::string::npos || g < q) {
        if (g != std::string::npos && g > 0 && h.line[g - 1] == '/') {
          t.end_tag = true;  // an empty element
          h.line = left_adjusted(std::string_view(h.line).substr(g + 1));
        } else if (g == std::string::npos) {
          h.failed = true;
          error_text(io, "XML_GET - wrong ending of tag ", h.line);
          error_line(io, h);
          XML_CLOSE(io, h);
          return;
        } else {
          h.line = left_adjusted(std::string_view(h.line).substr(g + 1));
        }
        break;
      }
      // Beyond slots.attribs, the rest of the line, including the tag's end, is discarded, so data
      // starts with the next line.
      if (static_cast<int>(t.attribs.size()) + 1 > slots.attribs) {
        error_text(io, "XML_GET - more attributes than could be stored: ", h.line);
        error_line(io, h);
        h.attribs_dropped = true;
        h.line.clear();
        break;
      }
      XmlAttrib& a = t.attribs.emplace_back();
      a.name = rtrim(ltrim(std::string_view(h.line).substr(0, q)));
      if (static_cast<int>(a.name.size()) > slots.attrib_width) {
        refuse(io, h, xml_too_long("attribute name", slots.attrib_width));
        return;
      }
      h.line = left_adjusted(std::string_view(h.line).substr(q + 1));
      const auto open = h.line.find('"');
      // The value lies between the first two double quotes after '='; single quotes are not taken
      // as delimiters.
      const auto close = open == std::string::npos ? open : h.line.find('"', open + 1);
      if (close == std::string::npos) {
        h.failed = true;
        error_text(io, "XML_GET - malformed attribute-value pair: ", h.line);
        error_line(io, h);
        XML_CLOSE(io, h);
        return;
      }
      // Only the right side of the value is trimmed; leading blanks inside the quotes are kept.
      const std::string_view value = rtrim(std::string_view(h.line).substr(open + 1, close - open - 1));
      if (static_cast<int>(value.size()) > slots.attrib_width) {
        refuse(io, h, xml_too_long("attribute value", slots.attrib_width));
        return;
      }
      a.value = value;
      h.line = left_adjusted(std::string_view(h.line).substr(close + 1));
      if (is_blank(h.line)) break;  // the tag is taken as ended
    }
  }

  // False means the handle was refused and is already closed, so no trimming or reporting follows.
  if (!read_data_lines(io, h, t, slots, comment)) return;

  // Leading and trailing blank lines are dropped and each line is left-adjusted; blank lines
  // between data lines stay.
  if (h.trim_data) {
    auto first = std::find_if(t.data.begin(), t.data.end(), [](const std::string& d) { return !is_blank(d); });
    t.data.erase(t.data.begin(), first);
    for (auto& d : t.data) d = left_adjusted(d);
    while (!t.data.empty() && is_blank(t.data.back())) t.data.pop_back();
  }
  // Decoding comes last, so "&lt;" in data is never taken for a tag while the lines are split.
  for (auto& d : t.data) decode_entities(d);
  detail_number(io, "XML_GET - number of attributes: ", static_cast<long long>(t.attribs.size()));
  detail_number(io, "XML_GET - number of data lines: ", static_cast<long long>(t.data.size()));
}

// False at end of file, after a failure, or after a truncation when truncation_fatal is set.
bool XML_OK(const XMLFILE_T& h) {
  return !(h.at_eof || h.failed || ((h.attribs_dropped || h.data_dropped) && h.truncation_fatal));
}

// Reports truncation by the last XML_GET, whether or not it counts as fatal.
bool XML_TRUNCATED(const XMLFILE_T& h) { return h.attribs_dropped || h.data_dropped; }

// Unlike XML_OK, this ignores end of file.
bool XML_FAILED(const XMLFILE_T& h) {
  return h.failed || ((h.attribs_dropped || h.data_dropped) && h.truncation_fatal);
}

// The first name that same_name matches wins; returns its 1-based position, or -1 with value left
// unchanged.
int XML_FINDATTRIB(std::span<const XmlAttrib> attribs, std::string_view name, std::string& value) {
  for (std::size_t i = 0; i < attribs.size(); ++i)
    if (same_name(attribs[i].name, name)) {
      value = attribs[i].value;
      return static_cast<int>(i) + 1;
    }
  return -1;
}

std::string xml_error_record(const XMLFILE_T& h, std::string_view message) {
  return located_error_record(message, h.line_count, h.file_name);
}

std::string located_error_record(std::string_view message, int line, std::string_view file_name) {
  return fio::list_record(
      {rtrim(message), " - at or near line", line, " - in file ", rtrim(file_name)});
}

// Written to the report channel whatever the report flags are.
void XML_ERROR(XmlIo& io, const XMLFILE_T& h, std::string_view message) {
  io.ch.write_line(report_unit(io), xml_error_record(h, message));
}

// Closing twice does nothing; channel -1 is what marks the handle as closed.
void XML_CLOSE(XmlIo& io, XMLFILE_T& h) {
  if (h.channel < 0) return;
  detail_number(io, "XML_CLOSE: Closing file with LU-number ", h.channel);
  io.ch.close(h.channel);
  h.channel = -1;
}

// The result of reread is not passed on; the handle's flags record a failure.
void XML_REPOSITION(XmlIo& io, XMLFILE_T& h) { reread(io, h, "XML_REPOSITION"); }

std::string xml_too_long(std::string_view what, int width) {
  return "Error: " + std::string(what) + " longer than " + std::to_string(width) + " characters";
}

}  // namespace porvane::chem
