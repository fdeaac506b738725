// What every reader of the chemical-system file shares: the room it gives XML_GET, its error
// stop, and the reading of tags inside an element that must end before the file does.
#pragma once

#include <string_view>

#include "chemistry/system/xml_file.hpp"

namespace porvane::chem {

// A tag of 80 characters, 20 attributes of 80 characters, 100 data lines of 200 characters.
inline constexpr XmlSlots chem_slots{80, 20, 80, 100, 200};

// XML_ERROR with the message, then the run stops.
[[noreturn]] void chem_stop(XmlIo& io, const XMLFILE_T& r, std::string_view message);

// The next tag inside element within.  The run stops when the reader cannot go on (the file
// ends or cannot be read inside the element: "Error: unexpected end of file in PhaseS"), and
// when the tag held more attributes than a reader takes (the dropped rest would hold the end of
// an empty element).
void chem_next(XmlIo& io, XMLFILE_T& r, XmlTag& t, std::string_view within,
               const XmlSlots& slots = chem_slots);

bool is_tag(const XmlTag& t, std::string_view name);  // without regard to case
bool is_end_of(const XmlTag& t, std::string_view name);

// Reads tags until the end of element name; nothing when t is already its end (or the
// element was empty).
void read_to_end(XmlIo& io, XMLFILE_T& r, XmlTag& t, std::string_view name);

// The number an attribute gives (the first item of its value), or dflt when the attribute is
// absent.  A value that is not a number stops the run.
double attr_number(XmlIo& io, const XMLFILE_T& r, const XmlTag& t, std::string_view name, double dflt);

}  // namespace porvane::chem
