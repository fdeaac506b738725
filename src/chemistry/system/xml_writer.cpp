// The writer of the XML module, the counting of the elements ahead of a reader and the reading
// of a whole file through handlers.
#include <algorithm>

#include "chemistry/system/xml_file.hpp"
#include "chemistry/system/xml_internal.hpp"

namespace porvane::chem {

using namespace xml_detail;

namespace {

// Gives 3 blanks per open level, clamped to 0..300 blanks; a negative depth (more closes than
// opens) gives no indentation, and depth 4 gives 12 blanks.
std::string indentation(int depth) {
  return std::string(static_cast<std::size_t>(std::clamp(3 * depth, 0, xml_max_indent)), ' ');
}

// "<tag" and every attribute whose value is not blank.
std::string start_of_tag(int depth, std::string_view tag, std::span<const XmlAttrib> attribs) {
  std::string out = indentation(depth);
  out += '<';
  out += tag;
  for (const XmlAttrib& a : attribs) {
    if (is_blank(a.value)) continue;
    out += ' ';
    out += rtrim(a.name);
    out += "=\"";
    out += rtrim(a.value);
    out += '"';
  }
  return out;
}

}  // namespace

// The attribute names and values are left-trimmed in the caller's table before the channel and
// kind checks, so this happens even when nothing is written.
void XML_PUT(XmlIo& io, XMLFILE_T& h, std::string_view tag, std::span<XmlAttrib> attribs,
             std::span<const std::string> data, std::string_view kind) {
  for (XmlAttrib& a : attribs) {
    a.name = ltrim(a.name);
    a.value = ltrim(a.value);
  }
  if (h.channel < 0) return;
  if (kind == "open") {
    io.ch.write_line(h.channel, start_of_tag(h.depth, tag, attribs) + ">");
    ++h.depth;
  } else if (kind == "close") {
    // The depth drops before the line is written, so the end tag lines up with its start tag.
    --h.depth;
    io.ch.write_line(h.channel, indentation(h.depth) + "</" + std::string(tag) + ">");
  } else if (kind == "elem") {
    const bool any_value = std::any_of(attribs.begin(), attribs.end(),
                                       [](const XmlAttrib& a) { return !is_blank(a.value); });
    const bool any_data = std::any_of(data.begin(), data.end(),
                                      [](const std::string& d) { return !is_blank(d); });
    // An element with no non-blank attribute value and no non-blank data line is left out
    // entirely.
    if (!any_value && !any_data) return;
    std::string out = start_of_tag(h.depth, tag, attribs);
    if (data.empty()) {
      io.ch.write_line(h.channel, out + "/>");
      return;
    }
    // With data {"a", "b"} the lines are "<t x="1"> a" and " b </t>": each later data line goes on
    // a line of its own after one blank.
    out += "> ";
    out += rtrim(data[0]);
    for (std::size_t i = 1; i < data.size(); ++i) {
      io.ch.write_line(h.channel, out);
      out.assign(1, ' ');
      out += rtrim(data[i]);
    }
    out += " </";
    out += tag;
    out += '>';
    io.ch.write_line(h.channel, out);
  }
}

int XML_COUNTTAGS(XmlIo& io, XMLFILE_T& h, const XmlTag& current, std::string_view name,
                  std::string_view enclosing) {
  // When the reader stands on the end tag of the enclosing element, nothing lies ahead.
  if (current.end_tag && same_name(current.tag, enclosing)) return 0;
  // The copy shares the channel and moves it, so reread must put the file back at h.line_count
  // lines afterwards.
  XMLFILE_T copy = h;
  XmlTag t = current;
  int count = 0;
  while (XML_OK(copy)) {
    XML_GET(io, copy, t);
    // Only end tags are counted, so each element counts once, and the scan stops at the enclosing
    // element's end tag.
    if (!t.end_tag) continue;
    if (same_name(t.tag, name))
      ++count;
    else if (same_name(t.tag, enclosing))
      break;
  }
  reread(io, h, "XML_COUNTTAGS");
  return count;
}

void XML_DISPATCH(XmlIo& io, std::string_view file_name, const XmlSlots& slots,
                  const XmlHandlers& handlers, std::optional<int> report_channel, bool& error) {
  if (report_channel) io.report_channel = *report_channel;
  // Detail reports are switched off in the shared settings and stay off after the call.
  io.report_details = false;
  XMLFILE_T h;
  XML_OPEN(io, h, file_name, true);
  error = false;
  XmlTag t;
  for (;;) {
    XML_GET(io, h, t, slots);
    // Reaching the end of the file ends the loop quietly; only a failed handle reports and sets
    // error.
    if (!XML_OK(h)) {
      if (h.failed) {
        io.ch.write_list(report_unit(io), {"Error reading XML file!"});
        error = true;
      }
      break;
    }
    // A bare end tag skips the start and data handlers; an end tag that carries attributes reaches
    // all three.
    if (!(t.end_tag && t.attribs.empty())) {
      if (handlers.start) handlers.start(t.tag, t.attribs, error);
      if (error) break;
      if (handlers.data) handlers.data(t.tag, t.data, error);
      if (error) break;
    }
    if (t.end_tag) {
      if (handlers.end) handlers.end(t.tag, error);
      if (error) break;
    }
  }
  XML_CLOSE(io, h);
}

}  // namespace porvane::chem
