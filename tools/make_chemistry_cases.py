#!/usr/bin/env python3
"""Writes the inputs and the reference values of the end-to-end cases of the chemistry of the
chemical-system file in a closed cell, under tests/cases/porvane/<name>/:

  halite_kinetic_cell   halite dissolving at the constant rate of its law, the mineral held in
                        an immobile-only (hoi) component under the speciation from component
                        totals
  prim_rref_cell        water and calcite speciated from primary species, the components found
                        by row reduction
  phreeqc_gas_cell      a carbonated water under a CO2 gas, its reactions and constants from a
                        PHREEQC database and its initial composition from a PHREEQC output file

The cell is a closed column of three bars (nothing enters or leaves it, no gravity), its water
held at a suction of 0.1 MPa (liquid pressure 0, gas pressure 0.1 MPa) by a van Genuchten
retention curve so that its pressure equation has storage; nothing flows.

Run from the repository root: python3 tools/make_chemistry_cases.py"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_transport_cases import (CASES, OUTPUT_SELECTIONS, column_gen, fluid_laws,  # noqa: E402
                                  write)

CELL_N, CELL_L, CELL_PHI = 3, 0.3, 0.3
# Only the chemistry results (Concentration) in the GiD post-processing files.
CHEM_RESULTS = "0 0 0 0 0 1\n0 0 0 0 0\n1 1 0 0 0\n36*0\n12*0\n"
# The retention curve that gives the water its storage: van Genuchten with P0 = 0.1 MPa at a
# surface tension of 0.072 N/m, lambda = 0.3.
RETENTION = (6, "Retention_curve", 1, [0.1, 0.072, 0.3, 0.0, 1.0])
# Tolerance card of the chemical unknowns (as make_transport_cases).
CHEM_TOLERANCE = [1e-15, 1e-9, 1e-16, 1e6]


def cell_gen(title, dt, tf, inter):
    """General data of the closed cell: liquid pressure and chemistry (ioptxws 4), steps of dt
    to tf, results every inter seconds in the GiD post-processing files (iwrres 5)."""
    laws = [RETENTION] + fluid_laws(1e-14)
    time_card = [0.0, dt, 0.0, dt, tf, 1.0, 0.0, -inter, 1.0]
    return column_gen(title, CELL_N + 1, 4, [1.0, 1.0, 0.1, 20.0, 0.1],
                      [[1e-12, 0.0, 1e-14, 1.0], CHEM_TOLERANCE], time_card, -inter, laws, [],
                      iwrres=5)


def cell_gri(nc):
    """Grid of the closed cell: no node has a boundary condition, liquid pressure 0, the nc
    chemical unknowns 1 (local chemistry 1), porosity 0.3."""
    chem = " ".join(["1"] * nc)
    s = "0 0\n"
    for k in range(CELL_N + 1):
        s += f"{k + 1} {k * CELL_L / CELL_N:.10g} 0 0 0 0 0 0\n"
    for e in range(CELL_N):
        s += f"{e + 1} 1 1 {e + 1} {e + 2}\n"
    s += f"1 0 {chem}\n{CELL_N + 1} 0 {chem}\n"
    s += f"1 {CELL_PHI:g} 1 0 0 0 0 0 0\n{CELL_N} {CELL_PHI:g} 1 0 0 0 0 0 0\n"
    return s + OUTPUT_SELECTIONS.format(selections=CHEM_RESULTS)


def write_case(name, root, files, reference):
    base = f"{CASES}/{name}"
    write(f"{base}/root.dat", f"{root}\n")
    for suffix, text in files.items():
        write(f"{base}/{root}{suffix}", text)
    write(f"{base}/expected/reference.ref", reference)


# ---- halite dissolving at a constant rate -----------------------------------------------------
# Halite far from saturation (log K 1.57: the saturation ratio stays below 1e-16) dissolves at
# the rate of a Lasaga law without geometric factor (GeomExp 0): k = 1e-6 mol per m3 of medium
# and second, as long as halite is left.  The halite is the immobile-only component Halite,
# which only the reaction changes; Na and Cl are transported.
HK_K, HK_N0, HK_MOLVOL, HK_LOGK = 1e-6, 2e-5, 2.7e-5, 1.57
HK_DT, HK_TF, HK_INTER = 1.0, 10.0, 2.0
HK_C0 = 1e-10  # Na+ and Cl- of the water at the start, mol/kg of water

HALITE_CHEMSYS = """<?xml version="1.0"?>
<ChemSys Name="Halite dissolving by a rate law, held in an immobile-only component">
 <PhaseS>
  <Phase Name="Aqueous">
   <PhaseModel Type="Aqueous" Dens="1000"/>
   <Species Name="Na+"/>
   <Species Name="Cl-"/>
  </Phase>
  <Phase Name="Halite">
   <PhaseModel Type="Mineral" MolVol="{molvol:g}"/>
   <Species Name="NaCl(s)"/>
  </Phase>
 </PhaseS>
 <ReactionS>
  <Reaction Name="dissolution" Form="NaCl(s) = Na+ + Cl-" LogK="{logk:g}" Kin="Yes">
   <RateLaw Type="Lasaga" Phase="Halite" GeomConst="1" GeomExp="0">
    <Term Const="{k:g}"/>
   </RateLaw>
  </Reaction>
 </ReactionS>
 <ComponentS>
  <Component Name="Na" Form="Na+"/>
  <Component Name="Cl" Form="Cl-"/>
  <Component Name="Halite" Type="hoi" Form="NaCl(s)"/>
 </ComponentS>
 <Numerics Speciation="FromComAqu" Tol="1e-12"/>
 <Output>
  <Comp Components="Na;Cl;Halite"/>
  <Rate Reactions="dissolution"/>
  <VolF Phases="Halite"/>
 </Output>
