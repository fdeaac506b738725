#!/usr/bin/env python3
"""Writes the inputs and the reference values of the end-to-end cases of the component transport
under tests/cases/porvane/<name>/:

  tracer_column_xml, tracer_column_legacy  a non-reacting tracer carried by a steady saturated
                                           flux through a column, one problem for each of the
                                           two chemistries
  calcite_front                            calcite dissolved from a column by an undersaturated
                                           water: the front, the porosity and the permeability

Run from the repository root: python3 tools/make_transport_cases.py
With --errors it also prints the error of the discrete tracer solution (the scheme of the run,
solved here) against the analytical one, on the case's mesh and step and refined once: that is
where the tolerance of the tracer cases comes from."""
import math
import os
import sys

import mpmath

CASES = "tests/cases/porvane"

# ---- the tracer column ----------------------------------------------------------------------
# One-dimensional column of 1 m, 100 bars, porosity 0.25, saturated; a steady Darcy flux of
# 2.5e-6 m/s (pore velocity 1e-5 m/s) enters at x = 0 and leaves at x = 1.  Dispersivity 5e-3 m
# and molecular diffusion 5e-8 m2/s: D = 1e-7 m2/s.  Peclet number of an element v dx / D = 1,
# Courant number v dt / dx = 0.5 with dt = 500 s and theta = 0.5 (Crank-Nicolson).
TR_L, TR_N, TR_PHI, TR_Q = 1.0, 100, 0.25, 2.5e-6
TR_ALPHA, TR_DM = 5e-3, 5e-8
TR_DT, TR_TIMES = 500.0, (25000.0, 50000.0)
TR_RHO, TR_MU, TR_K = 1000.0, 1e-9, 1e-12
TR_POUT, TR_GAMMA = 0.2, 1000.0
TR_C0, TR_CI = 1e-3, 1e-10           # inflowing and resident water, mol/kg of water
TR_THETA = 0.5


# Tolerance card of the chemical unknowns: converged to 1e-9 of their values (well above the
# round-off of a second Newton pass), never a step cut for their change.
CHEM_TOLERANCE = [1e-15, 1e-9, 1e-16, 1e6]


def tracer_velocity():
    v = TR_Q / TR_PHI
    return v, TR_ALPHA * v + TR_DM


def third_type_inlet(x, t, v, d):
    """Relative concentration of a semi-infinite column, initially free of tracer, whose inlet
    receives a constant total (advective plus dispersive) flux v c0: Lindstrom et al. (1967),
    van Genuchten and Alves (1982), solution A2."""
    if t <= 0.0:
        return 0.0
    s = 2.0 * math.sqrt(d * t)
    a = 0.5 * math.erfc((x - v * t) / s)
    b = math.sqrt(v * v * t / (math.pi * d)) * math.exp(-(x - v * t) ** 2 / (4.0 * d * t))
    # exp(v x / d) erfc((x + v t) / s) without overflow
    e = mpmath.exp(mpmath.mpf(v * x / d)) * mpmath.erfc(mpmath.mpf((x + v * t) / s))
    c = 0.5 * (1.0 + v * x / d + v * v * t / d) * float(e)
    return a + b - c


