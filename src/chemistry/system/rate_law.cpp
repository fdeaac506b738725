/*
 * Reads, writes and releases the kinetic rate laws of reactions as XML RateLaw elements.
 * RateLawReadXml moves the reader from a Reaction start tag to the RateLaw element and, by its
 * Type attribute, hands it to read_lasaga or read_monod. These turn phase and species names into
 * indices through the phase list and call chem_stop on any missing or unknown value.
 * RateLawWriteXml turns indices back into names and numbers into fixed or exponent text. It opens
 * a container element only when it has children, so a law or term without children comes out as
 * one empty element. The reader r and tag t are shared by every helper and moved on in place, so
 * each reader must leave t on the end tag that its caller's loop tests for.
 */
#include "chemistry/system/rate_law.hpp"

#include <string>
#include <vector>

#include "base/fortran_format.hpp"
#include "chemistry/system/chem_reading.hpp"

namespace porvane::chem {

namespace {

// Element name given to chem_next while the children of a RateLaw element are read.
constexpr std::string_view within = "RateLaw";

// The index of the phase a required Phase attribute names.
std::int32_t law_phase(XmlIo& io, const XMLFILE_T& r, const XmlTag& t, const PhaseList& phases,
                       int nphases, std::string_view needs, std::string_view unknown) {
  std::string name;
  // An absent Phase attribute calls chem_stop with the needs text; a name that PhaseFind does not
  // find among phases 1 to nphases (a result of 0 or less) calls it with the unknown text.
  if (XML_FINDATTRIB(t.attribs, "Phase", name) < 0) chem_stop(io, r, needs);
  const int p = PhaseFind(phases, name, 1, nphases);
  if (p <= 0) chem_stop(io, r, unknown);
  return p;
}

// The number of a required attribute.
double required(XmlIo& io, const XMLFILE_T& r, const XmlTag& t, std::string_view name,
                std::string_view missing) {
  std::string value;
  // The attribute is only tested for presence here; its number is read by attr_number.
  if (XML_FINDATTRIB(t.attribs, name, value) < 0) chem_stop(io, r, missing);
  return attr_number(io, r, t, name, 0.0);
}

// The species a required Species attribute names, in the first phase that holds one.
SPEC_T law_species(XmlIo& io, const XMLFILE_T& r, const XmlTag& t, const PhaseList& phases,
                   int nphases, std::string_view needs, std::string_view unknown) {
  std::string name;
  if (XML_FINDATTRIB(t.attribs, "Species", name) < 0) chem_stop(io, r, needs);
  // All phases 1 to nphases are searched; both the phase and the species index must be positive
  // for the name to count as known.
  const SPEC_T s = PhaseFindSpecies(phases, name, 1, nphases);
  if (s.iphase <= 0 || s.ispecies <= 0) chem_stop(io, r, unknown);
  return s;
}

// Attributes of the RateLaw start tag come first: GeomConst is required, while Thresh, GeomExp and
// VolF0 fall back to 1, 2/3 and 0. Then each Term child becomes a term, with Const required and
// Eact, ParInt and ParExt defaulting to 0, 1 and 1, and each Catal inside a Term becomes a
// catalyst.
LASAGA_T read_lasaga(XmlIo& io, const PhaseList& phases, int nphases, XMLFILE_T& r, XmlTag& t) {
  LASAGA_T l;
  l.Phase = law_phase(io, r, t, phases, nphases, "Lasaga rate law needs a phase",
                      "Lasaga rate law with unknown phase");
  l.Thresh = attr_number(io, r, t, "Thresh", 1.0);
  l.GeomConst = required(io, r, t, "GeomConst",
                         "Lasaga rate law without granular geometry constant (GeomConst)");
  l.GeomExp = attr_number(io, r, t, "GeomExp", 0.6666666666666666);
  l.VolF0 = attr_number(io, r, t, "VolF0", 0.0);
  // t starts on the RateLaw start tag and each pass moves it one tag on; tags other than Term are
  // passed over.
  while (!is_end_of(t, "RateLaw")) {
    chem_next(io, r, t, within);
    if (!is_tag(t, "Term")) continue;
    TERM_T& term = l.terms.emplace_back();
    term.Const = required(io, r, t, "Const",
                          "Lasaga rate law term without kinetic rate constant (Const)");
    term.Eact = attr_number(io, r, t, "Eact", 0.0);
    term.ParInt = attr_number(io, r, t, "ParInt", 1.0);
    term.ParExt = attr_number(io, r, t, "ParExt", 1.0);
    // Same scheme one level down: the loop runs to the end of the Term, and only Catal tags are
    // read.
    while (!is_end_of(t, "Term")) {
      chem_next(io, r, t, "Term");
      if (!is_tag(t, "Catal")) continue;
      CATAL_T& c = term.catals.emplace_back();
      const SPEC_T s = law_species(io, r, t, phases, nphases,
                                   "Catalyser must have a species name in Lasaga ratelaw",
                                   "Catalyser of Lasaga rate law with unknown species name");
      c.Species = s.ispecies;
      c.Phase = s.iphase;
      c.Order = required(io, r, t, "Order", "Catalyser must have an order in Lasaga ratelaw");
      // Moves t to the Catal's end, so the next chem_next starts after the whole element.
      read_to_end(io, r, t, "Catal");
    }
  }
  // Checked only after the end of the RateLaw has been reached, so Term elements anywhere in it
  // count.
  if (l.terms.empty()) chem_stop(io, r, "Lasaga ratelaw must have at least one term");
  return l;
}

struct FactorTexts {
  std::string_view needs, unknown, kappa;
};

// Phase and Const are required. Every Fact child is then sorted by its Type into the linear,
// catalyser or inhibition list, in file order within each list; the Cat and Inh kinds also need
// Kappa.
MONOD_T read_monod(XmlIo& io, const PhaseList& phases, int nphases, XMLFILE_T& r, XmlTag& t) {
  MONOD_T m;
  m.Phase = law_phase(io, r, t, phases, nphases, "Monod rate law needs a phase",
                      "Monod rate law with unknown phase");
  m.Const = required(io, r, t, "Const", "Monod rate needs a rate law constant (Const)");
  while (!is_end_of(t, "RateLaw")) {
    chem_next(io, r, t, within);
    if (!is_tag(t, "Fact")) continue;
    std::string type;
    if (XML_FINDATTRIB(t.attribs, "Type", type) < 0) chem_stop(io, r, "Monod factor without a Type");
    // Only trailing blanks are cut before lowercasing, so "LIN" and "Lin " both read as lin, while
    // " lin" is an unknown type.
    type = lowercase(rtrim(type));
    if (type == "lin") {
      const SPEC_T s = law_species(io, r, t, phases, nphases,
                                   "Linear factor must have a species name in Monod ratelaw",
                                   "Linear factor of Monod rate law with unknown species name");
      m.linfacts.push_back({s.ispecies, s.iphase});
    } else if (type == "cat") {
      const SPEC_T s = law_species(io, r, t, phases, nphases,
                                   "Catalyser factor must have a species name in Monod ratelaw",
                                   "Catalyser factor of Monod rate law with unknown species name");
      // The brace order follows the fields of CATFACT_T: species index, phase index, then Kappa.
      m.catfacts.push_back({s.ispecies, s.iphase,
                            required(io, r, t, "Kappa",
                                     "Monod rate law catalyser factor without half saturation (Kappa)")});
    } else if (type == "inh") {
      const SPEC_T s = law_species(io, r, t, phases, nphases,
                                   "Inhibition factor must have a species name in Monod ratelaw",
                                   "Inhibition factor of Monod rate law with unknown species name");
      m.inhfacts.push_back({s.ispecies, s.iphase,
                            required(io, r, t, "Kappa",
                                     "Monod rate law inhibition factor without half saturation (Kappa)")});
    } else {
      chem_stop(io, r, "Monod factor with unknown type");
    }
  }
  return m;
}

}  // namespace

// Tags before the RateLaw inside the Reaction are passed over. Reaching the Reaction's end first
// calls chem_stop. Either reader returns with t on the RateLaw end, so the loop stops after the
// first rate law.
void RateLawReadXml(XmlIo& io, std::optional<RATELAW_T>& law, const PhaseList& phases,
                    int nphases, XMLFILE_T& r, XmlTag& t) {
  while (!is_end_of(t, "RateLaw")) {
    chem_next(io, r, t, "Reaction");
    if (is_end_of(t, "Reaction")) chem_stop(io, r, "Error: Kinetic reaction without a rate law");
    if (!is_tag(t, "RateLaw")) continue;
    std::string type;
    if (XML_FINDATTRIB(t.attribs, "Type", type) < 0) chem_stop(io, r, "Kinetic rate law needs a type");
    type = lowercase(rtrim(type));
    if (type == "lasaga")
      law = read_lasaga(io, phases, nphases, r, t);
    else if (type == "monod")
      law = read_monod(io, phases, nphases, r, t);
    else
      chem_stop(io, r, "Kinetic rate law type does not exist");
  }
}

namespace {

// Fortran F10.5 and E15.5 editing with the padding trimmed: 1.0 gives "1.00000" and "0.10000E+01".
std::string fixed(double v) { return std::string(ltrim(rtrim(fio::edit_f(v, 10, 5)))); }
std::string exponent(double v) { return std::string(ltrim(rtrim(fio::edit_e(v, 15, 5)))); }

// Writes a tag without content; kind "open", "elem" or "close" chooses a start tag, an empty
// element or an end tag.
void put(XmlIo& io, XMLFILE_T& h, std::string_view tag, std::vector<XmlAttrib> attribs,
         std::string_view kind) {
  XML_PUT(io, h, tag, attribs, {}, kind);
}

}  // namespace

void RateLawWriteXml(XmlIo& io, const RATELAW_T& law, const PhaseList& phases, XMLFILE_T& h) {
  // Takes the phase index first, then the species index within that phase.
  auto species_name = [&](int p, int s) { return phases(p).species(s).Name; };
  std::visit(
      Branches{
          [&](const LASAGA_T& l) {
            put(io, h, "RateLaw",
                {{"Type", "Lasaga"},
                 {"Phase", phases(l.Phase).Name},
                 {"Thresh", fixed(l.Thresh)},
                 {"GeomConst", exponent(l.GeomConst)},
                 {"GeomExp", fixed(l.GeomExp)},
                 {"VolF0", fixed(l.VolF0)}},
                l.terms.empty() ? "elem" : "open");
            for (const TERM_T& term : l.terms) {
              put(io, h, "Term",
                  {{"Eact", exponent(term.Eact)},
                   {"Const", exponent(term.Const)},
                   {"ParInt", fixed(term.ParInt)},
                   {"ParExt", fixed(term.ParExt)}},
                  term.catals.empty() ? "elem" : "open");
              // A Term written as "elem" is already complete, so it gets no closing tag.
              if (term.catals.empty()) continue;
              for (const CATAL_T& c : term.catals)
                put(io, h, "Catal",
                    {{"Species", species_name(c.Phase, c.Species)}, {"Order", fixed(c.Order)}},
                    "elem");
              put(io, h, "Term", {}, "close");
            }
            // Closing tag only when the RateLaw was opened: one term without catalysts gives
            // RateLaw open, Term elem, RateLaw close.
            if (!l.terms.empty()) put(io, h, "RateLaw", {}, "close");
          },
          [&](const MONOD_T& m) {
            // Factors are written as all lin, then all cat, then all inh, so a file that mixes
            // their order is rewritten grouped by type.
            const bool any = !m.linfacts.empty() || !m.catfacts.empty() || !m.inhfacts.empty();
            put(io, h, "RateLaw",
                {{"Type", "Monod"}, {"Phase", phases(m.Phase).Name}, {"Const", exponent(m.Const)}},
                any ? "open" : "elem");
            for (const LINFACT_T& f : m.linfacts)
              put(io, h, "Fact", {{"Type", "Lin"}, {"Species", species_name(f.Phase, f.Species)}},
                  "elem");
            for (const CATFACT_T& f : m.catfacts)
              put(io, h, "Fact",
                  {{"Type", "Cat"},
                   {"Species", species_name(f.Phase, f.Species)},
                   {"Kappa", exponent(f.Kappa)}},
                  "elem");
            for (const INHFACT_T& f : m.inhfacts)
              put(io, h, "Fact",
                  {{"Type", "Inh"},
                   {"Species", species_name(f.Phase, f.Species)},
                   {"Kappa", exponent(f.Kappa)}},
                  "elem");
            if (any) put(io, h, "RateLaw", {}, "close");
          }},
      law);
}

// Empties the lists of whichever alternative the variant holds; the alternative itself and its
// scalar fields stay.
void RateLawDestroy(RATELAW_T& law) {
  std::visit(Branches{[](LASAGA_T& l) { l.terms.clear(); },
                      [](MONOD_T& m) {
                        m.linfacts.clear();
                        m.catfacts.clear();
                        m.inhfacts.clear();
                      }},
             law);
}

}  // namespace porvane::chem
