/*
 * Writes components back as a manual ComponentS element, building each Form so that CompParseForm
 * can read it back.
 */
#include <cmath>
#include <string>
#include <vector>

#include "chemistry/system/chem_text.hpp"
#include "chemistry/system/component.hpp"

namespace porvane::chem {

std::string CompFormString(const COMP_T& comp, const PhaseList& phases, int nphases) {
  std::string form;
  for (int p = 1; p <= nphases; ++p)
    for (int j = 1; j <= phases(p).species.size(); ++j) {
      const double v = comp.coef(p).c(j);
      // Terms of magnitude 1e-10 or less are left out, so an all-zero component gives an empty
      // Form.
      if (std::abs(v) <= 1e-10) continue;
      // A negative first term begins with "- "; a positive first term has no sign.
      if (v < 0)
        form += "- ";
      else if (!form.empty())
        form += "+ ";
      form += FormTerm(std::abs(v), phases(p).species(j).Name) + " ";
    }
  return std::string(rtrim(form));
}

void CompWriteXml(XmlIo& io, const ComponentList& comps, const PhaseList& phases, int first,
                  int last, int nphases, int nhet, int nholc, XMLFILE_T& h) {
  std::vector<XmlAttrib> method = {{"Method", "Manual"}};
  XML_PUT(io, h, "ComponentS", method, {}, "open");
  for (int i = first; i <= last; ++i) {
    std::vector<XmlAttrib> attribs = {
        {"Name", comps(i).name},
        {"Type", i <= nhet ? "Het" : i <= nhet + nholc ? "HolC" : "Hoi"},
        {"Form", CompFormString(comps(i), phases, nphases)}};
    XML_PUT(io, h, "Component", attribs, {}, "elem");
  }
  XML_PUT(io, h, "ComponentS", {}, {}, "close");
}

}  // namespace porvane::chem