def tracer_discrete(n, dt, times):
    """The relative concentrations of the run's scheme on n bars with step dt: lumped storage,
    Galerkin advection and dispersion with theta-weighted concentrations, the inflow of the
    outside water and the outflow of the node's at the two end nodes."""
    h = TR_L / n
    v, d = tracer_velocity()
    q, dd = TR_Q, TR_PHI * d
    a = h / (2.0 * dt) * TR_PHI
    u = [0.0] * (n + 1)
    out = {}
    steps = {round(t / dt): t for t in times}
    for step in range(1, max(steps) + 1):
        lo, di, up, rhs = [0.0] * (n + 1), [0.0] * (n + 1), [0.0] * (n + 1), [0.0] * (n + 1)
        for e in range(n):
            nodes = (e, e + 1)
            for r in range(2):
                i = nodes[r]
                di[i] += a
                rhs[i] += a * u[i]
                for c in range(2):
                    j = nodes[c]
                    # advection int N_j q dN_i/dx, dispersion int dN_i/dx D dN_j/dx
                    coef = -0.5 * q * (1 if r == 1 else -1) + dd / h * (1 if r == c else -1)
                    if j == i:
                        di[i] += TR_THETA * coef
                    elif j > i:
                        up[i] += TR_THETA * coef
                    else:
                        lo[i] += TR_THETA * coef
                    rhs[i] -= (1.0 - TR_THETA) * coef * u[j]
        rhs[0] += q
        di[n] += q
        cp, dp = [0.0] * (n + 1), [0.0] * (n + 1)
        cp[0], dp[0] = up[0] / di[0], rhs[0] / di[0]
        for k in range(1, n + 1):
            m = di[k] - lo[k] * cp[k - 1]
            cp[k] = up[k] / m
            dp[k] = (rhs[k] - lo[k] * dp[k - 1]) / m
        u[n] = dp[n]
        for k in range(n - 1, -1, -1):
            u[k] = dp[k] - cp[k] * u[k + 1]
        if step in steps:
            out[steps[step]] = u[:]
    return out


def tracer_errors():
    v, d = tracer_velocity()
    for n, dt in ((TR_N, TR_DT), (2 * TR_N, TR_DT / 2)):
        sol = tracer_discrete(n, dt, TR_TIMES)
        errs = [max(abs(sol[t][k] - third_type_inlet(k * TR_L / n, t, v, d)) for k in range(n + 1))
                for t in TR_TIMES]
        print(f"tracer: {n} bars, step {dt:g} s: largest |C - C_exact| "
              + ", ".join(f"{e:.5f} at t = {t:g} s" for e, t in zip(errs, TR_TIMES)))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def param_cards(values, labels=None):
    """The five parameter cards of a law: P1..P10."""
    p = list(values) + [0.0] * (10 - len(values))
    lab = labels or [f"P{k}" for k in range(1, 11)]
    return "".join(f"{lab[k]} {p[k]:g} {lab[k + 5]} {p[k + 5]:g}\n" for k in range(5))


def flux_type(number, p):
    """A flux boundary type: P1..P20 (dict of the non-zero ones), increments 0."""
    return f"{number}\n" + "".join(f"P{k} {p.get(k, 0.0):g} I{k} 0\n" for k in range(1, 21))


def column_gen(title, numnp, ioptxws, constants, tol, time_card, inter, laws, types, iwrres=0):
    """General data of a one-dimensional column of bars with liquid pressure and chemistry
    (ndf 2: the liquid pressure and the solute, which the chemistry's components replace)."""
    s = f"{title}\n-999\n"
    s += f"{numnp} {numnp - 1} 1 0 1 0\n"
    s += "1 3 0 2 1 3\n"
    s += f"0 {len(types)}\n"
    s += f"0 1 0 0 {ioptxws}\n"
    s += "0 0 1 1 0 0 0 0\n"
    s += "0 0 0 0 0\n"
    s += " ".join(f"{c:g}" for c in constants) + "\n"
    s += "CONVERGENCE: iowit inter itermax iwrres itersol itime isaveopt iwrall iwrsep\n"
    s += f"0 {inter:.0f} 20 {iwrres} 100 0 0 0 0\n"
    s += "".join(" ".join(f"{c:g}" for c in card) + "\n" for card in tol)
    s += "-1\n0.0\n"
    s += " ".join(f"{c:g}" for c in time_card) + "\n"
    s += "1\n"
    for icl, name, ityp, values in laws:
        s += f"{icl} {name} {ityp}\n" + param_cards(values)
    s += "-1 /\n-1\n"
    s += "".join(flux_type(k + 1, p) for k, p in enumerate(types))
    s += "-1\n-1 /\n"
    return s


OUTPUT_SELECTIONS = """0 0 0 0 0 0 0 0 0 0 0 0

0 0
0 0
0 0 0 0 0 0 0 0 0 0 0 0

{selections}"""

