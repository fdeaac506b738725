// The dimension and option cards of the general-data file and the sizes derived from them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/fatal.hpp"
#include "chemistry/legacy/chem_def.hpp"
#include "chemistry/legacy/definition_file.hpp"
#include "chemistry/system/chemsys.hpp"
#include "elements/element_dims.hpp"
#include "input/card_io.hpp"
#include "input/general_data_input.hpp"
#include "input/option_rules.hpp"

namespace porvane::input {

int element_node_count(int ndim, int ltype) {
  // The grid accepts only the bar (type 1) in one dimension.
  if (ndim == 1) return ltype == 1 ? 2 : 0;
  return element_nodes(ndim, ltype);
}

namespace {

// Splits one free-format record into its values: blanks and commas separate them; a slash
// ends the card.  Returns false when the slash was met.
bool split_values(const std::string& line, std::vector<std::string>& values) {
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) values.push_back(cur);
    cur.clear();
  };
  for (char c : line) {
    if (c == '/') {
      flush();
      return false;
    }
    if (c == ' ' || c == ',' || c == '\t')
      flush();
    else
      cur += c;
  }
  flush();
  return true;
}

// One element card of the pre-scan in free format: element number, material, type, then as
// many node numbers as the type has (the card may continue on following lines).  Returns the
// type, or 0 when the card cannot be read.
int prescan_free_card(fio::InputFile& in, int ndim, bool& at_end) {
  std::vector<std::string> values;
  std::string line;
  std::size_t needed = 3;
  int ltype = 0;
  while (values.size() < needed) {
    if (!in.next_record(line)) {
      at_end = true;
      return ltype;
    }
    bool open = split_values(line, values);
    if (values.size() >= 3 && needed == 3) {
      long long v;
      if (!fio::parse_int(values[2], v)) return 0;
      ltype = static_cast<int>(v);
      needed = 3 + static_cast<std::size_t>(element_node_count(ndim, ltype));
    }
    if (!open) break;
  }
  for (std::size_t k = 0; k < std::min(values.size(), needed); ++k) {
    long long v;
    if (!fio::parse_int(values[k], v)) return k > 2 ? ltype : 0;
  }
  return ltype;
}

// A count of the dimension cards outside lo..hi stops the run with a message naming the value,
// its card, the file and the record.  The upper bound of every count is the largest number the
// echo's eight-digit fields show; it also keeps every size derived from the counts (band
// widths, work-array extents) within the integers that hold them.
constexpr int max_count = 99'999'999;

void check_count(Channels& ch, int out, const fio::InputFile& in, std::string_view place,
                 std::string_view name, long long value, long long lo, long long hi = max_count) {
  if (value >= lo && value <= hi) return;
  fatal_stop(ch, out,
             {" Error: " + std::string(name) + "=" + std::to_string(value) + " (" +
                  std::string(place) + ", " + in.name() + ", record " +
                  std::to_string(in.record_number()) + ") lies outside " + std::to_string(lo) +
                  " to " + std::to_string(hi) + ", stop"});
}

// Whether the run builds a chemistry: a chemistry file is present and the solute transport is
// on (the MAIN OPTIONS then turn ioptxws into 3 or 4, by the file).
bool chemistry_built(int ichemfile, int ioptxws) { return ichemfile > 0 && ioptxws != 0; }

// ioptxws of the MAIN OPTIONS card, read ahead of its place (past the boundary-condition type
// counts) with the file put back where it stood: whether a chemistry is built decides the
// unknowns per node, which the DIMENSIONS echo shows before that card is reached.
int ioptxws_ahead(Channels& ch, const RunData& rd) {
  fio::InputFile& gen = ch.input(rd.units.gen_unit);
  const int at = gen.record_number();
  int counts[2] = {}, main[5] = {};
  read_card(gen, rd.readmode, "(10I5)", {&counts[0], &counts[1]});
  read_card(gen, rd.readmode, "(10I5)", {&main[0], &main[1], &main[2], &main[3], &main[4]});
  ch.rewind(rd.units.gen_unit);
  std::string record;
  for (int r = 0; r < at; ++r) gen.next_record(record);
  return main[4];
}

}  // namespace

