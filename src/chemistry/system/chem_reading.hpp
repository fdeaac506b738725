// What every reader of the chemical-system file shares: the room it gives XML_GET, its error
// stop, the search for its block, and the reading of tags inside an element that must end
// before the file does.
#pragma once

#include <string>
#include <string_view>

#include "chemistry/system/xml_file.hpp"

namespace porvane::chem {

// A tag of 80 characters, 20 attributes of 80 characters, 100 data lines of 200 characters:
// what a reader takes from the tags it acts on.
inline constexpr XmlSlots chem_slots{80, 20, 80, 100, 200};

// The longest attribute value of the file: the Form of a component.
inline constexpr int chem_form_width = 200;

// What the searches for a block take from the tags they pass over, and the component reader
// from its Components: values as long as a Form, so that a search passes over every block of
// the file, the components included, whatever their order.
inline constexpr XmlSlots chem_scan_slots{chem_slots.tag_width, chem_slots.attribs,
                                          chem_form_width, chem_slots.data_lines,
                                          chem_slots.data_width};

// XML_ERROR with the message, then the run stops; the message goes to standard error as well.
[[noreturn]] void chem_stop(XmlIo& io, const XMLFILE_T& r, std::string_view message);

// Opens a file that the chemistry reads besides its XML files (a PHREEQC output file or
// database) on the first channel from 10 to 99 that nothing holds.  A missing file stops the
// run with "Error opening file: " and its name (on the report channel).
int open_chem_input(XmlIo& io, const std::string& name);

// The next tag inside element within.  The run stops when the reader cannot go on (the file
// ends or cannot be read inside the element: "Error: unexpected end of file in PhaseS"), and
// when the tag held more attributes than a reader takes (the dropped rest would hold the end of
// an empty element).
void chem_next(XmlIo& io, XMLFILE_T& r, XmlTag& t, std::string_view within,
               const XmlSlots& slots = chem_slots);

// Reads on from the tag t to the first tag named name (t itself when it is one); false when
// the file ends (or the reader could not start) before one.  The tags passed over may hold
// values as long as a Form; the tag found must keep to what its reader takes (chem_slots),
// else the run stops ("Error: attribute value longer than 80 characters"), as it stops when
// the reading fails ("Error: XML reading failed before PhaseS").
bool seek_block(XmlIo& io, XMLFILE_T& r, XmlTag& t, std::string_view name);

bool is_tag(const XmlTag& t, std::string_view name);  // without regard to case
bool is_end_of(const XmlTag& t, std::string_view name);

// Reads tags until the end of element name; nothing when t is already its end (or the
// element was empty).
void read_to_end(XmlIo& io, XMLFILE_T& r, XmlTag& t, std::string_view name);

// The number an attribute gives (the first item of its value), or dflt when the attribute is
// absent.  A value that is not a number stops the run.
double attr_number(XmlIo& io, const XMLFILE_T& r, const XmlTag& t, std::string_view name, double dflt);

// The check of every amount the chemistry reads (a concentration, a volume fraction, a
// density, a molar volume, a pressure): empty when the value v is at least 0 (above 0 with
// positive, for an amount that another is divided by or that scales one), else the refusal
// naming what it is, whose it is and the setting that gave it as its file writes it:
// "Error: the concentration of species Ca+2 is negative: Conc="-1e-3"", "Error: the molar
// volume of phase Calcite is not positive: MolVol="0"".
std::string amount_refusal(double v, std::string_view what, std::string_view setting,
                           bool positive = false);

// The number of an attribute that is an amount, as attr_number, checked by amount_refusal
// with the value as written; a refusal stops the run.
double attr_amount(XmlIo& io, const XMLFILE_T& r, const XmlTag& t, std::string_view name,
                   double dflt, std::string_view what, bool positive = false);

// The stop of a chemistry reader of a file that is no XML file (a PHREEQC output file or
// database) at a line of it: the message with the line and the file as XML_ERROR writes them
// ("... - at or near line 44 - in file gas.out"), on the report channel.
[[noreturn]] void chem_stop_at(Channels& ch, int report, std::string_view message, int line,
                               std::string_view file_name);

}  // namespace porvane::chem