NO_RESULTS = "0 0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n36*0\n12*0\n"
# Liquid_Pressure, Concentration (the chemistry's Output lists), Porosity, Permeability.
FRONT_RESULTS = "0 1 0 0 0 1\n0 0 0 0 0\n1 0 0 0 0\n36*0\n7*0 1 4*0\n"


def column_gri(n, length, p_in, p_out, nc, phi, selections=NO_RESULTS):
    """Grid of n bars from x = 0 (flux type 1) to x = length (flux type 2); liquid pressure
    linear from p_in to p_out, the nc chemical unknowns 1 everywhere (local chemistry 1),
    porosity phi; the results of the post-processing files selected by selections."""
    chem = " ".join(["1"] * nc)
    s = "0 0\n"
    for k in range(n + 1):
        t = 1 if k == 0 else 2 if k == n else 0
        s += f"{k + 1} {k * length / n:.10g} 0 0 0 {t} 0 0\n"
    for e in range(n):
        s += f"{e + 1} 1 1 {e + 1} {e + 2}\n"
    s += f"1 {p_in:.10g} {chem}\n{n + 1} {p_out:.10g} {chem}\n"
    s += f"1 {phi:g} 1 0 0 0 0 0 0\n{n} {phi:g} 1 0 0 0 0 0 0\n"
    return s + OUTPUT_SELECTIONS.format(selections=selections)


def fluid_laws(k, phi0=0.0, phimin=0.0, alpha=0.0, dm=0.0):
    """Permeability k (Kozeny with reference porosity phi0), liquid density 1000 kg/m3 and
    viscosity 1e-9 MPa s held constant, dispersivity alpha and molecular diffusion dm (m2/s)
    of the liquid (the activation energy 1e-20 J/mol: no temperature effect)."""
    laws = [(7, "Permeability", 1, [k, 0, 0, phi0, phimin])]
    if alpha > 0.0:
        laws.append((8, "Dispersivity", 1, [alpha, alpha]))
    laws.append((12, "Diffusion", 1, [dm, 1e-20, 1.0]))
    laws.append((15, "Liquid_density", 1, [TR_RHO, 1e-20, 1e-20]))
    laws.append((16, "Viscosity", 1, [TR_MU, 0.0]))
    return laws


def tracer_cases():
    v, d = tracer_velocity()
    h = TR_L / TR_N
    # The outlet node sits above P10 by the outflow over the transfer coefficient; the
    # pressure falls by q mu / k per metre: the run starts from its steady profile.
    p_out = TR_POUT + TR_RHO * TR_Q / TR_GAMMA
    p_in = p_out + TR_Q * TR_MU / TR_K * TR_L
    tf = TR_TIMES[-1]
    time_card = [0.0, TR_DT, 0.0, TR_DT, tf, 1.0, 0.0, -TR_TIMES[0], 1.0]
    inlet = {7: 2, 9: TR_RHO * TR_Q, 13: TR_RHO, 20: 1}
    outlet = {7: 1, 10: TR_POUT, 11: TR_GAMMA, 13: TR_RHO, 20: 1}
    laws = fluid_laws(TR_K, alpha=TR_ALPHA, dm=TR_DM)
    tol = [[1e-12, 0.0, 1e-14, 1.0], CHEM_TOLERANCE]
    ref = "# x (m), then C = (c - c_resident) / (c_inflow - c_resident) at t = " + \
        ", ".join(f"{t:g}" for t in TR_TIMES) + " s\n"
    for k in range(TR_N + 1):
        x = k * h
        ref += f"{x:.4f}" + "".join(f" {third_type_inlet(x, t, v, d):.8f}" for t in TR_TIMES) + "\n"
    for name, ioptxws in (("tracer_column_xml", 4), ("tracer_column_legacy", 3)):
        base = f"{CASES}/{name}"
        write(f"{base}/root.dat", "tracer\n")
        write(f"{base}/tracer_gen.dat",
              column_gen("Tracer through a saturated column", TR_N + 1, ioptxws,
                         [1.0, TR_THETA, 0.1, 20.0, 0.1], tol, time_card, -TR_TIMES[0], laws,
                         [inlet, outlet]))
        write(f"{base}/tracer_gri.dat", column_gri(TR_N, TR_L, p_in, p_out, 1, TR_PHI))
        write(f"{base}/expected/reference.ref", ref)
        if ioptxws == 4:
            write(f"{base}/tracer_ChemSys.xml", TRACER_CHEMSYS)
            write(f"{base}/tracer_LocalChem.xml", TRACER_LOCALCHEM.format(phi=TR_PHI, ci=TR_CI,
                                                                           c0=TR_C0))
        else:
            write(f"{base}/tracer_chem.dat", TRACER_CHEM)
            write(f"{base}/tracer_chem_ini.dat", f"2\n1 {TR_CI:g}\n2 {TR_C0:g}\n")