GridPrescan grid_prescan(Channels& ch, const RunData& rd) {
  GridPrescan result;
  const Dimensions& d = rd.dims;
  const int grid_unit = rd.units.grid_unit;
  fio::InputFile& grid = ch.input(grid_unit);

  // Header card: echo flag and layout option.
  int iwrgrid = 0, ifmt = 0;
  fio::ReadOutcome head;
  if (rd.readmode == 0) {
    const fio::Target t[] = {&iwrgrid, &ifmt};
    head = fio::read_fixed_tolerant(grid, fio::cached_format("(20I5)"), t);
  } else {
    head = fio::read_free_tolerant(grid, {&iwrgrid, &ifmt});
  }
  if (!head.ok()) ifmt = 0;

  // With part files the elements stand in part file 2 (the second name record).
  std::unique_ptr<fio::InputFile> part;
  fio::InputFile* in = &grid;
  if (ifmt == 1 || ifmt == 3) {
    std::string names[4];
    for (auto& n : names) fio::read_fixed(grid, "(A20)", {&n});
    std::string name = names[1].substr(0, std::min(names[1].find(' '), names[1].size()));
    part = std::make_unique<fio::InputFile>(ch.full_path(name), name);
    if (name.empty() || !part->is_open())
      throw std::runtime_error("grid part file " + (name.empty() ? "(no name)" : name) +
                               " does not exist");
    in = part.get();
  } else if (ifmt < 2) {
    // Old layout in the grid file: the node cards, one record each, come first.
    std::string line;
    for (int n = 0; n < d.numnp; ++n)
      if (!grid.next_record(line)) break;
  }

  const bool new_layout = ifmt >= 2;
  std::unique_ptr<fio::Format> element_format;
  if (rd.readmode == 0 && new_layout) {
    // New layout in fixed format: the element group begins, like the node group, with its
    // format line and one line passed over.
    std::string text, skip;
    fio::read_fixed(*in, "(A60)", {&text});
    in->next_record(skip);
    element_format = std::make_unique<fio::Format>(fio::Format::parse(trim_right(text)));
  }

  bool at_end = false;
  for (int e = 0; e < d.numel && !at_end; ++e) {
    int ltype = 0;
    if (rd.readmode == 0) {
      int number = 0, material = 0;
      const fio::Target t[] = {&number, &material, &ltype};
      fio::ReadOutcome r = fio::read_fixed_tolerant(
          *in, element_format ? *element_format : fio::cached_format("(20I5)"), t);
      if (r.status == fio::ReadStatus::end_of_file && r.count == 0) at_end = true;
      if (r.count < 3) ltype = 0;
    } else {
      ltype = prescan_free_card(*in, d.ndim, at_end);
    }
    result.mnnel = std::max(result.mnnel, element_node_count(d.ndim, ltype));
    if (ltype == 16) result.has_joint = true;
  }
  ch.rewind(grid_unit);
  return result;
}

