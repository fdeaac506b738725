// The Output element of <root>_ChemSys.xml: the two chemistry output files and the lists of
// species, components, reactions and phases whose results are written.
#include <string>
#include <vector>

#include "chemistry/system/chem_options.hpp"
#include "chemistry/system/chem_reading.hpp"

namespace porvane::chem {

namespace {

constexpr int first_output_channel = 1;
constexpr int last_output_channel = 999;

// The first channel from 1 to 999 that nothing holds, passing over standard input, standard
// output and standard error; 0 when there is none.
int free_output_channel(const Channels& ch) {
  for (int u = first_output_channel; u <= last_output_channel; ++u)
    if (u != 5 && u != Channels::console && u != Channels::error_console && !ch.in_use(u)) return u;
  return 0;
}

// Opens a chemistry output file as it is: an existing file is used, a missing one created.
int open_chem_output(Channels& ch, const std::string& name, std::string_view owner) {
  const int u = free_output_channel(ch);
  if (u > 0) ch.open_output(u, name, OpenStatus::append, owner);
  return u;
}

// The index (from 1) of the last item of a list whose name matches; 0 when none does.
template <class Name>
int last_named(int n, std::string_view name, Name item_name) {
  int found = 0;
  for (int i = 1; i <= n; ++i)
    if (same_name(item_name(i), name)) found = i;
  return found;
}

}  // namespace

void ChemSysReadOutput(XmlIo& io, OUTPUT_T& output, const PhaseList& phases, int nphases,
                       const ReactionList& reactions, int nreac, const ComponentList& comps,
                       int ncomp, std::string_view file_name, XMLFILE_T r, XmlTag t) {
  output = OUTPUT_T{};
  // Default names: <root>_ChemSys.xml gives <root>_Chem.txt and <root>_ChemT.txt.
  std::size_t p = file_name.find("ChemSys");
  if (p == std::string_view::npos) p = file_name.find('.');
  const std::string stem(p == std::string_view::npos ? rtrim(file_name) : file_name.substr(0, p));
  output.File = stem + "Chem.txt";
  output.FileTime = stem + "ChemT.txt";

  if (!seek_block(io, r, t, "Output")) return;
  std::string value;
  if (XML_FINDATTRIB(t.attribs, "File", value) > 0) output.File = rtrim(value);
  if (XML_FINDATTRIB(t.attribs, "FileTime", value) > 0) output.FileTime = rtrim(value);
  if (io.ch.full_path(output.File) == io.ch.full_path(output.FileTime))
    chem_stop(io, r, "Error: File and FileTime of Output name the same file");
  output.unit = open_chem_output(io.ch, output.File, "chemistry output");
  output.unittime = open_chem_output(io.ch, output.FileTime, "chemistry time history");

  while (!is_end_of(t, "Output")) {
    chem_next(io, r, t, "Output");
    std::vector<std::string> names;
    int count = 0;
    auto names_of = [&](std::string_view attribute) {
      if (XML_FINDATTRIB(t.attribs, attribute, value) < 0) return false;
      CompSplitNames(value, names, count);
      return true;
    };
    // A list of species, or of indices into the components, reactions or phases.
    auto species_list = [&](ChemList<SPEC_T>& list, std::string_view message) {
      if (!names_of("Species")) return;
      list.clear();
      for (const std::string& name : names) {
        const SPEC_T s = PhaseFindSpecies(phases, name, nphases);
        if (s.iphase < 1) chem_stop(io, r, message);
        list.append() = s;
      }
    };
    auto index_list = [&](ChemList<std::int32_t>& list, std::string_view attribute, auto index,
                          std::string_view message) {
      if (!names_of(attribute)) return;
      list.clear();
      for (const std::string& name : names) {
        const int i = index(name);
        if (i < 1) chem_stop(io, r, message);
        list.append() = i;
      }
    };
    const auto component = [&](std::string_view name) {
      return last_named(ncomp, name, [&](int k) -> std::string_view { return comps(k).name; });
    };
    const auto reaction = [&](std::string_view name) {
      return last_named(nreac, name, [&](int k) -> std::string_view { return reactions(k).Name; });
    };
    const auto phase = [&](std::string_view name) {
      return last_named(nphases, name, [&](int k) -> std::string_view { return phases(k).Name; });
    };
    if (is_tag(t, "Acti")) {
      species_list(output.Acti, "Error: Species for output activity not found.");
    } else if (is_tag(t, "Conc")) {
      species_list(output.Conc, "Error: Species for output concentration not found.");
    } else if (is_tag(t, "Comp")) {
      index_list(output.Comp, "Components", component,
                 "Error: Component for output concentration not found.");
    } else if (is_tag(t, "SatI")) {
      index_list(output.SatI, "Reactions", reaction,
                 "Error: Reaction for output saturation index not found.");
    } else if (is_tag(t, "Rate")) {
      index_list(output.Rate, "Reactions", reaction, "Error: Reaction for output rate not found.");
    } else if (is_tag(t, "VolF")) {
      index_list(output.VolF, "Phases", phase,
                 "Error: Phase for output volume fraction not found.");
    }
  }
}

void ChemSysCloseOutput(Channels& ch, OUTPUT_T& output) {
  if (output.unit != 0) ch.close(output.unit);
  if (output.unittime != 0) ch.close(output.unittime);
  output.unit = output.unittime = 0;
  for (ChemList<SPEC_T>* l : {&output.Acti, &output.Conc}) l->clear();
  for (ChemList<std::int32_t>* l : {&output.Comp, &output.Rate, &output.SatI, &output.VolF})
    l->clear();
}

}  // namespace porvane::chem