</ChemSys>
"""

HALITE_LOCALCHEM = """<?xml version="1.0"?>
<LocalChemS>
 <LocalChem Name="Pure water with halite">
  <Phase Name="Aqueous" VolF="{phi:g}"/>
  <Phase Name="Halite" VolF="{volf:.10g}">
   <Species Name="NaCl(s)" Conc="1"/>
  </Phase>
 </LocalChem>
</LocalChemS>
"""


def halite_kinetic_cell():
    ref = ("# rate constant k (mol/m3 of medium/s), halite at the start n0 (mol/m3 of medium),\n"
           "# its molar volume (m3/mol), the liquid total of Na and Cl at the start (mol/m3 of water),\n"
           "# the porosity\n")
    ref += f"{HK_K:g} {HK_N0:g} {HK_MOLVOL:g} {1000.0 * HK_C0:g} {CELL_PHI:g}\n"
    write_case("halite_kinetic_cell", "cell", {
        "_gen.dat": cell_gen("Halite dissolving by a rate law in a closed cell", HK_DT, HK_TF,
                             HK_INTER),
        "_gri.dat": cell_gri(2),
        "_ChemSys.xml": HALITE_CHEMSYS.format(molvol=HK_MOLVOL, logk=HK_LOGK, k=HK_K),
        "_LocalChem.xml": HALITE_LOCALCHEM.format(phi=CELL_PHI, volf=HK_N0 * HK_MOLVOL),
    }, ref)


# ---- water and calcite speciated from primary species ---------------------------------------
# Water (H2O, H+, OH-) with calcium and carbonate ions and calcite, ideal; the water reaction
# (log K -14) and calcite's (-8.48) at equilibrium.  Row reduction names the components after
# H2O, H+, Ca+2 (holc) and CO3-2 (het, with the calcite), whose species are the primaries: the
# chemical unknowns of a node are their concentrations.  Everything else follows from the
# mass-action laws: [OH-] = Kw a(H2O) / [H+] and the calcite's mole fraction
# [Ca+2][CO3-2] / K_cal, which no constraint holds at 1 under this speciation.
PR_KW, PR_KCAL = -14.0, -8.48
PR_WATER, PR_H, PR_CA, PR_CO3 = 55.5, 1e-6, 1e-4, 10.0 ** -4.78
PR_VOLF, PR_MOLVOL, PR_DENS = 0.01, 3.69e-5, 1000.0
PR_DT, PR_TF, PR_INTER = 1.0, 4.0, 2.0

PRIM_CHEMSYS = """<?xml version="1.0"?>
<ChemSys Name="Water and calcite speciated from primary species">
 <PhaseS>
  <Phase Name="Aqueous">
   <PhaseModel Type="Aqueous" Dens="{dens:g}"/>
   <Species Name="H2O"/>
   <Species Name="H+"/>
   <Species Name="OH-"/>
   <Species Name="Ca+2"/>
   <Species Name="CO3-2"/>
  </Phase>
  <Phase Name="Calcite">
   <PhaseModel Type="Mineral" MolVol="{molvol:g}"/>
   <Species Name="CaCO3(s)"/>
  </Phase>
 </PhaseS>
 <ReactionS>
  <Reaction Name="water" Form="H2O = H+ + OH-" LogK="{kw:g}"/>
  <Reaction Name="calcite" Form="CaCO3(s) = Ca+2 + CO3-2" LogK="{kcal:g}"/>
 </ReactionS>
 <ComponentS Method="rref"/>
 <Numerics Speciation="FromPrim" Tol="1e-12"/>
 <Output>
  <Conc Species="H2O;H+;OH-;Ca+2;CO3-2;CaCO3(s)"/>
  <Comp Components="H2O;H+;Ca+2;CO3-2"/>
  <SatI Reactions="water;calcite"/>
  <VolF Phases="Calcite"/>
 </Output>
