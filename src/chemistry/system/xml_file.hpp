// The line-oriented XML reader and writer of the chemistry files (<root>_ChemSys.xml,
// <root>_LocalChem.xml).
//
// Not a general XML parser: it works on text lines and hands out one tag at a time (its name,
// whether it ends an element, its attributes, and the lines of text that follow it up to the
// next tag).  It keeps no list of open elements; what the tree means is left to the callers.
//
// A handle (XMLFILE_T) is a plain value that holds the channel number of its file and the text
// not yet parsed.  Copies share the channel: a reader hands a copy to a sub-reader, lets it read
// ahead, and afterwards puts the file back where its own handle expects it (XML_REPOSITION:
// rewind and re-read line_count lines).  The channels and the report settings that all handles
// share live in an XmlIo object owned by the caller.
//
// Reports (error reports when report_errors or report_details is set, detail reports only
// with report_details) go to report_channel, -1 meaning standard output.  XML_ERROR writes
// whatever the settings are.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/channels.hpp"
#include "chemistry/system/chem_text.hpp"

namespace porvane::chem {

inline constexpr int xml_line_length = 1000;      // longest line (and joined tag) read
inline constexpr int xml_file_name_length = 60;   // file name kept for the error reports
inline constexpr int xml_first_channel = 10;      // channels the XML files are opened on
inline constexpr int xml_last_channel = 99;
inline constexpr int xml_max_indent = 300;        // the writer's indentation: 3 per level

// The handle of one XML file.
struct XMLFILE_T {
  std::int32_t channel = -1;     // channel of the open file, -1 when closed
  std::int32_t depth = 0;        // elements open in the writer
  std::int32_t line_count = 0;   // lines read from the channel since XML_OPEN
  bool trim_data = false;        // option: tidy the data lines
  bool truncation_fatal = false; // option: dropped attributes or data lines end XML_OK
  bool attribs_dropped = false;  // the last XML_GET met more attributes than the caller takes
  bool data_dropped = false;     // the last XML_GET met more data lines than the caller takes
  bool at_eof = false;           // the end of the file was reached among data lines
  bool failed = false;           // opening or reading failed
  std::string line;              // the text not yet parsed
  std::string file_name;         // cut to 60 characters
};

// The report settings shared by every handle, with the channels the files are opened on.
struct XmlIo {
  explicit XmlIo(Channels& channels) : ch(channels) {}
  // The channel the reports go to.
  int report_unit() const { return report_channel < 0 ? Channels::console : report_channel; }
  Channels& ch;
  int report_channel = -1;  // -1: standard output
  bool report_errors = false;
  bool report_details = false;
};

struct XmlAttrib {
  std::string name;
  std::string value;
};

// How much one XML_GET may hand its caller: a tag name, a table of attribute pairs and a list
// of data lines, each text of a given width.  A text longer than its slot is refused (an error
// report through XML_ERROR, the handle failed and closed), never cut.  More attributes or data
// lines than the caller takes are dropped as the flags attribs_dropped and data_dropped tell.
struct XmlSlots {
  int tag_width = 80;
  int attribs = 20;
  int attrib_width = 80;
  int data_lines = 100;
  int data_width = 200;
};

// What XML_GET hands out.  The tag keeps its former value when the text read does not begin
// with a tag; the attribute and data-line counts are the sizes of the two lists.
struct XmlTag {
  std::string tag;
  bool end_tag = false;
  std::vector<XmlAttrib> attribs;
  std::vector<std::string> data;
};

// Opens a file for reading (read true) or writing on the first channel from 10 to 99 that is
// not in use.  Reading: the declaration lines ("<?...?>") are passed over and line holds the
// first text to parse; a missing or unreadable file leaves the handle closed and failed.
// Writing: the declaration line "<?xml version="1.0"?>" is written.  With no free channel the
// run stops.
void XML_OPEN(XmlIo& io, XMLFILE_T& h, std::string_view file_name, bool read);

// Options of a handle and the shared report settings; an absent value is left unchanged.
struct XmlOptions {
  std::optional<bool> trim_data = std::nullopt;
  std::optional<bool> truncation_fatal = std::nullopt;
  std::optional<int> report_channel = std::nullopt;
  std::optional<bool> report_errors = std::nullopt;
  std::optional<bool> report_details = std::nullopt;
};
void XML_OPTIONS(XmlIo& io, XMLFILE_T& h, const XmlOptions& options);

// Reads the next tag of the file.  On a closed handle it returns nothing and marks the handle
// failed.
void XML_GET(XmlIo& io, XMLFILE_T& h, XmlTag& t, const XmlSlots& slots = {});

// Whether the reader may go on: neither at the end of the file nor failed, nor (with
// truncation_fatal) short of room for the last tag.
bool XML_OK(const XMLFILE_T& h);
bool XML_TRUNCATED(const XMLFILE_T& h);  // attribs_dropped or data_dropped
bool XML_FAILED(const XMLFILE_T& h);     // as XML_OK without the end of the file, negated

// The position (from 1) of the first attribute whose name equals name without regard to case
// and trailing blanks, its value copied into value; -1 (value unchanged) when none does.
int XML_FINDATTRIB(std::span<const XmlAttrib> attribs, std::string_view name, std::string& value);

// One line on the report channel, whatever the report settings: the message, the line number
// and the file name.  The caller decides what follows (the chemistry readers stop the run).
void XML_ERROR(XmlIo& io, const XMLFILE_T& h, std::string_view message);
// The record XML_ERROR writes.
std::string xml_error_record(const XMLFILE_T& h, std::string_view message);
// The same record for a line of any file: "<message> - at or near line <n> - in file <name>".
std::string located_error_record(std::string_view message, int line, std::string_view file_name);

// Closes the file of the handle; a closed handle stays closed.
void XML_CLOSE(XmlIo& io, XMLFILE_T& h);

// Puts the file back where the handle expects it after a copy of the handle has read ahead:
// rewinds the channel and reads line_count lines again.  A file that cannot be rewound or
// read again marks the handle failed (or at its end), with an error report.
void XML_REPOSITION(XmlIo& io, XMLFILE_T& h);

// The refusal of a text longer than its slot: "Error: attribute value longer than 80
// characters" for what = "attribute value" and width 80.
std::string xml_too_long(std::string_view what, int width);

// The writer: one element (kind "elem"), the start of one ("open", one level deeper) or its
// end ("close"), indented by 3 blanks per open level.  The attribute names and values are
// left-adjusted in place; attributes with a blank value are left out; nothing is escaped.
// Any other kind, and a closed handle, write nothing.
void XML_PUT(XmlIo& io, XMLFILE_T& h, std::string_view tag, std::span<XmlAttrib> attribs,
             std::span<const std::string> data, std::string_view kind);

// The number of elements called name that lie ahead of the reader inside the enclosing
// element; the reader is left where it was.  current is the result of the reader's last
// XML_GET.
int XML_COUNTTAGS(XmlIo& io, XMLFILE_T& h, const XmlTag& current, std::string_view name,
                  std::string_view enclosing);

// Reads a whole file and hands every element to the caller's handlers; a handler sets the
// error flag to stop the reading.  A start tag reaches the start and data handlers, an end
// tag the end handler, an empty element with attributes all three.
struct XmlHandlers {
  std::function<void(std::string_view tag, std::span<const XmlAttrib> attribs, bool& error)> start;
  std::function<void(std::string_view tag, std::span<const std::string> data, bool& error)> data;
  std::function<void(std::string_view tag, bool& error)> end;
};
void XML_DISPATCH(XmlIo& io, std::string_view file_name, const XmlSlots& slots,
                  const XmlHandlers& handlers, std::optional<int> report_channel, bool& error);

}  // namespace porvane::chem
