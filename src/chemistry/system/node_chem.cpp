/*
 * Gives the transport code access to per-node chemistries: component totals, their derivatives and
 * volume fractions, as flat arrays. It also speciates ranges of chemistries and packs each state
 * into one array of numbers. ChemInit reads the system and the local chemistries, brings each
 * local chemistry to equilibrium, and copies one into every node. During a step, nodal_speciation
 * speciates every node against the transport unknowns. If any node fails, it returns all nodes to
 * Old, which ChemSaveOld sets at the start of a step.
 */
#include "chemistry/system/node_chem.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "chemistry/common/start_chemistry.hpp"
#include "chemistry/system/chem_equilibrium.hpp"

namespace porvane::chem {

namespace {

[[noreturn]] void code_error(std::string_view operation) {
  throw RunStop(exit_stopped, {"Code error subroutine " + std::string(operation)});
}

// The group is matched after trailing blanks are cut; any name other than liq, gas, imm or kin
// stops the run as a code error.
const ChemVector& totals(const LOCALCHEM_T& state, std::string_view group,
                         std::string_view operation) {
  const std::string_view g = rtrim(group);
  if (g == "liq") return state.ComLiq;
  if (g == "gas") return state.ComGas;
  if (g == "imm") return state.ComImm;
  if (g == "kin") return state.ComKin;
  code_error(operation);
}

// values must hold i2-i1+1 entries, and values[0] gets v(i1); when i2 < i1 nothing is copied.
void copy_totals(std::span<double> values, const ChemVector& v, int i1, int i2) {
  for (int k = i1; k <= i2; ++k) values[static_cast<std::size_t>(k - i1)] = v(k);
}

}  // namespace

void ChemGetCom(std::span<double> values, const CHEM_T& chem, int i1, int i2, std::string_view group) {
  copy_totals(values, totals(chem.Cur, group, "ChemGetCom"), i1, i2);
}

void ChemGetOldCom(std::span<double> values, const CHEM_T& chem, int i1, int i2,
                   std::string_view group) {
  copy_totals(values, totals(chem.Old, group, "ChemGetOldCom"), i1, i2);
}

void ChemGetDerCom(std::span<double> values, const CHEM_T& chem, int i1, int i2, int j1, int j2,
                   std::string_view group) {
  const std::string_view g = rtrim(group);
  const LOCALDERCHEM_T& d = chem.Der;
  const ChemMatrix* m = g == "liq"   ? &d.DerLiq
                        : g == "gas" ? &d.DerGas
                        : g == "imm" ? &d.DerImm
                        : g == "kin" ? &d.DerKin
                                     : nullptr;
  if (m == nullptr) code_error("ChemGetDerCom");
  if (i2 < i1 || j2 < j1) return;
  // The block of rows i1..i2 and columns j1..j2 goes to row i-i1+1 and column j-j1+1 of out, which
  // has i2-i1+1 rows.
  const FView<double, 2> out(values.data(), i2 - i1 + 1, j2 - j1 + 1);
  for (int j = j1; j <= j2; ++j)
    for (int i = i1; i <= i2; ++i) out(i - i1 + 1, j - j1 + 1) = (*m)(i, j);
}

// The mean change of immobile volume fraction since Old, negated. For example, two nodes whose
// changes are 0.01 and 0.03 give -0.02. An empty node list gives 0 instead of dividing by zero.
double ChemPorosityChange(const ChemList<CHEM_T>& chems, std::span<const int> nodes) {
  if (nodes.empty()) return 0.0;
  double lost = 0;
  for (const int n : nodes) lost += ChemGetVolF(chems(n), "imm", true);
  return -lost / static_cast<double>(nodes.size());
}

// Phases are ordered liquid, gas, then immobile. With nliq=1, ngas=1 and nimm=2, imm covers phases
// 3 and 4. Phases without a volume are skipped. With change set, the sum is of Cur minus Old.
double ChemGetVolF(const CHEM_T& chem, std::string_view group, bool change) {
  const CHEMSYS_T& sys = *chem.Sys;
  const std::string_view g = rtrim(group);
  int first = 0, last = -1;
  if (g == "liq") {
    first = 1;
    last = sys.nliq;
  } else if (g == "gas") {
    first = sys.nliq + 1;
    last = sys.nliq + sys.ngas;
  } else if (g == "imm") {
    first = sys.nliq + sys.ngas + 1;
    last = sys.nliq + sys.ngas + sys.nimm;
  } else {
    code_error("ChemGetVolF");
  }
  double sum = 0;
  for (int p = first; p <= last; ++p) {
    if (!PhaseModelHasVolume(sys.phases(p))) continue;
    sum += change ? chem.Cur.Chep(p).VolF - chem.Old.Chep(p).VolF : chem.Cur.Chep(p).VolF;
  }
  return sum;
}

void ChemGetUnknowns(std::span<double> values, const CHEM_T& chem, int i1, int i2,
                     std::optional<double> dt) {
  ChemSysGetUnknowns(values, *chem.Sys, chem.Cur, chem.Old, i1, i2, dt);
}

void ChemSetUnknowns(CHEM_T& chem, int i1, int i2, std::span<const double> values) {
  ChemSysSetUnknowns(*chem.Sys, chem.Cur, i1, i2, values);
}

// Makes the current state the start of the step that ChemBackStep falls back to.
void ChemSaveOld(ChemList<CHEM_T>& chems, int first, int last) {
  for (int k = first; k <= last; ++k) chems(k).Old = chems(k).Cur;
}

// unknowns holds nc values per chemistry, starting at chemistry first. With first=3 and nc=2,
// chemistry 4 reads entries 2 and 3. Every chemistry is speciated even after one fails; converged
// is true only if all converge.
void ChemSpeciate(CHEMSYS_T& sys, ChemList<CHEM_T>& chems, int first, int last,
                  std::span<const double> unknowns, int nc, bool& converged,
                  std::optional<double> dt) {
  converged = true;
  for (int k = first; k <= last; ++k) {
    CHEM_T& c = chems(k);
    const std::span<const double> column =
        unknowns.subspan(static_cast<std::size_t>(k - first) * static_cast<std::size_t>(nc),
                         static_cast<std::size_t>(nc));
    bool ok = false;
    ChemSysSpeciate(sys, c.Cur, c.Old, c.Der, column, nc, ok, dt);
    if (!ok) converged = false;
  }
}

// Every chemistry in the range first returns to Old. Each is then speciated against unknowns taken
// from its own restored state, without dt, so no kinetic source enters. A failure at this point
// stops the run.
void ChemBackStep(CHEMSYS_T& sys, ChemList<CHEM_T>& chems, int first, int last) {
  for (int k = first; k <= last; ++k) chems(k).Cur = chems(k).Old;
  const int n = ChemSysNumCom(sys);
  std::vector<double> u(static_cast<std::size_t>(n));
  for (int k = first; k <= last; ++k) {
    CHEM_T& c = chems(k);
    ChemSysGetUnknowns(u, sys, c.Cur, c.Old, 1, n);
    bool ok = false;
    ChemSysSpeciate(sys, c.Cur, c.Old, c.Der, u, n, ok);
    if (!ok) throw RunStop(exit_stopped, {"Speciation in ChemBackStep not converged"});
  }
}

void ChemInit(XmlIo& io, CHEMSYS_T& sys, ChemList<CHEM_T>& initchem, ChemList<CHEM_T>& nodes,
              std::string_view root, std::span<const double> unk, int numnp, int ndf,
              int report_channel) {
  const std::string base(rtrim(root));
  ChemSysReadXml(io, sys, base + "_ChemSys.xml", report_channel);
  const int nc = ChemSysNumCom(sys);
  int nlocalchem = 0;
  LocalChemReadXml(io, initchem, sys, nlocalchem, base + "_LocalChem.xml", report_channel);
  const int report = report_channel < 0 ? Channels::console : report_channel;

  // Every local chemistry at equilibrium with its own transport unknowns.
  std::vector<double> u(static_cast<std::size_t>(nc));
  // Each local chemistry is speciated against the unknowns it gives itself, and any one that fails
  // stops the run.
  for (int v = 1; v <= nlocalchem; ++v) {
    ChemGetUnknowns(u, initchem(v), 1, nc);
    bool converged = false;
    ChemSpeciate(sys, initchem, v, v, u, nc, converged);
    if (!converged)
      fatal_stop(io.ch, report,
                 {"Initial chemistry has not not converged: local chemistry " + std::to_string(v) +
                  " (" + initchem(v).Name + ") of " + base + "_LocalChem.xml"});
  }

  // Every node a copy of the local chemistry its first chemical unknown names.
  nodes.clear();
  for (int n = 1; n <= numnp; ++n) {
    const StartChemistry start = start_chemistry(unk, ndf, nc, n, nlocalchem);
    const int k = start.index;
    // Index 0 means the node's first chemical unknown names no local chemistry.
    if (k == 0)
      fatal_stop(io.ch, report,
                 {"Error: Local chemistry not found for node " + std::to_string(n) + " in " + base +
                  "_LocalChem.xml: " + names_no_chemistry(start, nlocalchem, "local chemistry")});
    CHEM_T& c = nodes.append();
    // The whole chemistry is copied, including Old, Der and the system pointer; only the name
    // becomes the node number.
    c = initchem(k);
    c.Name = std::to_string(n);
  }
}

// Returns 0 when every node converged. Otherwise it returns 1 after ChemBackStep has restored all
// nodes, not only the failing ones.
int nodal_speciation(CHEMSYS_T& sys, ChemList<CHEM_T>& nodes, std::span<const double> unknowns,
                     int numnp, int ndf, std::optional<double> dt,
                     std::span<const int> node_activity) {
  const int nc = ChemSysNumCom(sys);
  std::vector<double> block;
  std::span<const double> u = unknowns.first(static_cast<std::size_t>(numnp) * static_cast<std::size_t>(ndf));
  // When nc equals ndf, each node's nc unknowns already lie next to each other. Otherwise the last
  // nc of each node's ndf values are gathered into block. With ndf=3 and nc=2, node n takes its
  // entries 2 and 3.
  if (nc != ndf) {
    // The last nc unknowns of every node, one column per node.
    block.resize(static_cast<std::size_t>(nc) * static_cast<std::size_t>(numnp));
    const FView<const double, 2> all(unknowns.data(), ndf, numnp);
    const FView<double, 2> b(block.data(), nc, numnp);
    for (int n = 1; n <= numnp; ++n)
      for (int c = 1; c <= nc; ++c) b(c, n) = all(ndf - nc + c, n);
    u = block;
  }
  bool converged = true;
  for (int n = 1; n <= numnp; ++n) {
    // node_activity is read only when dt is given. A node with no positive activity is speciated
    // without dt and so without kinetic sources.
    const bool reacts = dt.has_value() && node_activity[static_cast<std::size_t>(n - 1)] > 0;
    bool ok = false;
    ChemSpeciate(sys, nodes, n, n,
                 u.subspan(static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(nc),
                           static_cast<std::size_t>(nc)),
                 nc, ok, reacts ? dt : std::nullopt);
    converged = converged && ok;
  }
  if (converged) return 0;
  ChemBackStep(sys, nodes, 1, numnp);
  return 1;
}

namespace {

// Walks every value of a chemistry's state in one fixed order.
template <class Chem, class F>
void each_value(Chem& chem, F&& f) {
  // The order below is shared by ChemStatePack and ChemStateUnpack, so unpacking restores exactly
  // what packing wrote.
  auto vec = [&](auto& v) {
    for (auto& x : v.values()) f(x);
  };
  for (auto* state : {&chem.Cur, &chem.Old}) {
    for (auto& chep : state->Chep) {
      vec(chep.Conc);
      vec(chep.Acti);
      f(chep.VolF);
      f(chep.Pres);
    }
    vec(state->Rate);
    vec(state->SatI);
    vec(state->ComLiq);
    vec(state->ComGas);
    vec(state->ComImm);
    vec(state->ComKin);
    f(state->Temp);
  }
  vec(chem.Der.DerLiq);
  vec(chem.Der.DerGas);
  vec(chem.Der.DerImm);
  vec(chem.Der.DerKin);
}

}  // namespace

// Must count the same values as each_value. Per state: the temperature, 2*species+2 per phase,
// Rate and SatI (nreac each) and four totals (ncomp each), for Cur and Old. Add four ncomp-by-nc
// matrices. For one phase of 3 species, 2 reactions, ncomp=4 and nc=3: per_state=1+8+4+16=29,
// giving 58+48=106.
int ChemStateSize(const CHEMSYS_T& sys) {
  int per_state = 1;  // the temperature
  for (const PHASE_T& p : sys.phases) per_state += 2 * p.species.size() + 2;
  const int nreac = sys.reactions.size();
  const int ncomp = ChemSysNumComAll(sys);
  per_state += 2 * nreac + 4 * ncomp;
  return 2 * per_state + 4 * ncomp * ChemSysNumCom(sys);
}

// values must hold at least ChemStateSize(*chem.Sys) entries.
void ChemStatePack(const CHEM_T& chem, std::span<double> values) {
  std::size_t i = 0;
  each_value(chem, [&](const double& x) { values[i++] = x; });
}

void ChemStateUnpack(CHEM_T& chem, std::span<const double> values) {
  std::size_t i = 0;
  each_value(chem, [&](double& x) { x = values[i++]; });
}

}  // namespace porvane::chem
