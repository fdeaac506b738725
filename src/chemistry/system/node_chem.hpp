// The chemistries of the nodes: one CHEM_T per node, copied at the start of the run from the
// local chemistry that the node's first chemical unknown names, and the operations through
// which the transport equations, the boundary conditions and the run control reach them: the
// component totals of a mobility group ("liq", "gas", "imm", "kin"; exact letter case,
// trailing blanks not counted) in the current or old state, their derivatives with respect
// to the transport unknowns, the volume fractions of the phases of a group, the transport
// unknowns in and out, the saving of the old state, the speciation of a run of chemistries
// and the return to the old state.
//
// Positions i1..i2 (components, or transport unknowns) and j1..j2 (transport unknowns) count
// from 1; results are packed from the first element of the caller's array and are not
// checked against its size.  An unknown group stops the run ("Code error subroutine " and the
// operation's name), a fault of the program rather than of the input.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "chemistry/system/local_chem.hpp"

namespace porvane::chem {

void ChemGetCom(std::span<double> values, const CHEM_T& chem, int i1, int i2, std::string_view group);
void ChemGetOldCom(std::span<double> values, const CHEM_T& chem, int i1, int i2,
                   std::string_view group);
// values(i - i1 + 1, j - j1 + 1), i2 - i1 + 1 rows stored column after column.
void ChemGetDerCom(std::span<double> values, const CHEM_T& chem, int i1, int i2, int j1, int j2,
                   std::string_view group);
// The volume fractions of the group's phases that occupy volume ("liq", "gas" or "imm"),
// summed; with change, the change since the old state.
double ChemGetVolF(const CHEM_T& chem, std::string_view group, bool change);
// Porosity change of an element over the step: the volume fraction of the immobile phases
// lost since the old state, averaged over the chemistries of its nodes (node numbers into
// chems).  Volume fractions are per medium volume, so the porosity gains what the minerals
// lose.
double ChemPorosityChange(const ChemList<CHEM_T>& chems, std::span<const int> nodes);

// The transport unknowns i1..i2 of the chemistry, as its system defines them.
void ChemGetUnknowns(std::span<double> values, const CHEM_T& chem, int i1, int i2,
                     std::optional<double> dt = {});
// Writes the transport unknowns i1..i2 into the current state without speciating.
void ChemSetUnknowns(CHEM_T& chem, int i1, int i2, std::span<const double> values);

// Old := Cur for chemistries first..last.
void ChemSaveOld(ChemList<CHEM_T>& chems, int first, int last);

// Speciates chemistries first..last, chemistry k from column k - first + 1 of the nc-row
// matrix of unknowns (stored column after column).  sys is the system they all refer to.
// Every chemistry is speciated, also after one failed; converged tells whether all did.
void ChemSpeciate(CHEMSYS_T& sys, ChemList<CHEM_T>& chems, int first, int last,
                  std::span<const double> unknowns, int nc, bool& converged,
                  std::optional<double> dt = {});

// Returns chemistries first..last to their old states (all first) and speciates each again
// from the unknowns of that state; a speciation that does not converge stops the run
// ("Speciation in ChemBackStep not converged").
void ChemBackStep(CHEMSYS_T& sys, ChemList<CHEM_T>& chems, int first, int last);

// The start of the chemistry of a run: the chemical system of <root>_ChemSys.xml into sys,
// the local chemistries of <root>_LocalChem.xml into initchem (each speciated from its own
// transport unknowns), and one chemistry per node into nodes: a copy of the local chemistry
// whose number is the nearest integer to the node's first chemical unknown (element
// (n - 1) * ndf + ndf - nc + 1 of unk, counted from 1), named by the node number.  Messages go
// to report_channel; a local chemistry that does not converge and a node whose number names
// no local chemistry stop the run.
void ChemInit(XmlIo& io, CHEMSYS_T& sys, ChemList<CHEM_T>& initchem, ChemList<CHEM_T>& nodes,
              std::string_view root, std::span<const double> unk, int numnp, int ndf,
              int report_channel);

// The speciation of every node after a solve of the global system: node k's chemistry from
// the last nc of its ndf values in unknowns (numnp nodes one after the other).  Returns 0 when
// every node converged; otherwise every node is returned to its old state (ChemBackStep) and
// 1 is returned, so that the step is repeated with a smaller time step.  With a time step dt
// the components held by immobile phases alone take their kinetic source over it at the nodes
// that belong to an active element (node_activity, the numnp activity counts, above 0); a node
// in no active element has no component balance to take what its minerals would give, so its
// chemistry is speciated without a time step.
int nodal_speciation(CHEMSYS_T& sys, ChemList<CHEM_T>& nodes, std::span<const double> unknowns,
                     int numnp, int ndf, std::optional<double> dt = {},
                     std::span<const int> node_activity = {});

// The whole state of a chemistry as a list of reals, for a restart file: the current and the
// old state (per phase its concentrations, activities, volume fraction and pressure; the
// rates, saturation indices, the four totals and the temperature) and the derivatives.  The
// size depends only on the system; unpacking gives back the same doubles.
int ChemStateSize(const CHEMSYS_T& sys);
void ChemStatePack(const CHEM_T& chem, std::span<double> values);
void ChemStateUnpack(CHEM_T& chem, std::span<const double> values);

}  // namespace porvane::chem