</ChemSys>
"""

PRIM_LOCALCHEM = """<?xml version="1.0"?>
<LocalChemS>
 <LocalChem Name="Water with calcite">
  <Phase Name="Aqueous" VolF="{phi:g}">
   <Species Name="H2O" Conc="{water:.10g}"/>
   <Species Name="H+" Conc="{h:.10g}"/>
   <Species Name="Ca+2" Conc="{ca:.10g}"/>
   <Species Name="CO3-2" Conc="{co3:.10g}"/>
  </Phase>
  <Phase Name="Calcite" VolF="{volf:g}">
   <Species Name="CaCO3(s)" Conc="1"/>
  </Phase>
 </LocalChem>
</LocalChemS>
"""


def prim_rref_cell():
    oh = 10.0 ** PR_KW / PR_H
    cal = PR_CA * PR_CO3 / 10.0 ** PR_KCAL
    # Component totals: H2O + OH-, H+ - OH-, Ca+2 - CO3-2 in the liquid; CO3-2 + CaCO3(s).
    liq = {"H2O": PR_DENS * (PR_WATER + oh), "H+": PR_DENS * (PR_H - oh),
           "Ca+2": PR_DENS * (PR_CA - PR_CO3), "CO3-2": PR_DENS * PR_CO3}
    imm = cal * PR_VOLF / PR_MOLVOL
    ref = ("# The values of the chemistry's blocks in cell.post.res at every node and output time:\n"
           "# concentrations (mol/kg of water; calcite mol/mol), component totals of the liquid\n"
           "# (mol/m3 of water) and of the immobile phases (mol/m3 of medium), saturation indices,\n"
           "# the calcite volume fraction.\n")
    conc = {"H2O": PR_WATER, "H+": PR_H, "OH-": oh, "Ca+2": PR_CA, "CO3-2": PR_CO3}
    ref += "".join(f"Conc {k}(mol/kg_water)|{v:.10e}\n" for k, v in conc.items())
    ref += f"Conc CaCO3(s)(mol/mol_phase)|{cal:.10e}\n"
    ref += "".join(f"Liq Comp {k} (mol/m3_phase)|{v:.10e}\n" for k, v in liq.items())
    for k in liq:
        ref += f"Imm Comp {k} (mol/m3_medium)|{imm if k == 'CO3-2' else 0.0:.10e}\n"
    ref += "SatI water|0\nSatI calcite|0\n"
    ref += f"VolF Calcite (m3_phase/m3_medium)|{PR_VOLF:.10e}\n"
    write_case("prim_rref_cell", "cell", {
        "_gen.dat": cell_gen("Water and calcite speciated from primary species", PR_DT, PR_TF,
                             PR_INTER),
        "_gri.dat": cell_gri(4),
        "_ChemSys.xml": PRIM_CHEMSYS.format(dens=PR_DENS, molvol=PR_MOLVOL, kw=PR_KW,
                                            kcal=PR_KCAL),
        "_LocalChem.xml": PRIM_LOCALCHEM.format(phi=CELL_PHI, water=PR_WATER, h=PR_H, ca=PR_CA,
                                                co3=PR_CO3, volf=PR_VOLF),
    }, ref)

# ---- a carbonated water under a CO2 gas, from PHREEQC files ----------------------------------
# The species of the chemical-system file are completed from a database in the PHREEQC format
# (activity parameters, charges) that also gives the equilibrium reactions and their log K,
# written in several spellings (-log_K, -logK, -log, log_k; -llnl_gamma is no log K).  The local
# chemistry takes its composition from a PHREEQC output file: a water out of equilibrium (as
# another activity model left it), which the start-up speciation brings to equilibrium under
# the Truesdell-Jones model with the conserved totals of its components.
PG_LOGK = {"OH-": -14.0, "HCO3-": 10.329, "CO2": 16.681, "CO2(g)": -1.468}
PG_DH_A, PG_DH_B = 0.5092, 0.3283
PG_INITIAL = {"H2O": 55.51, "H+": 2.0e-5, "OH-": 5.0e-10, "CO3-2": 5.0e-11, "HCO3-": 2.0e-5,
              "CO2": 9.8e-4}
PG_GAS_MOLES, PG_TEMP, PG_WATER_L = 0.002, 25.0, 300.0
PG_DT, PG_TF, PG_INTER = 1.0, 2.0, 1.0
# Charge, ion size and b of the Truesdell-Jones model as the database gives them (-gamma), or
# the defaults of a species without -gamma: ion size 1/B, b 0.1 for a neutral species.
PG_SPECIES = {"H+": (1, 9.0, 0.0), "OH-": (-1, 3.5, 0.0), "CO3-2": (-2, 5.4, 0.0),
              "HCO3-": (-1, 5.4, 0.0), "CO2": (0, 1.0 / PG_DH_B, 0.1)}

GAS_DATABASE = """# A small database in the format of PHREEQC: water and carbonate.
SOLUTION_MASTER_SPECIES
H        H+             -1.0    H               1.008
O        H2O            0       O               16.0
C        CO3-2          2.0     HCO3            12.0111
Ca       Ca+2           0       Ca              40.08
SOLUTION_SPECIES
H+ = H+
    -gamma    9.0    0.0
