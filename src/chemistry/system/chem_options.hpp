// The options of a chemical system that the file <root>_ChemSys.xml gives besides its phases,
// reactions and components: the numerical options of the speciation (the Numerics element)
// and the chemistry output options with their two files (the Output element).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "chemistry/system/chem_list.hpp"
#include "chemistry/system/chemical_entities.hpp"
#include "chemistry/system/component.hpp"
#include "chemistry/system/phase.hpp"
#include "chemistry/system/reaction.hpp"
#include "chemistry/system/xml_file.hpp"

namespace porvane::chem {

// How every chemistry of a system is speciated.
struct NUMERICS_T {
  std::string Method = "NR";              // solution method, as written: Newton-Raphson only
  std::string Speciation = "FromComAqu";  // fromprim, fromcomaqu or fromcomaqukin, as written
  double Tol = 1e-6;                      // largest change of an unknown at convergence
  double TimeWeight = 1.0;                // weight of the new time level in kinetic terms
  std::int32_t MaxIter = 20;              // the iterations stop after MaxIter + 1 passes
  double MaxFac = 1000.0;                 // largest factor of a concentration in one step
  bool UseLn = true;                      // the unknowns are the logarithms of concentrations
  ChemList<SPEC_T> Primaries;    // fromprim: the nc species the transport unknowns set
  ChemList<SPEC_T> secondaries;  // fromprim: every other species, in phase and species order
  std::int32_t niter = 0;        // Newton iterations spent since the last ChemSysNumIter
};

// The speciation methods, told by the lower-cased Speciation keyword.
enum class SpeciationMethod { fromprim, fromcomaqu, fromcomaqukin, unknown };
SpeciationMethod speciation_method(std::string_view keyword);
// Whether a method speciates from the component totals (fromcomaqu, fromcomaqukin).
bool component_method(SpeciationMethod m);

// Reads the first Numerics element ahead of the reader (a copy standing on the ChemSys start
// tag; the caller puts its own file back) into numerics, every field first given its default.
// Under fromprim the primary species come from the Primaries attribute, else from the species
// that name the first nc components; the secondaries are the nsec other species.  Every
// refusal goes through XML_ERROR and stops the run.
void ChemSysReadNumerics(XmlIo& io, NUMERICS_T& numerics, const PhaseList& phases,
                         const ComponentList& comps, int nphases, int ncomp, int nc, int nsec,
                         XMLFILE_T r, XmlTag t);

// Which results of the chemistries are written, and the two chemistry output files.
struct OUTPUT_T {
  std::string File;                 // the chemistry output file
  std::string FileTime;             // the chemistry time-history file
  ChemList<SPEC_T> Acti;            // species whose activity is written
  ChemList<SPEC_T> Conc;            // species whose concentration is written
  ChemList<std::int32_t> Comp;      // components whose totals are written
  ChemList<std::int32_t> Rate;      // reactions whose rate is written
  ChemList<std::int32_t> SatI;      // reactions whose saturation index is written
  ChemList<std::int32_t> VolF;      // phases whose volume fraction is written
  std::int32_t unit = 0;            // channel File is open on; 0 when not open
  std::int32_t unittime = 0;        // channel FileTime is open on; 0 when not open
};

// Reads the first Output element ahead of the reader (a copy standing on the ChemSys start
// tag; the caller puts its own file back) into output and opens its two files.  file_name is
// the chemical-system file, from which the default names come: the part before "ChemSys" (or
// before the first ".") followed by "Chem.txt" and "ChemT.txt".  A name of a list that names
// nothing of the system stops the run through XML_ERROR.
void ChemSysReadOutput(XmlIo& io, OUTPUT_T& output, const PhaseList& phases, int nphases,
                       const ReactionList& reactions, int nreac, const ComponentList& comps,
                       int ncomp, std::string_view file_name, XMLFILE_T r, XmlTag t);

// Closes the two files of the output options and empties the lists.
void ChemSysCloseOutput(Channels& ch, OUTPUT_T& output);

}  // namespace porvane::chem