TRACER_CHEMSYS = """<?xml version="1.0"?>
<ChemSys Name="Tracer">
 <PhaseS>
  <Phase Name="Aqueous">
   <PhaseModel Type="Aqueous" Dens="1000"/>
   <Species Name="Tracer" MolMass="1" Charge="0"/>
  </Phase>
 </PhaseS>
 <ComponentS Method="manual">
  <Component Name="Tracer" Form="Tracer"/>
 </ComponentS>
 <Numerics Tol="1e-12"/>
</ChemSys>
"""

TRACER_LOCALCHEM = """<?xml version="1.0"?>
<LocalChemS>
 <LocalChem Name="Resident water">
  <Phase Name="Aqueous" VolF="{phi:g}">
   <Species Name="Tracer" Conc="{ci:g}"/>
  </Phase>
 </LocalChem>
 <LocalChem Name="Inflowing water">
  <Phase Name="Aqueous" VolF="{phi:g}">
   <Species Name="Tracer" Conc="{c0:g}"/>
  </Phase>
 </LocalChem>
</LocalChemS>
"""

TRACER_CHEM = """1 1       nphases, nc
phases
water 2 1
Tracer 0.0 0.0 0
end of the aqueous phase
0         nrequi
----
0         nrkin
---- component matrix
1
isphase
1
ind_prim
1
"""

# ---- the calcite front ----------------------------------------------------------------------
# A column of 0.1 m, 10 bars, porosity 0.3 with calcite at a volume fraction of 0.01 in
# equilibrium with its pore water; pure water enters at 1e-5 m/s.  Kozeny permeability of
# reference porosity 0.3 (1e-14 m2): the pressure drop over an element shows its permeability.
CF_L, CF_N, CF_PHI, CF_Q = 0.1, 10, 0.3, 1e-5
CF_K, CF_ALPHA, CF_DM = 1e-14, 1e-2, 1e-9
CF_VOLF, CF_MOLVOL, CF_LOGK = 0.01, 3.69e-5, -8.48
CF_CI = 1e-10                        # Ca+2 and CO3-2 of the inflowing water, mol/kg of water
CF_DT, CF_TF, CF_INTER = 5e5, 1e7, 2.5e6


def calcite_reference():
    """The sharp front of local equilibrium.  Ahead of the front the water holds Ca+2 = CO3-2
    = 10^(logK/2) mol/kg (calcite dissolving into water that holds as much of both), c_eq =
    1000 times that per m3 of water; behind it the calcite is gone and the water is the
    inflowing one, c_in.  The front moves at v_f = q (c_eq - c_in) / (n + phi0 c_eq -
    phi1 c_in), n the calcite (mol per m3 of medium) ahead of it, phi1 = phi0 + n V_m the
    porosity behind it (the mass balance of a component across the moving front)."""
    c_eq = 1000.0 * 10.0 ** (CF_LOGK / 2.0)
    c_in = 1000.0 * CF_CI
    # The calcite left once the resident water (volume fraction phi0) is at equilibrium.
    volf = CF_VOLF - CF_MOLVOL * CF_PHI * (c_eq - c_in)
    n = volf / CF_MOLVOL
    phi1 = CF_PHI + volf
    vf = CF_Q * (c_eq - c_in) / (n + CF_PHI * c_eq - phi1 * c_in)
    return c_eq, volf, phi1, vf