e- = e-
H2O = H2O
CO3-2 = CO3-2
    -gamma    5.4    0.0
Ca+2 = Ca+2
    -gamma    5.0    0.1650
H2O = OH- + H+
    -log_K    -14.0
    -gamma    3.5    0.0
    -llnl_gamma 3.5
CO3-2 + H+ = HCO3-
    -logK     10.329
    -gamma    5.4    0.0
CO3-2 + 2 H+ = CO2 + H2O
    -log      16.681
    delta_h  -5.738  kcal
Ca+2 + CO3-2 = CaCO3
    log_k     3.224
PHASES
Calcite
    CaCO3 = CO3-2 + Ca+2
    log_k     -8.48
CO2(g)
    CO2 = CO2
    log_k     -1.468
    delta_h  -4.776 kcal
END
"""


def pg_row(name, numbers):
    return f"   {name:<15}" + "".join(f"{v:>12.4e}" for v in numbers) + "\n"


def gas_output_file():
    """The printed output of PHREEQC, as far as the run reads it: the database's name, the
    initial solution's volume, temperature and species, the CO2 gas's saturation index and its
    moles in the phase assemblage."""
    si = math.log10(PG_INITIAL["CO2"] / 10.0 ** PG_LOGK["CO2(g)"])
    species = "".join(pg_row(k, [v, v, math.log10(v), math.log10(v), 0.0])
                      for k, v in PG_INITIAL.items())
    return (
        "   Input file: gas.pqi\n  Output file: gas.out\nDatabase file: gas.dat  (as read)\n\n"
        "------------------\nReading data base.\n------------------\n\n"
        "-------------------------------------------\n"
        "Beginning of initial solution calculations.\n"
        "-------------------------------------------\n\n"
        "Initial solution 1.\tCarbonated water\n\n"
        "----------------------------Description of solution----------------------------\n\n"
        f"{'pH  =':>45}{-math.log10(PG_INITIAL['H+']):>12.3f}\n"
        f"{'Volume (L)     =':>44}{PG_WATER_L:>12.3f}\n"
        f"{'Temperature (deg C)  =':>44}{PG_TEMP:>12.2f}\n\n"
        "----------------------------Distribution of species----------------------------\n\n"
        "                                               Log       Log       Log\n"
        "   Species          Molality    Activity  Molality  Activity     Gamma\n\n"
        + species + "\n"
        "------------------------------Saturation indices-------------------------------\n\n"
        "  Phase               SI** log IAP   log K(298 K,   1 atm)\n\n"
        + pg_row("CO2(g)", [si, math.log10(PG_INITIAL["CO2"]), PG_LOGK["CO2(g)"]]) + "\n"
        "-------------------------------Phase assemblage--------------------------------\n\n"
        "                                                      Moles in assemblage\n"
        "Phase               SI  log IAP  log K(T, P)   Initial       Final       Delta\n\n"
        + pg_row("CO2(g)", [si, math.log10(PG_INITIAL["CO2"]), PG_LOGK["CO2(g)"], PG_GAS_MOLES,
                            PG_GAS_MOLES, 0.0]) + "\n"
        "------------------\nEnd of simulation.\n------------------\n\n"
        "End of Run after 0.01 Seconds.\n")


def pg_equilibrium():
    """The water at equilibrium: the conserved totals of carbon, charge and hydrogen of the
    initial water, the mass-action laws with Truesdell-Jones activities (water at activity 1),
    solved for the molality of H+ by bisection on its logarithm, the ionic strength by fixed
    point.  Returns the molalities, the ionic strength and the CO2 pressure (bar)."""
    m0 = PG_INITIAL
    c_t = m0["CO3-2"] + m0["HCO3-"] + m0["CO2"]
    z_t = m0["H+"] - m0["OH-"] - 2.0 * m0["CO3-2"] - m0["HCO3-"]
    h_t = 2.0 * m0["H2O"] + m0["H+"] + m0["OH-"] + m0["HCO3-"]
    kw, k2, k3 = (10.0 ** PG_LOGK[k] for k in ("OH-", "HCO3-", "CO2"))

    def gamma(name, ionic):
        z, a, b = PG_SPECIES[name]
        s = math.sqrt(ionic)
        return 10.0 ** (b * ionic - PG_DH_A * z * z * s / (1.0 + PG_DH_B * a * s))

    def species(h, ionic):
        g = {k: gamma(k, ionic) for k in PG_SPECIES}
        oh = kw / (g["H+"] * h) / g["OH-"]
        # Carbon: CO3-2 (1 + K2 gH h gCO3/gHCO3 + K3 (gH h)^2 gCO3/gCO2) = C_T.
        f2 = k2 * g["H+"] * h * g["CO3-2"] / g["HCO3-"]
        f3 = k3 * (g["H+"] * h) ** 2 * g["CO3-2"] / g["CO2"]
        co3 = c_t / (1.0 + f2 + f3)
        return {"H+": h, "OH-": oh, "CO3-2": co3, "HCO3-": f2 * co3, "CO2": f3 * co3}

    def solve(ionic):
        lo, hi = math.log(1e-12), math.log(1e-1)
        for _ in range(200):
            mid = 0.5 * (lo + hi)
            m = species(math.exp(mid), ionic)
            excess = m["H+"] - m["OH-"] - 2.0 * m["CO3-2"] - m["HCO3-"] - z_t
            lo, hi = (lo, mid) if excess > 0.0 else (mid, hi)
        return species(math.exp(0.5 * (lo + hi)), ionic)

    ionic = 1e-5
    for _ in range(100):
        m = solve(ionic)
        ionic = 0.5 * sum(PG_SPECIES[k][0] ** 2 * m[k] for k in m)
    m = solve(ionic)
    m["H2O"] = 0.5 * (h_t - m["H+"] - m["OH-"] - m["HCO3-"])
    pressure = gamma("CO2", ionic) * m["CO2"] / 10.0 ** PG_LOGK["CO2(g)"]
    return m, ionic, pressure


GAS_CHEMSYS = """<?xml version="1.0"?>
<ChemSys Name="Carbonated water under a CO2 gas" PhreeqcFile="gas.out">
 <PhaseS>
  <Phase Name="Aqueous">
   <PhaseModel Type="Aqueous_DH" Dens="1000"/>
   <Species Name="H2O"/>
   <Species Name="H+"/>
   <Species Name="OH-"/>
   <Species Name="CO3-2"/>
   <Species Name="HCO3-"/>
   <Species Name="CO2"/>
  </Phase>
  <Phase Name="Gas" Mob="gas">
   <PhaseModel Type="Gas" PresRef="1"/>
   <Species Name="CO2(g)"/>
  </Phase>
 </PhaseS>
 <ComponentS Method="rref"/>
 <Numerics Tol="1e-12"/>
 <Output>
  <Conc Species="H2O;H+;OH-;CO3-2;HCO3-;CO2;CO2(g)"/>
  <Comp Components="H2O;H+;CO3-2"/>
  <SatI Reactions="OH- formation;HCO3- formation;CO2 formation;CO2(g) dissolution"/>
  <VolF Phases="Aqueous;Gas"/>
 </Output>
