/*
 * Reads the ReactionS element into a reaction list and writes one back. read_reaction fills each
 * freshly appended reaction from its Reaction element, checking the Form strictly and reading the
 * RateLaw when Kin is Yes. The list is then reordered so the equilibrium reactions come before the
 * kinetic ones, with nequi and nkin counting each group. Writing rebuilds each Form from the
 * coefficients and nests a RateLaw only in kinetic reactions.
 */
#include <string>
#include <utility>
#include <vector>

#include "base/fortran_format.hpp"
#include "chemistry/system/chem_reading.hpp"
#include "chemistry/system/reaction.hpp"

namespace porvane::chem {

namespace {

// One Reaction element from its start tag t to its end; returns whether it is kinetic.
bool read_reaction(XmlIo& io, REACTION_T& reaction, int n, const PhaseList& phases, int nphases,
                   XMLFILE_T& r, XmlTag& t) {
  std::string value;
  // Without a Name the reaction is named by its 1-based place in the file: the third Reaction read
  // becomes "3".
  reaction.Name = XML_FINDATTRIB(t.attribs, "Name", value) > 0 ? value : std::to_string(n);
  if (XML_FINDATTRIB(t.attribs, "Form", value) < 0) chem_stop(io, r, "Error: Reaction without a Form");
  int ierr = 0;
  std::string errmsg;
  try {
    // strict: a water species not in the system is an error here, not dropped.
    ReactionParseForm(reaction, phases, value, nphases, ierr, errmsg, true);
  } catch (const ChemInputError& e) {
    chem_stop(io, r, e.what());
  }
  if (ierr != 0) chem_stop(io, r, errmsg);
  reaction.LogK = attr_number(io, r, t, "LogK", 0.0);
  bool kinetic = false;
  // Kin is optional and means No when absent; its value is compared lowercased, trailing blanks
  // cut.
  if (XML_FINDATTRIB(t.attribs, "Kin", value) > 0) {
    const std::string kin = lowercase(rtrim(value));
    if (kin == "yes")
      kinetic = true;
    else if (kin != "no")
      chem_stop(io, r, "Error: Kin should be Yes or No");
  }
  // An empty Reaction element has no children, so it cannot hold the rate law a kinetic reaction
  // needs.
  if (t.end_tag) {
    if (kinetic) chem_stop(io, r, "Error: Kinetic reaction without a rate law");
    return kinetic;
  }
  // RateLawReadXml leaves t on the RateLaw end; read_to_end then passes over anything left up to
  // the Reaction end.
  if (kinetic) RateLawReadXml(io, reaction.ratelaw, phases, nphases, r, t);
  read_to_end(io, r, t, "Reaction");
  return kinetic;
}

}  // namespace

void ReactionReadXml(XmlIo& io, ReactionList& reactions, const PhaseList& phases, int nphases,
                     int& nequi, int& nkin, XMLFILE_T r, XmlTag t) {
  reactions.clear();
  nequi = nkin = 0;
  // Everything before the first ReactionS is passed over; a file without one has no reaction.
  if (!seek_block(io, r, t, "ReactionS")) return;
  std::vector<bool> kinetic;
  while (!is_end_of(t, "ReactionS")) {
    chem_next(io, r, t, "ReactionS");
    if (!is_tag(t, "Reaction")) continue;
    REACTION_T& reaction = ReactionAppend(reactions, phases, nphases);
    // n is the list size just after the append, the reaction's 1-based place in the file.
    kinetic.push_back(read_reaction(io, reaction, reactions.size(), phases, nphases, r, t));
  }
  // The equilibrium reactions first, then the kinetic ones, each in file order.
  ReactionList read = std::move(reactions);
  reactions.clear();
  // Stable split in two passes: file order E1 K1 E2 gives E1 E2 K1, with nequi 2 and nkin 1.
  for (const bool kin : {false, true}) {
    int i = 0;
    for (REACTION_T& reaction : read)
      if (kinetic[static_cast<std::size_t>(i++)] == kin) {
        reactions.append() = std::move(reaction);
        ++(kin ? nkin : nequi);
      }
  }
}

void ReactionWriteXml(XmlIo& io, const ReactionList& reactions, const PhaseList& phases, int first,
                      int last, int nphases, XMLFILE_T& h) {
  XML_PUT(io, h, "ReactionS", {}, {}, "open");
  for (int i = first; i <= last; ++i) {
    const REACTION_T& reaction = reactions(i);
    std::vector<XmlAttrib> attribs = {
        {"Name", reaction.Name},
        {"Form", ReactionForm(reaction, phases, nphases)},
        {"LogK", fio::edit_f(reaction.LogK, 8, 3)},
        {"Kin", reaction.ratelaw ? "Yes" : "No"}};
    if (!reaction.ratelaw) {
      XML_PUT(io, h, "Reaction", attribs, {}, "elem");
      continue;
    }
    XML_PUT(io, h, "Reaction", attribs, {}, "open");
    RateLawWriteXml(io, *reaction.ratelaw, phases, h);
    XML_PUT(io, h, "Reaction", {}, {}, "close");
  }
  XML_PUT(io, h, "ReactionS", {}, {}, "close");
}

}  // namespace porvane::chem
