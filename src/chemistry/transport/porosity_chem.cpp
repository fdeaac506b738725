// Porosity of the elements after a converged step of the reactive transport.
#include "chemistry/transport/porosity_chem.hpp"

#include <algorithm>
#include <string>

#include "base/fatal.hpp"

namespace porvane::chem::transport {

void update_chem_porosity(Channels& ch, const RunData& rd, WorkArrays& wa,
                          const PorosityChange& change) {
  const int ip = rd.seq.iordpor;
  // Without a porosity element variable there is nothing to update.
  if (ip <= 0) return;
  const int numel = rd.dims.numel, mnnel = rd.dims.mnnel;
  const auto depve = wa.depve_view(rd);
  const auto parcl = wa.parcl_view(rd);
  const std::span<const int> lnods(wa.lnods);
  for (int e = 1; e <= numel; ++e) {
    const std::size_t k = static_cast<std::size_t>(e - 1);
    // Each element's node list takes mnnel slots of lnods, of which only the first nnel are its
    // nodes.
    const auto nodes = lnods.subspan(k * mnnel, static_cast<std::size_t>(wa.nnel[k]));
    const double phi_min = parcl(5, 7, wa.imatel[k]);
    const double phi = depve(ip, e);
    // With phi 0.2 and a change of -0.25, the result -0.05 is raised to the material floor
    // phi_min.
    const double next = std::max(phi + change(nodes, phi), phi_min);
    // The stop comes before the value is stored, so a porosity of 1 or more is never written.
    if (next >= 1.0)
      fatal_stop(ch, rd.units.genout_unit,
                 {"Porosity of element " + std::to_string(e) + " reached 1, stop"});
    depve(ip, e) = next;
  }
}

}  // namespace porvane::chem::transport