void read_gen_dims(Channels& ch, RunData& rd) {
  Dimensions& d = rd.dims;
  Options& o = rd.opts;
  StoragePositions& s = rd.seq;
  const int out = rd.units.genout_unit;
  fio::InputFile& gen = ch.input(rd.units.gen_unit);

  // Fixed sizes of the law table and the stress vector; fixed format until D1 says otherwise.
  d.mpar = 10;
  d.nicl = 200;
  d.nsnorm = 3;
  d.mxltype = 33;
  rd.readmode = 0;

  // DIMENSIONS D1, always in fixed format first; -999 in columns 1-5 selects free format.
  fio::read_fixed(gen, "(10I5)", {&d.numnp, &d.numel, &d.ndim, &d.iaxisym, &d.nummat, &d.nhv});
  if (d.numnp == -999) {
    rd.readmode = 1;
    fio::read_free(gen, {&d.numnp, &d.numel, &d.ndim, &d.iaxisym, &d.nummat, &d.nhv});
  }
  // Every size of the run follows from these values: they are checked before any is used.
  const std::string_view dims_card = "DIMENSIONS card";
  check_count(ch, out, gen, dims_card, "numnp", d.numnp, 1);
  check_count(ch, out, gen, dims_card, "numel", d.numel, 1);
  check_option(ch, out, gen, "ndim", d.ndim);
  check_option(ch, out, gen, "iaxisym", d.iaxisym);
  check_count(ch, out, gen, dims_card, "nummat", d.nummat, 1);
  check_count(ch, out, gen, dims_card, "nhv", d.nhv, 0);
  // DIMENSIONS D2: band and front widths, unknowns per node, integration points, solver.
  read_card(gen, rd.readmode, "(10I5)",
            {&d.mxdifn, &d.mbandt, &d.mfronth, &d.ndf, &d.mnval, &d.isolve});
  // Where ndf was read and its value there, for the message of a count that the options
  // do not agree with.
  const std::string ndf_place = gen.name() + ", record " + std::to_string(gen.record_number());
  const int ndf_read = d.ndf;
  // The band widths must be at least 0 for the band solver; the block-sparse sizes (read in
  // the same places) below 1 become 1.
  const long long band_low = d.isolve == 5 ? -max_count : 0;
  check_count(ch, out, gen, dims_card, d.isolve == 5 ? "nz1" : "mxdifn", d.mxdifn, band_low);
  check_count(ch, out, gen, dims_card, d.isolve == 5 ? "nz2" : "mbandt", d.mbandt, band_low);
  check_count(ch, out, gen, dims_card, "mfronth", d.mfronth, 0);
  check_count(ch, out, gen, dims_card, "ndf", d.ndf, 0);
  check_count(ch, out, gen, dims_card, "mnval", d.mnval, 0);

  // Chemical components add to the unknowns per node.
  d.nc = 0;
  d.component_names.clear();
  bool built = false;
  if (rd.files.ichemfile == 901) {
    fio::InputFile& chem = ch.input(rd.units.chem_unit);
    double first = 0, second = 0;
    fio::read_free(chem, {&first, &second});
    // Every definition holds at least one component and at most its species; a count beyond
    // would size the unknowns and the work arrays before the definition is read.
    constexpr int most = chem::legacy::max_species;
    if (!(second >= 1 && second <= most && second == static_cast<int>(second))) {
      const std::string value = second == std::trunc(second) && std::abs(second) < 1e15
                                    ? std::to_string(static_cast<long long>(second))
                                    : message_real(second);
      fatal_stop(ch, out,
                 {" Error: the number of chemical components (nc) " + value + " in " +
                      chem.name() + ", record " + std::to_string(chem.record_number()) +
                      ", is not a whole number from 1 to " + std::to_string(most) +
                      " (a definition holds at most " + std::to_string(most) + " species), stop"});
    }
    d.nc = static_cast<int>(second);
    ch.rewind(rd.units.chem_unit);
    // A chemistry that is built sizes its unknowns by nc: the definition's own count of
    // components (its species less its equilibrium reactions, from the head of the file)
    // must agree before anything is sized.
    built = chemistry_built(rd.files.ichemfile, ioptxws_ahead(ch, rd));
    if (built) {
      const chem::legacy::component_count count =
          chem::legacy::read_component_count(ch, chem, out);
      chem::legacy::check_component_count(ch, out, chem, count);
      ch.rewind(rd.units.chem_unit);
    }
    ch.close(rd.units.chem_unit);
  }
  // The components of the chemical system of <root>_ChemSys.xml, from a system read for the
  // count alone (its messages go to the echo listing).
  if (rd.files.ichemfile == 902) {
    chem::XmlIo io(ch);
    chem::CHEMSYS_T sys;
    chem::ChemSysReadXml(io, sys, rd.files.rootname + "_ChemSys.xml", out);
    d.nc = chem::ChemSysNumCom(sys);
    for (int k = 1; k <= d.nc; ++k) d.component_names.push_back(sys.comps(k).name);
    chem::ChemSysDestroy(ch, sys);
    built = chemistry_built(rd.files.ichemfile, ioptxws_ahead(ch, rd));
  }
  // The chemical unknowns take the place of the one solute unknown only when the chemistry is
  // built: a chemistry file beside a run without solute transport (ioptxws = 0) leaves ndf.
  if (built) d.ndf += d.nc - 1;

  // Sizes of the block-sparse storage of the iterative solver; none for the band solver.
  if (d.isolve == 5) {
    d.mxdifn = std::max(d.mxdifn, 1);
    d.mbandt = std::max(d.mbandt, 1);
    d.nz1 = d.mxdifn;
    d.nz2 = d.mbandt;
    d.nz = static_cast<long long>(d.nz1) * d.nz2;
    d.ncgsvec = d.ndf + 10;
    if (d.nz > std::numeric_limits<long long>::max() / std::max(d.ndf, 1))
      fatal_stop(ch, out,
                 {" Error: the block-sparse storage nz1*nz2*ndf = " + std::to_string(d.nz1) + "*" +
                      std::to_string(d.nz2) + "*" + std::to_string(d.ndf) +
                      " does not fit in 64 bits, stop"});
  } else {
    if (d.mbandt != 2 * d.mxdifn + 1) {
      ch.write_list(out, {" WARNING:"});
      ch.write_list(out, {" mbandt not equal to 2*(mxdifn+1)-1"});
      d.mbandt = 2 * d.mxdifn + 1;
      ch.write_list(out, {" mbandt is set to:", d.mbandt});
    }
    d.nz = 0;
    d.ncgsvec = 1;
  }

  // Axisymmetry only in two dimensions; mnval = 0 means one integration point, nhv = 0 means
  // ndim history variables.
  if (d.iaxisym > 0 && d.ndim == 3) fatal_stop(ch, out, {" Error: iaxisym > 0 and ndim=3"});
  if (d.mnval == 0) d.mnval = 1;
  if (d.nhv == 0) d.nhv = d.ndim;

  // Only the band solver (3) and the iterative solver (5) are available.
  if (!option_accepts("isolve", d.isolve)) {
    fatal_stop_records(ch, out,
                       "(' WARNING: OPTIONS FOR SOLVER ARE:'/' isolve=3: direct solver (LU+backsubst.)'/"
                       "' isolve=5: iterative solver (CGS)'/' (these two options do not require'/"
                       "' external libraries)'/' ISOLVE must be changed. stop')");
  }

  // Echo of the DIMENSIONS.
  ch.write(out,
           "(' DIMENSIONS'/' =========='/"
           "' Number of nodes (numnp).................:',I8/"
           "' Number of elements (numel)..............:',I8/"
           "' Space dimensions (ndim).................:',I8/"
           "' Axisymmetric (iaxisym)..................:',I8/"
           "'    (3-D Axisymmetric => ndim=2)          '/"
           "' Number of materials (nummat)............:',I8/"
           "' Number of history variables (nhv).......:',I8//"
           "' Max. diff. connected nodes (mxdifn) or   '/"
           "' (nz1) (isolve=5, nz=nz1*nz2) ...........:',I8//"
           "' Geometrical band width (mbandt) or       '/"
           "' (nz2) (isolve=5, nz=nz1*nz2) ...........:',I8//"
           "' Front half width (mfronth)               '/"
           "' (only required for iflag4=1)  ..........:',I8//"
           "' Degrees of freedom = unknowns/node(ndf).:',I8/"
           "' Maximum no. integr. points/elem. (mnval):',I8//"
           "' Algorithm for solving the system of eq~s '/"
           "'   LU+backsubstitution    (isolve=3)      '/"
           "'   CGS (iterative+sparse stor.)(isolve=5):',I8//)",
           {d.numnp, d.numel, d.ndim, d.iaxisym, d.nummat, d.nhv, d.mxdifn, d.mbandt, d.mfronth,
            d.ndf, d.mnval, d.isolve});

  // Grid pre-scan for the largest node count of an element.
  GridPrescan scan = grid_prescan(ch, rd);
  d.mnnel = scan.mnnel;
  if (scan.has_joint) d.nhv = std::max(d.nhv, 20);

  // Unknowns and band sizes.
  d.numnu = static_cast<long long>(d.numnp) * d.ndf;
  d.nrhsx = 0;
  if (d.isolve == 3) {
    d.mbndg = static_cast<long long>(d.ndf) * (d.mbandt + 1) - 1;
    d.mbndh = (d.mbndg + 1) / 2;
    d.mbndl = (d.mbndg - 1) / 2;
    d.mbndoff = d.mbndl;
    d.ldgmat = d.mbndg + d.mbndl + 1;
    d.ncgmat = d.numnu;
    if (d.mbndg > d.numnu) fatal_stop(ch, out, {" Erroneous node numeration, mbndg > numnu"});
  } else {
    d.mbndg = d.mbndh = d.mbndl = d.mbndoff = 0;
    d.ldgmat = d.ndf;
    d.ncgmat = static_cast<long long>(d.ndf) * d.nz;
  }

  // Echo of the node count of an element, the unknowns and the band widths.
  ch.write(out,
           "(' Max. nodes/element (mnnel) .............:',I8/"
           "' Number total unknowns (numnu) ..........:',I8/"
           "' Global matrix band width (mbndg) or      '/"
           "' nothing (isolve=5) .....................:',I8/"
           "' Global matrix half band width (mbndh) or '/"
           "' nothing (isolve=5) .....................:',I8//)",
           {d.mnnel, d.numnu, d.mbndg, d.mbndh});

  // Boundary-condition type counts and the size of the bcf table.
  read_card(gen, rd.readmode, "(10I5)", {&d.nfdtype, &d.nfluxtype});
  check_count(ch, out, gen, "card of the boundary-condition types", "nfdtype", d.nfdtype, 0);
  check_count(ch, out, gen, "card of the boundary-condition types", "nfluxtype", d.nfluxtype, 0);
  d.npfd = d.nfdtype != 0 ? (2 * d.ndim + 4) * d.ndim + 2 : 0;
  d.npflux = d.nfluxtype != 0 ? 40 : 0;
  ch.write(out,
           "(' Number of mech. b.c. types (nfdtype)....:',I8/"
           "' Number of parameters mech. b.c. (npfd)..:',I8/"
           "' Number of flux b.c. types (nfluxtype)...:',I8/"
           "' Number of parameters flux b.c. (npflux).:',I8//)",
           {d.nfdtype, d.npfd, d.nfluxtype, d.npflux});
  if (rd.units.bcf_unit != 0) {
    fio::InputFile& bcf = ch.input(rd.units.bcf_unit);
    int n = 0;
    fio::read_free(bcf, {&d.nrowbcf});
    check_count(ch, out, bcf, "row count of the table", "nrowbcf", d.nrowbcf, -max_count);
    fio::read_free(bcf, {&n});
    check_count(ch, out, bcf, "column count of the table", "n", n, -max_count);
    ch.rewind(rd.units.bcf_unit);
    d.ncolbcf = 2 * std::abs(n);
  } else {
    d.nrowbcf = d.ncolbcf = 1;
  }
  if (d.nfluxtype == 0) {
    d.nfluxtype = 1;
    d.npflux = 1;
  }
  if (d.nfdtype == 0) {
    d.nfdtype = 1;
    d.npfd = 1;
  }

  // MAIN OPTIONS and the chemistry option.
  read_card(gen, rd.readmode, "(10I5)", {&o.ioptdispl, &o.ioptpl, &o.ioptpg, &o.iopttemp, &o.ioptxws});
  for (auto [name, value] : {std::pair<const char*, int>{"ioptdispl", o.ioptdispl},
                             {"ioptpl", o.ioptpl}, {"ioptpg", o.ioptpg},
                             {"iopttemp", o.iopttemp}, {"ioptxws", o.ioptxws}})
    check_option(ch, out, gen, name, value);
  const int chem = rd.files.ichemfile;
  const bool chem_asked = o.ioptxws == 3 || o.ioptxws == 4;
  if ((chem == 0 && chem_asked) || (chem == 901 && o.ioptxws == 4) ||
      (chem == 902 && o.ioptxws == 3))
    fatal_stop(ch, out, {" Chemical input file does not exist, stop"});
  if (chemistry_built(chem, o.ioptxws)) o.ioptxws = chem == 901 ? 3 : 4;
  if (chem > 0 && o.ioptxws == 0)
    ch.write(out, "(A)", {" Warning: Chemistry will not be solved although chemical input files exist"});
  // The component transport terms are assembled with the flow and heat terms of an element:
  // without a flow or heat equation the chemical rows would stay empty.
  if ((o.ioptxws == 3 || o.ioptxws == 4) && !(o.ioptpl == 1 || o.ioptpg != 0 || o.iopttemp == 1))
    fatal_stop(ch, out, {" Chemistry (ioptxws=" + std::to_string(o.ioptxws) +
                         ") needs a flow or heat equation (ioptpl, ioptpg or iopttemp), stop"});

  // Echo of the MAIN OPTIONS.
  ch.write(out,
           "(' MAIN OPTIONS, VARIABLES CALCULATED (1=yes)'/"
           "' =========================================='/"
           "' Displacements (ioptdispl) ..............:',I8/"
           "' Liquid pressure (ioptpl) ...............:',I8/"
           "' Gas pressure (ioptpg) ..................:',I8/"
           "' Temperature (iopttemp) .................:',I8/"
           "' Solute (reactive) transport (ioptxws) ..:',I8//)",
           {o.ioptdispl, o.ioptpl, o.ioptpg, o.iopttemp, o.ioptxws});

  // OTHER OPTIONS.
  read_card(gen, rd.readmode, "(10I5)",
            {&o.ioptxhl, &o.iupdpor, &o.ioptxwg, &o.ioptxal, &o.ioptpc, &o.iopthys, &o.iupdc,
             &o.iopthom});
  for (auto [name, value] : {std::pair<const char*, int>{"ioptxhl", o.ioptxhl},
                             {"iupdpor", o.iupdpor}, {"ioptxwg", o.ioptxwg},
                             {"ioptxal", o.ioptxal}, {"ioptpc", o.ioptpc},
                             {"iopthys", o.iopthys}, {"iupdc", o.iupdc}, {"iopthom", o.iopthom}})
    check_option(ch, out, gen, name, value);
  if (o.ioptxws == 3 || o.ioptxws == 4) o.iupdpor = 3;

  // Echo of the OTHER OPTIONS.
  ch.write(out,
           "(' OTHER OPTIONS  (1=yes)'/' ======================'/"
           "' Salt in liquid phase(ioptxhl) ..........:',I8/"
           "' Porosity change due to non-deformation '/"
           "' causes (iupdpor) .......................:',I8//)",
           {o.ioptxhl, o.iupdpor});
  ch.write(out,
           "(' OTHER OPTIONS  (WARNING, 0=yes in this case)'/"
           "' ============================================'/"
           "' Water in gas phase  (ioptxwg) ..........:',I8/"
           "' Air in liquid phase (ioptxal) ..........:',I8//)",
           {o.ioptxwg, o.ioptxal});
  ch.write(out,
           "(' OTHER OPTIONS   '/' =============   '/"
           "' Consistent approach to compute relative '/"
           "'  permeabilities  (ioptpc=0)       '/"
           "' Element - Degree of saturation is computed  '/"
           "'  by averaging nodal values, relative permeabilites'/"
           "'  are a function of it (ioptpc=-1)       '/"
           "' Element - relative permeabilities are computed '/"
           "'  by averaging nodal values (ioptpc=-2)       '/"
           "' Idem -2 and derivatives are also computed   '/"
           "'  by averaging nodal values (ioptpc=-3)      '/"
           "' Full upwinding of relative permeabilites   '/"
           "'  (maximum nodal value (ioptpc=-4) ......:',I8//)",
           {o.ioptpc});
  ch.write(out,
           "(' OTHER OPTIONS  (1=yes)'/' ======================'/"
           "' Hysteretic retention curve (iopthys) ...:',I8/"
           "' Update mesh coordinates (iupdc) ........:',I8/"
           "' Homogenized medium (iopthom) ...........:',I8//)",
           {o.iopthys, o.iupdc, o.iopthom});

  // The unknown Pl - Pg (ioptpc = 1) is refused with temperature or displacements and needs the
  // vapour and dissolved-air options.
  if (o.ioptpc == 1) {
    if (o.iopttemp == 1) fatal_stop(ch, out, {" ioptpc.eq.1 and iopttemp.eq.1, stop"});
    if (o.ioptdispl == 1) fatal_stop(ch, out, {" ioptpc.gt.0 and ioptdispl.eq.1, stop"});
    if (o.ioptxwg == 0) fatal_stop(ch, out, {" ioptpc.gt.0 and ioptxwg.eq.0, stop"});
    if (o.ioptxal == 0) fatal_stop(ch, out, {" ioptpc.gt.0 and ioptxal.eq.0, stop"});
  }

  // Warnings on option combinations that leave an effect out.
  if (o.iupdpor != 1 && o.ioptxws == 1)
    ch.write(out,
             "(/' WARNING: porosity is not updated if inclusion '/' variation takes place '/)", {});
  if (o.iupdpor != 1 && o.ioptxhl == 1)
    ch.write(out,
             "(/' WARNING: porosity is not updated if dissolution '/"
             "' or precipitation takes place '/)",
             {});
  if (o.ioptxwg == 1)
    ch.write(out,
             "(/' WARNING: water vapour will not be permitted '/"
             "' even if the problem is non-isothermal and '/' unsaturated '/)",
             {});
  if (o.ioptxal == 1)
    ch.write(out,
             "(/' WARNING: air dissolved will not be permitted '/"
             "' even if the problem is two phase flow '/)",
             {});

  // Storage sequence of the unknowns of a node.
  StoragePositions& q = s;
  q.iordpl = q.iordpg = q.iordt = q.iordxws = 0;
  int k = o.ioptdispl == 1 ? d.ndim : 0;
  if (o.ioptpl == 1) q.iordpl = ++k;
  if (o.ioptpg == 1 || o.ioptpg == 2) q.iordpg = ++k;
  if (o.iopttemp == 1) q.iordt = ++k;
  if (o.ioptxws == 1 || o.ioptxws == 2) q.iordxws = ++k;
  if (o.ioptxws == 3 || o.ioptxws == 4) {
    q.iordxws = k + 1;
    k += d.nc;
  }
  if (k != d.ndf) {
    // What each solved field asks of the card: one unknown per field, ndim displacements, and
    // one for a chemistry whatever its number of components (the run adds the others).
    const int added = d.ndf - ndf_read;
    std::string parts;
    auto part = [&](bool on, const std::string& text) {
      if (on) parts += (parts.empty() ? "" : ", ") + text;
    };
    part(o.ioptdispl == 1, "displacements " + std::to_string(d.ndim));
    part(q.iordpl > 0, "liquid pressure 1");
    part(q.iordpg > 0, "gas pressure 1");
    part(q.iordt > 0, "temperature 1");
    part(o.ioptxws == 1 || o.ioptxws == 2, "solute 1");
    part(o.ioptxws == 3 || o.ioptxws == 4,
         "chemistry 1 (the run adds nc - 1 = " + std::to_string(added) + " for its " +
             std::to_string(d.nc) + " components)");
    fatal_stop_records(
        ch, out, "(' Error: ndf and options are not in acordance, stop'/A/A)",
        {" ndf = " + std::to_string(ndf_read) + " was read on the DIMENSIONS card (" + ndf_place +
             "); the options solved need ndf = " + std::to_string(k - added),
         " (" + (parts.empty() ? std::string("no unknown") : parts) + ")"});
  }

  // Echo of the storage sequence.
  ch.write(out,
           "(' STORAGE SEQUENCE OF UNKNOWNS'/' ============================'/"
           "' Displacement x-direction ...............:',I8/"
           "' Displacement y-direction ...............:',I8/"
           "' Displacement z-direction ...............:',I8/"
           "' Liquid pressure (iordpl) ...............:',I8/"
           "' Gas pressure (iordpg) ..................:',I8/"
           "' Temperature (iordt) ....................:',I8/"
           "' Chemistry (iordxws) ....................:',I8//)",
           {o.ioptdispl, d.ndim >= 2 ? 2 * o.ioptdispl : 0, d.ndim >= 3 ? 3 * o.ioptdispl : 0,
            q.iordpl, q.iordpg, q.iordt, q.iordxws});

  // Remaining extent factors: stresses, flow work, geometry slots, hysteresis, material flags.
  if (o.ioptdispl == 1) {
    d.nstress = d.nsnorm * (d.nsnorm + 1) / 2;
    d.nelstr = d.numel;
  } else {
    d.nstress = d.nelstr = 1;
  }
  d.ntep = d.nhv < 6 ? 1 : 80;
  if (o.ioptpl == 1) {
    d.ndvflow = (o.ioptpg == 1 ? 7 : 2) + (o.ioptxwg == 0 ? 3 : 0);
    d.ndfflow = (o.ioptdispl == 1 ? d.ndim : 0) + 1 + (o.ioptpg == 1 ? 1 : 0) +
                (o.iopttemp == 1 ? 1 : 0);
  } else {
    d.ndvflow = d.ndfflow = 1;
  }
  d.ndim2 = d.ndim * d.ndim;
  d.nnpair = d.mnnel * (d.mnnel - 1) / 2;
  d.nstrel = d.ndim == 2 ? 4 : d.ndim * (d.ndim + 1) / 2;
  if (d.ndim == 2)
    d.nshp = 21;
  else
    d.nshp = d.mnval < 2 ? 4 * d.ndim : 10 * d.ndim + 10;
  if (d.iaxisym >= 1) d.nshp += 1;
  d.nshpip = d.mnval + (d.mnval >= 2 ? 1 : 0);
  if (o.iopthys == 1)
    d.nhys = {4, d.numnp, d.nummat, 4, d.numel, d.numel};
  else
    d.nhys = {1, 1, 1, 1, 1, 1};
  d.nmatflag = d.nummat;
  d.nelextra = 1;
}

void check_iopthom(Channels& ch, RunData& rd) {
  if (rd.opts.iopthom == 1)
    fatal_stop(ch, rd.units.genout_unit, {" iopthom=1 not available in this version"});
  rd.dims.nhom.fill(1);
}

}  // namespace porvane::input
