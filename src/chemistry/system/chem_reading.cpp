/*
 * Shared reading steps for the chemical-system readers. seek_block finds a named tag, chem_next
 * advances inside an element, and read_to_end reads on to its end; each stops the run when the
 * file ends or fails to read. attr_number reads a numeric attribute, and attr_amount adds the sign
 * check of amount_refusal. Every stop goes through chem_stop_at, which writes the message with the
 * reader's line and file to the report channel and then stops.
 */
#include "chemistry/system/chem_reading.hpp"

#include <string>

#include "base/fatal.hpp"

namespace porvane::chem {

void chem_stop(XmlIo& io, const XMLFILE_T& r, std::string_view message) {
  chem_stop_at(io.ch, io.report_unit(), message, r.line_count, r.file_name);
}

// Takes the lowest free channel from xml_first_channel up. The run stops when every channel to
// xml_last_channel is held, or when the file is missing or will not open.
int open_chem_input(XmlIo& io, const std::string& name) {
  int u = xml_first_channel;
  while (u <= xml_last_channel && io.ch.in_use(u)) ++u;
  if (u > xml_last_channel)
    fatal_stop(io.ch, io.report_unit(), {"Error: no free channel to open " + name});
  if (!io.ch.exists(name) || !io.ch.open_input(u, name))
    fatal_stop(io.ch, io.report_unit(), {"Error opening file: " + name});
  return u;
}

void chem_next(XmlIo& io, XMLFILE_T& r, XmlTag& t, std::string_view within,
               const XmlSlots& slots) {
  // End of file is checked before a general read failure, so an early end gets its own message.
  XML_GET(io, r, t, slots);
  if (r.at_eof) chem_stop(io, r, "Error: unexpected end of file in " + std::string(within));
  if (!XML_OK(r)) chem_stop(io, r, "Error: XML reading failed in " + std::string(within));
  if (r.attribs_dropped)
    chem_stop(io, r, "Error: more than " + std::to_string(slots.attribs) + " attributes in " +
                         t.tag);
}

bool seek_block(XmlIo& io, XMLFILE_T& r, XmlTag& t, std::string_view name) {
  while (!is_tag(t, name)) {
    if (!XML_OK(r)) return false;
    XML_GET(io, r, t, chem_scan_slots);
    if (XML_FAILED(r)) chem_stop(io, r, "Error: XML reading failed before " + std::string(name));
    // A matching tag read at the end of the file is still found; only end of file without a match
    // returns false.
    if (!is_tag(t, name) && r.at_eof) return false;
  }
  if (r.attribs_dropped)
    chem_stop(io, r, "Error: more than " + std::to_string(chem_slots.attribs) + " attributes in " +
                         t.tag);
  // The passed tags were read with values up to chem_form_width long. The tag found must keep its
  // names and values within chem_slots.attrib_width, so a 150-character value on it stops the run.
  const auto width = static_cast<std::size_t>(chem_slots.attrib_width);
  for (const XmlAttrib& a : t.attribs)
    for (const auto& [what, text] : {std::pair{"name", &a.name}, std::pair{"value", &a.value}})
      if (text->size() > width)
        chem_stop(io, r, xml_too_long(std::string("attribute ") + what, chem_slots.attrib_width));
  return true;
}

bool is_tag(const XmlTag& t, std::string_view name) { return same_name(t.tag, name); }

bool is_end_of(const XmlTag& t, std::string_view name) { return t.end_tag && is_tag(t, name); }

void read_to_end(XmlIo& io, XMLFILE_T& r, XmlTag& t, std::string_view name) {
  while (!is_end_of(t, name)) chem_next(io, r, t, name);
}

double attr_number(XmlIo& io, const XMLFILE_T& r, const XmlTag& t, std::string_view name, double dflt) {
  std::string value;
  // An absent attribute gives dflt without a check. A value such as "2.5 mol" gives 2.5, its first
  // item.
  if (XML_FINDATTRIB(t.attribs, name, value) < 0) return dflt;
  double v = 0;
  if (!first_number(value, v))
    chem_stop(io, r, "Error: the value of " + std::string(name) + " is not a number");
  return v;
}

std::string amount_refusal(double v, std::string_view what, std::string_view setting,
                           bool positive) {
  // Comparisons with NaN are false, so NaN is refused in both modes. With positive, 0 is refused
  // as not positive.
  if (positive ? v > 0.0 : v >= 0.0) return {};
  return "Error: the " + std::string(what) + (positive ? " is not positive: " : " is negative: ") +
         std::string(setting);
}

double attr_amount(XmlIo& io, const XMLFILE_T& r, const XmlTag& t, std::string_view name,
                   double dflt, std::string_view what, bool positive) {
  const double v = attr_number(io, r, t, name, dflt);
  std::string value;
  // The raw text is looked up again for the message. When the attribute is absent the text stays
  // empty, so a refused dflt is reported as name="".
  XML_FINDATTRIB(t.attribs, name, value);
  const std::string refusal =
      amount_refusal(v, what, std::string(name) + "=\"" + std::string(rtrim(ltrim(value))) + "\"",
                     positive);
  if (!refusal.empty()) chem_stop(io, r, refusal);
  return v;
}

void chem_stop_at(Channels& ch, int report, std::string_view message, int line,
                  std::string_view file_name) {
  const std::string record = located_error_record(message, line, file_name);
  ch.write_line(report, record);
  stop_after_message(ch, report, {record});
}

}  // namespace porvane::chem
