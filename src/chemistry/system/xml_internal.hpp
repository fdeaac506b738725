// What the reader and the writer of the XML module share: the reports and the reading of lines.
#pragma once

#include <string>
#include <string_view>

#include "chemistry/system/xml_file.hpp"

namespace porvane::chem::xml_detail {

int report_unit(const XmlIo& io);
// Error reports (written with report_errors or report_details) and detail reports (with
// report_details): the message and a text, or the message and a number; error_line adds the
// line "   At or near line" with the line count.
void error_text(XmlIo& io, std::string_view message, std::string_view text);
void error_number(XmlIo& io, std::string_view message, long long n);
void error_line(XmlIo& io, const XMLFILE_T& h);
void detail_text(XmlIo& io, std::string_view message, std::string_view text);
void detail_number(XmlIo& io, std::string_view message, long long n);

enum class Got { line, end, error, refused };
// The next line of the handle's file, counted, without its trailing blanks, TABs turned into
// blanks when asked.  A line longer than xml_line_length is refused: an error report through
// XML_ERROR, the handle failed and closed.
Got next_line(XmlIo& io, XMLFILE_T& h, std::string& out, bool tabs_to_blanks);
// XML_ERROR, then the handle failed and closed.
void refuse(XmlIo& io, XMLFILE_T& h, std::string_view message);
// Rewinds the handle's channel and reads line_count lines again; on failure sets failed (or
// at_eof at the end of the file) with the error reports of who ("XML_COUNTTAGS").
bool reread(XmlIo& io, XMLFILE_T& h, std::string_view who);

}  // namespace porvane::chem::xml_detail