</ChemSys>
"""

GAS_LOCALCHEM = """<?xml version="1.0"?>
<LocalChemS phreeqcfile="gas.out">
 <LocalChem Name="Carbonated water">
  <Phase Name="Gas" Pres="1"/>
 </LocalChem>
</LocalChemS>
"""


def phreeqc_gas_cell():
    m, ionic, pressure = pg_equilibrium()
    volf_gas = PG_GAS_MOLES * 8.314e-5 * (273.15 + PG_TEMP)
    ref = ("# The values of the chemistry's blocks in gas.post.res at every node and output time,\n"
           f"# the water at equilibrium (ionic strength {ionic:.6e} mol/kg): molalities\n"
           "# (mol/kg of water), the CO2 pressure (bar), saturation indices, volume fractions.\n")
    for k in ("H2O", "H+", "OH-", "CO3-2", "HCO3-", "CO2"):
        ref += f"Conc {k}(mol/kg_water)|{m[k]:.10e}\n"
    ref += f"Conc CO2(g)(bar)|{pressure:.10e}\n"
    # The components of the row reduction: H2O (H2O + OH- + CO3-2 + HCO3-) and H+ (H+ - OH-
    # - 2 CO3-2 - HCO3-) in the liquid, CO3-2 (CO3-2 + HCO3- + CO2 + CO2(g)) in both phases.
    # Their liquid totals are those of the initial water; the gas holds P / (R T) of carbon.
    m0 = PG_INITIAL
    liq = {"H2O": m0["H2O"] + m0["OH-"] + m0["CO3-2"] + m0["HCO3-"],
           "H+": m0["H+"] - m0["OH-"] - 2.0 * m0["CO3-2"] - m0["HCO3-"],
           "CO3-2": m0["CO3-2"] + m0["HCO3-"] + m0["CO2"]}
    for k, v in liq.items():
        ref += f"Liq Comp {k} (mol/m3_phase)|{1000.0 * v:.10e}\n"
        gas = pressure / (8.314e-5 * (273.15 + PG_TEMP)) if k == "CO3-2" else 0.0
        ref += f"Gas Comp {k} (mol/m3_phase)|{gas:.10e}\n"
    for r in ("OH- formation", "HCO3- formation", "CO2 formation", "CO2(g) dissolution"):
        ref += f"SatI {r}|0\n"
    ref += f"VolF Aqueous (m3_phase/m3_medium)|{PG_WATER_L / 1000.0:.10e}\n"
    ref += f"VolF Gas (m3_phase/m3_medium)|{volf_gas:.10e}\n"
    write_case("phreeqc_gas_cell", "gas", {
        "_gen.dat": cell_gen("A carbonated water under a CO2 gas, from PHREEQC files", PG_DT,
                             PG_TF, PG_INTER),
        "_gri.dat": cell_gri(3),
        "_ChemSys.xml": GAS_CHEMSYS,
        "_LocalChem.xml": GAS_LOCALCHEM,
    }, ref)
    base = f"{CASES}/phreeqc_gas_cell"
    write(f"{base}/gas.dat", GAS_DATABASE)
    write(f"{base}/gas.out", gas_output_file())


if __name__ == "__main__":
    halite_kinetic_cell()
    prim_rref_cell()
    phreeqc_gas_cell()
