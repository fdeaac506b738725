// Kinetic rate laws: the Lasaga law (a sum of terms, each a rate constant times catalyst
// activities times a function of the saturation ratio, scaled by a geometric factor of the
// volume fraction of one phase) and the Monod law (a rate constant times the volume fraction of
// one phase times linear, half-saturation and inhibition factors of concentrations).
//
// Phase and species indices are those of the chemical system's phase list and of the phase's
// species list, found by name when the law is read.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "chemistry/system/phase.hpp"
#include "chemistry/system/xml_file.hpp"

namespace porvane::chem {

// A catalyst of a Lasaga term: a species whose activity, raised to Order, multiplies the term.
struct CATAL_T {
  std::int32_t Species = 0;
  std::int32_t Phase = 0;
  double Order = 0;
};

struct TERM_T {
  double Const = 0;     // rate constant of the term
  double Eact = 0;      // activation energy; kept with the term, no rate uses it
  double ParInt = 1.0;  // the saturation ratio is raised to it
  double ParExt = 1.0;  // applied to one minus the inner power
  std::vector<CATAL_T> catals;
};

struct LASAGA_T {
  std::int32_t Phase = 0;                // its volume fraction: threshold test, geometric factor
  double Thresh = 1.0;                   // saturation ratio above which an absent phase reacts
  double GeomConst = 0;                  // factor of the reactive-surface term
  double GeomExp = 0.6666666666666666;   // exponent of the volume fraction
  double VolF0 = 0;                      // added to the volume fraction in the geometric factor
  std::vector<TERM_T> terms;             // at least one
};

struct LINFACT_T {
  std::int32_t Species = 0;
  std::int32_t Phase = 0;
};
struct CATFACT_T {
  std::int32_t Species = 0;
  std::int32_t Phase = 0;
  double Kappa = 0;  // half-saturation constant
};
struct INHFACT_T {
  std::int32_t Species = 0;
  std::int32_t Phase = 0;
  double Kappa = 0;
};

struct MONOD_T {
  std::int32_t Phase = 0;  // its volume fraction multiplies the rate
  double Const = 0;
  std::vector<LINFACT_T> linfacts;
  std::vector<CATFACT_T> catfacts;
  std::vector<INHFACT_T> inhfacts;
};

using RATELAW_T = std::variant<LASAGA_T, MONOD_T>;

// Reads the RateLaw element of a kinetic reaction into law.  The reader r stands on the
// reaction's start tag (t); on return t is the end of the RateLaw element.  Elements of other
// names before the rate law and inside it are passed over.  Every content error goes through
// XML_ERROR and stops the run, as does the reaction's end before a rate law.
void RateLawReadXml(XmlIo& io, std::optional<RATELAW_T>& law, const PhaseList& phases,
                    int nphases, XMLFILE_T& r, XmlTag& t);

// Writes the RateLaw element of the law, names found by its indices.
void RateLawWriteXml(XmlIo& io, const RATELAW_T& law, const PhaseList& phases, XMLFILE_T& h);

// Releases the lists a rate law owns.
void RateLawDestroy(RATELAW_T& law);

}  // namespace porvane::chem
