// Speciation of one chemistry against its chemical system: every quantity that follows from
// the concentrations (ChemSysUpdate), the two Newton-Raphson solvers (from the concentrations
// of primary species, and from component totals with the volume fractions of the constrained
// phases), and the transport unknowns that couple a chemistry to the solute transport.
//
// The transport unknown k of a chemistry (k = 1..nc) is, by the speciation method of its
// system: fromprim, the concentration of the k-th primary species; fromcomaqu and
// fromcomaqukin, ComLiq(k) + (ComImm(k) - old ComImm(k)) / theta, theta the liquid volume
// fraction, so that theta * U is what the liquid holds plus what the immobile phases took up
// since the start of the step.  The kinetic source of the transported components enters their
// transport equations, so no method adds it to these unknowns: fromcomaqukin speciates as
// fromcomaqu.  The time step, when given, integrates the kinetic source of the components that
// are not transported (hoi), whose immobile totals only the reactions change
// (step_kinetic_source).
//
// The solvers report failure only through converged (false after MaxIter + 1 passes, and at
// once on a non-finite residual or step, a singular Jacobian, or a liquid volume fraction
// that is not positive under the component methods); they write no message.  Both use the
// system's work records, so chemistries of one system are speciated one after another.
#pragma once

#include <optional>
#include <span>

#include "chemistry/system/chem_state.hpp"
#include "chemistry/system/chemsys.hpp"

namespace porvane::chem {

// theta, the liquid volume fraction of a state: the sum of the volume fractions of its liquid
// phases.
double liquid_volume(const CHEMSYS_T& sys, const LOCALCHEM_T& cur);

// The kinetic source of component k over a time step, per unit volume of medium and time:
// TimeWeight times its value at the end of the step (cur) plus 1 - TimeWeight times its value
// at the start (old).  The one rule of both sides of a kinetic reaction: the speciation
// advances the immobile totals of the hoi components by the time step times this source, and
// the transport equations give the transported components theirs, so that what a mineral
// loses the water gains.
double step_kinetic_source(const NUMERICS_T& num, const LOCALCHEM_T& cur, const LOCALCHEM_T& old,
                           int k);

// Activities, saturation indices, amounts, component totals, rates, kinetic terms and
// constraint residuals of cur from its concentrations, volume fractions and temperature.
// mode 0: values only; 1: also the derivatives with respect to the concentrations and volume
// fractions, into the system's work records; 2: the component routines also fill der.
void ChemSysUpdate(CHEMSYS_T& sys, LOCALCHEM_T& cur, LOCALDERCHEM_T& der, int mode);

// The speciation from primary species: the concentrations of the primaries in cur are given;
// the secondaries follow from the mass-action laws and from the immobile totals of the hoi
// components (their old totals, plus the kinetic source over dt when dt is given).  der gets
// the derivatives of the totals with respect to the primary concentrations.
void ChemSysSpeciatePrim(CHEMSYS_T& sys, LOCALCHEM_T& cur, const LOCALCHEM_T& old,
                         LOCALDERCHEM_T& der, bool& converged, std::optional<double> dt = {});

// The speciation from the nc transport unknowns U of the component methods: concentrations of
// every species and volume fractions of the constrained phases.  der gets the derivatives of
// the totals with respect to U.
void ChemSysSpeciateCom(CHEMSYS_T& sys, LOCALCHEM_T& cur, const LOCALCHEM_T& old,
                        LOCALDERCHEM_T& der, std::span<const double> U, int nc, bool& converged,
                        std::optional<double> dt = {});

// Speciates cur from its n transport unknowns u by the method of the system.  An unknown
// method stops the run ("Code error subroutine ChemSysSpeciate").
void ChemSysSpeciate(CHEMSYS_T& sys, LOCALCHEM_T& cur, const LOCALCHEM_T& old,
                     LOCALDERCHEM_T& der, std::span<const double> u, int n, bool& converged,
                     std::optional<double> dt = {});

// The transport unknowns i1..i2 of a chemistry into u(1 .. i2 - i1 + 1) (u[0] onwards);
// nothing when i2 < i1 or the method is unknown.  dt is accepted for the callers' sake and
// changes nothing (see above).
void ChemSysGetUnknowns(std::span<double> u, const CHEMSYS_T& sys, const LOCALCHEM_T& cur,
                        const LOCALCHEM_T& old, int i1, int i2, std::optional<double> dt = {});

// Writes the transport unknowns i1..i2 from u into cur without speciating: the primary
// concentrations (fromprim) or ComLiq (component methods).
void ChemSysSetUnknowns(const CHEMSYS_T& sys, LOCALCHEM_T& cur, int i1, int i2,
                        std::span<const double> u);

}  // namespace porvane::chem