def calcite_front():
    c_eq, volf, phi1, vf = calcite_reference()
    base = f"{CASES}/calcite_front"
    p_out = 0.2 + TR_RHO * CF_Q / 1e3
    p_in = p_out + CF_Q * TR_MU / CF_K * CF_L
    time_card = [0.0, CF_DT, 0.0, CF_DT, CF_TF, 1.0, 0.0, -CF_INTER, 1.0]
    inlet = {7: 2, 9: TR_RHO * CF_Q, 13: TR_RHO, 20: 1}
    outlet = {7: 1, 10: 0.2, 11: 1e3, 13: TR_RHO, 20: 1}
    laws = fluid_laws(CF_K, phi0=CF_PHI, phimin=0.01, alpha=CF_ALPHA, dm=CF_DM)
    write(f"{base}/root.dat", "front\n")
    write(f"{base}/front_gen.dat",
          column_gen("Calcite dissolution front in a column", CF_N + 1, 4,
                     [1.0, 1.0, 0.1, 20.0, 0.1], [[1e-12, 0.0, 1e-14, 1.0], CHEM_TOLERANCE],
                     time_card, -CF_INTER, laws, [inlet, outlet], iwrres=5))
    write(f"{base}/front_gri.dat", column_gri(CF_N, CF_L, p_in, p_out, 2, CF_PHI, FRONT_RESULTS))
    write(f"{base}/front_ChemSys.xml", CALCITE_CHEMSYS.format(logk=CF_LOGK, molvol=CF_MOLVOL))
    write(f"{base}/front_LocalChem.xml",
          CALCITE_LOCALCHEM.format(phi=CF_PHI, volf=CF_VOLF, ci=CF_CI))
    ref = ("# c_eq (mol/m3 of water), calcite volume fraction at equilibrium, porosity of the\n"
           "# dissolved zone, front velocity (m/s), Darcy flux (m/s), viscosity (MPa s),\n"
           "# permeability (m2) and porosity of the Kozeny law's reference\n")
    ref += f"{c_eq:.10e} {volf:.10e} {phi1:.10e} {vf:.10e} {CF_Q:g} {TR_MU:g} {CF_K:g} {CF_PHI:g}\n"
    write(f"{base}/expected/reference.ref", ref)


CALCITE_CHEMSYS = """<?xml version="1.0"?>
<ChemSys Name="Calcite dissolving from a column">
 <PhaseS>
  <Phase Name="Aqueous">
   <PhaseModel Type="Aqueous" Dens="1000"/>
   <Species Name="Ca+2"/>
   <Species Name="CO3-2"/>
  </Phase>
  <Phase Name="Calcite">
   <PhaseModel Type="Mineral" MolVol="{molvol:g}"/>
   <Species Name="CaCO3(s)"/>
  </Phase>
 </PhaseS>
 <ReactionS>
  <Reaction Name="calcite" Form="CaCO3(s) = Ca+2 + CO3-2" LogK="{logk:g}"/>
 </ReactionS>
 <ComponentS>
  <Component Name="Ca" Form="Ca+2 + CaCO3(s)"/>
  <Component Name="C" Form="CO3-2 + CaCO3(s)"/>
 </ComponentS>
 <Numerics Tol="1e-12"/>
 <Output>
  <VolF Phases="Calcite"/>
  <Conc Species="Ca+2;CO3-2"/>
 </Output>
</ChemSys>
"""

CALCITE_LOCALCHEM = """<?xml version="1.0"?>
<LocalChemS>
 <LocalChem Name="Pore water with calcite">
  <Phase Name="Aqueous" VolF="{phi:g}"/>
  <Phase Name="Calcite" VolF="{volf:g}">
   <Species Name="CaCO3(s)" Conc="1"/>
  </Phase>
 </LocalChem>
 <LocalChem Name="Inflowing water">
  <Phase Name="Aqueous" VolF="{phi:g}">
   <Species Name="Ca+2" Conc="{ci:g}"/>
   <Species Name="CO3-2" Conc="{ci:g}"/>
  </Phase>
 </LocalChem>
</LocalChemS>
"""


def main():
    tracer_cases()
    calcite_front()
    if "--errors" in sys.argv:
        tracer_errors()


if __name__ == "__main__":
    main()
