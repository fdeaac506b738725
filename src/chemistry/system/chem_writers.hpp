// The writers of the chemistry results: the nodal blocks of the post-processing results file,
// the two text tables of the chemistry output files (File, FileTime of the Output element) and
// the XML writers that put a chemical system and chemistries back into the dialect of the
// chemistry readers.
//
// Each takes what it writes explicitly: the chemical system (with its output options), the
// chemistries and, for the post-processing blocks, the channel of the results file.  The
// chemistries of a span are numbered from 1: chemistry k is chemistries[k - 1].
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "base/channels.hpp"
#include "chemistry/system/chemsys.hpp"
#include "chemistry/system/local_chem.hpp"

namespace porvane::chem {

// Written for an activity that is not a positive finite number, whose minus decimal logarithm
// does not exist: no positive activity reaches it (the smallest positive double gives 323.3).
inline constexpr double undefined_p_acti = 999.0;

// Minus the decimal logarithm of an activity, as the results show it; undefined_p_acti for an
// activity that is zero, negative or not finite.
double ChemPActi(double acti);

// One scalar nodal block ("Result  \"name\" Isochrones <time E15.6> Scalar onNodes", "Values",
// a line "I12,1X,E15.6" per node first..last, "End Values") for every item of the output lists
// of sys, in the order Acti, Conc, Comp (liquid, gas, immobile groups, each only when the
// system has phases of the group), SatI, Rate, VolF, from the current states of chemistries
// first..last (node k has chemistry k).  time is the output time as the file shows it.
// Nothing is written for empty lists; a range with first > last writes the block frames.
void ChemWritePost(Channels& ch, int unit, const CHEMSYS_T& sys,
                   std::span<const CHEM_T> chemistries, int first, int last, double time);

// The text tables of the chemistry output files, for the items of the same output lists.
// Each writes nothing when the channel of its file (output.unit, output.unittime) is not
// positive.
// The five header lines of the time-history table (FileTime).
void ChemSysWriteTimeHeader(Channels& ch, const CHEMSYS_T& sys);
// One row of the time-history table: one chemistry at one time.
void ChemWriteTimeRow(Channels& ch, const CHEMSYS_T& sys, const CHEM_T& chemistry, double time);
// One block of the spatial table (File): a section per non-empty list with a row per
// chemistry first..last, after the label lines when a label is given.
void ChemWriteTable(Channels& ch, const CHEMSYS_T& sys, std::span<const CHEM_T> chemistries,
                    int first, int last, std::optional<std::string_view> label = std::nullopt);

// The chemical system as a chemical-system file that ChemSysReadXml reads back: its phases,
// reactions (always in full), components, numerical options and output options.  Values are
// written whole: a list of names longer than the 80 characters the reader takes is written as
// it is, and the reader refuses it.
void ChemSysWriteXml(XmlIo& io, const CHEMSYS_T& sys, std::string_view file_name);
// The Numerics element; nprim primary species are named under fromprim.
void ChemSysWriteNumerics(XmlIo& io, const NUMERICS_T& numerics, const PhaseList& phases,
                          int nprim, XMLFILE_T& h);
// The Output element with its two file names and one child per non-empty list.
void ChemSysWriteOutput(XmlIo& io, const OUTPUT_T& output, const PhaseList& phases,
                        const ReactionList& reactions, const ComponentList& comps, XMLFILE_T& h);
// Chemistries first..last as a local-chemistry file: per chemistry its name and temperature,
// per phase its volume fraction and the concentrations of its species (the current states).
void LocalChemWriteXml(XmlIo& io, std::span<const CHEM_T> chemistries, int first, int last,
                       std::string_view file_name);

}  // namespace porvane::chem
