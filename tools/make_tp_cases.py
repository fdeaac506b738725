#!/usr/bin/env python3
"""Writes the inputs of the end-to-end cases of the thermo-elastoplastic model for unsaturated
soils (BBM and VUNT, law columns ICL 21 to 27) under tests/cases/porvane/.
Run from the repository root: python3 tools/make_tp_cases.py"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mech_case import penalty_type, write_problem  # noqa: E402

CASES = "tests/cases/porvane"

# BBM of the cases: kappa 0.02, Kmin 0.01 MPa, nu 0.3; lambda0 0.2, r 0.75, beta 12.5 /MPa;
# pc 0.1 MPa, M 1, associated flow with the circular section; tolerances 1e-10 (yield), 1e-4
# (elastic and plastic sub-increments), xi 0.5; P5 = -1: the elastoplastic tangent in the element
# matrix (the elastic one otherwise).
KAPPA, LAMBDA0, R_LC, BETA, PC = 0.02, 0.2, 0.75, 12.5, 0.1
CONTROL = (27, 1, [1e-10, 1e-4, 1e-4, 0.5, -1.0])


def bbm(kappa_s0=0.0, p0_star=0.0):
    """The law columns of the BBM material; p0_star > 0 is the initial p0* (ICL 24 P5)."""
    return [(21, 1, [KAPPA, kappa_s0, 0.01, 0.0, 0.3]), (23, 1, [LAMBDA0, R_LC, BETA]),
            (24, 1, [PC, 1.0, 1.0, 0.0, p0_star]), (25, 3, []), (26, 3, []), CONTROL]


def unit_column():
    """A column 1 m by 1 m (axisymmetric, x radial) of three quadrilaterals, nodes numbered row
    by row from the base, (0, y) before (1, y): three elements so that the band of the direct
    solver fits the unknowns.  Every state of the cases is uniform."""
    nodes = [(float(i), j / 3.0) for j in range(4) for i in (0, 1)]
    return nodes, [(2, [a, a + 1, a + 3, a + 2]) for a in (1, 3, 5)]


OED_STRAIN, OED_STEPS = 0.2, 50


def oedometer():
    """Drained oedometer on BBM: every node held radially, the base held axially, the top moved
    down to an axial strain of 20 % in 100 steps; pressures at their constants 0.1 MPa,
    effective stress 0.1 MPa on the normal line, e0 = 1."""
    nodes, elements = unit_column()
    base = penalty_type(2, [0, 0], [[1, 0], [0, 1]])
    side = penalty_type(2, [0, 0], [[1, 0], [0, 0]])
    top = penalty_type(2, [0, -OED_STRAIN], [[1, 0], [0, 1]])
    dt = 1.0 / OED_STEPS
    write_problem(f"{CASES}/tp_bbm_oedometer", dict(
        title="BBM: drained oedometer on the normal line", root="tpo", ndim=2, iaxisym=1,
        nodes=nodes, node_types=[[1, 0, 0]] * 2 + [[2, 0, 0]] * 4 + [[3, 0, 0]] * 2,
        elements=elements, nhv=18, materials={1: bbm()}, mech_types=[base, side, top],
        tolerances=[[1e-12, 0.0, 1e-9, 1.0]], stresses=[[-0.2, -0.2, -0.2, 0.0, 0.0, 0.0]] * 3,
        porosity=0.5, time_cards=[[0.0, dt, 0.0, dt, 1.0, 1.0, 0.0, 1, 1.0]]))


WET_P, WET_S, WET_STEPS, WET_TIME = 0.4, 0.2, 20, 1e6


def lc_p0_star(p0, s):
    """p0* of the loading-collapse curve (form 1) through the yield stress p0 at suction s."""
    lam = LAMBDA0 * (R_LC + (1.0 - R_LC) * math.exp(-BETA * s))
    a = (LAMBDA0 - KAPPA) / (lam - KAPPA)
    return PC * (p0 / PC) ** (1.0 / a)


# The retention curve (van Genuchten, P0 0.1 MPa, lambda 0.3) and the permeability of the
# wetting cases.
WETTING_FLOW_LAWS = [(6, 1, [0.1, 0.072, 0.3, 0.0, 1.0]), (7, 1, [1e-14, 1e-14, 1e-14, 0.0, 0.01])]


def wetting_problem(folder, title, root, laws, nhv, load=WET_P, suction=WET_S, steps=WET_STEPS,
                    duration=WET_TIME, flow_laws=None, retention_factors=None):
    """Wetting under a constant isotropic net stress `load` (MPa) of the column of unit_column:
    gas pressure 0, the liquid pressure of every node held (nodal transfer 1e6 kg/s/MPa) and
    raised linearly from -suction to 0 in `steps` steps over `duration` s (slowly, so that the
    water the nodes take in moves their pressures by less than 1e-10 MPa); the outer faces
    carry the load, the axis and the base are on rollers.  laws: the mechanical columns of the
    material, to which the flow laws of the wetting cases (or flow_laws) are added;
    retention_factors: the element data's three factors of the retention curve, the same for
    every element."""
    nodes, elements = unit_column()
    # Penalty 1e12: the supports yield by less than 1e-11 m under their reactions.
    corner = penalty_type(2, [0, 0], [[1, 0], [0, 1]], gamma=1e12)
    base = penalty_type(2, [0, 0], [[0, 0], [0, 1]], gamma=1e12)
    axis = penalty_type(2, [0, 0], [[1, 0], [0, 0]], gamma=1e12)
    radial = penalty_type(2, [0, 0], [[0, 0], [0, 0]], gamma=0.0, force=[-load, 0.0], kind=1)
    top = penalty_type(2, [0, 0], [[0, 0], [0, 0]], gamma=0.0, force=[0.0, -load], kind=1)
    held = [0.0] * 40
    held[9], held[10], held[19], held[29] = -suction, 1e6, 1, suction
    dt = duration / steps
    problem = dict(
        title=title, root=root, ndim=2,
        iaxisym=1, options=(1, 0, 0), constants=(1.0, 1.0, 0.0, 20.0, 0.1),
        nodes=nodes, node_types=[[1, 0, 0], [2, 4, 0], [3, 0, 0], [4, 0, 0], [3, 0, 0], [4, 0, 0],
                                 [3, 5, 0], [4, 5, 0]],
        node_flux=[[1, 0, 0]] * 8, elements=elements, nhv=nhv,
        materials={1: laws + (WETTING_FLOW_LAWS if flow_laws is None else flow_laws)},
        mech_types=[corner, base, axis, radial, top], flux_types=[held],
        tolerances=[[1e-12, 0.0, 1e-10, 1.0], [1e-10, 0.0, 1e-12, 10.0]],
        initial=[[0.0, 0.0, -suction]] * 8, stresses=[[-load, -load, -load, 0.0, 0.0, 0.0]] * 3,
        porosity=0.5, time_cards=[[0.0, dt, 0.0, dt, duration, 1.0, 0.0, 1, 1.0]])
    if retention_factors is not None:
        problem["retention_factors"] = [retention_factors] * len(elements)
    write_problem(folder, problem)


def wetting_collapse():
    """Wetting of BBM from the loading-collapse curve under 0.4 MPa, from a suction of 0.2 MPa
    (wetting_problem)."""
    wetting_problem(f"{CASES}/tp_bbm_wetting_collapse",
                    "BBM: wetting collapse under a constant isotropic stress", "tpw",
                    bbm(kappa_s0=0.005, p0_star=lc_p0_star(WET_P, WET_S)), 18)


# Terzaghi consolidation with VUNT: column H = 10 m, 20 quadrilaterals 1 m wide, plane strain;
# kappa 0.01 /MPa (K = 100 MPa), nu 0.3; p0* = 100 MPa keeps it elastic.  Water and solid
# grains incompressible (compressibilities 1e-20 /MPa), permeability 1e-12 m2, porosity 0.3,
# water viscosity of the default law at 20 C.  Initial isotropic effective stress 0.1 MPa (inside
# the yield surface, which closes at p = 0), balanced by a top load of 0.1 MPa; the load of the
# consolidation, 0.1 MPa more, acts from t = 0.
TV_H, TV_PERM, TV_S0, TV_LOAD, TV_KAPPA, TV_NU = 10.0, 1e-12, 0.1, 0.1, 0.01, 0.3
TV_TV = [(0.05, 25), (0.2, 20), (0.5, 20), (4.0, 10)]  # T_v at the end of each interval, steps


def vunt_constants():
    k = 1.0 / TV_KAPPA
    g = 3.0 * (1.0 - 2.0 * TV_NU) * k / (2.0 * (1.0 + TV_NU))
    eoed = k + 4.0 * g / 3.0
    mu = 2.1e-12 * math.exp(1808.5 / 293.15)
    cv = TV_PERM * eoed / mu
    return eoed, cv, TV_H * TV_H / cv


def vunt_terzaghi():
    nrows = 20
    nodes, elements = [], []
    for j in range(nrows + 1):
        nodes += [(0.0, TV_H * j / nrows), (1.0, TV_H * j / nrows)]
    for j in range(nrows):
        a = 2 * j + 1
        elements.append((2, [a, a + 1, a + 3, a + 2]))
    x_roller = penalty_type(2, [0, 0], [[1, 0], [0, 0]])
    base = penalty_type(2, [0, 0], [[1, 0], [0, 1]])
    load = penalty_type(2, [0, 0], [[0, 0], [0, 0]], gamma=0.0, force=[0.0, -(TV_S0 + TV_LOAD) * 0.5])
    types = [[2, 0, 0] if k < 2 else [1, 3, 0] if k >= len(nodes) - 2 else [1, 0, 0]
             for k in range(len(nodes))]
    drained = [0.0] * 40
    drained[9], drained[10], drained[19] = 0.0, 1e6, 1
    flux = [[1, 0, 0] if k >= len(nodes) - 2 else [0, 0, 0] for k in range(len(nodes))]
    _, _, tc = vunt_constants()
    t0 = 1e-4 * tc
    cards = [[0.0, t0, 0.0, t0, t0, 1.0, 0.0, 100000, 1.0]]
    prev = t0
    for tv, nsteps in TV_TV:
        t = tv * tc
        dt = (t - prev) / nsteps
        cards.append([prev, dt, prev, dt, t, 1.0, 0.0, 100000, 1.0])
        prev = t
    vunt = [(21, 3, [TV_KAPPA, 0.0, 0.0, 0.0, TV_NU]), (22, 1, [0.0, 0.0, 0.0, 0.0, 0.0, 1.0]),
            (23, 1, [LAMBDA0, R_LC, BETA]), (24, 1, [PC, 1.0, 1.0, 0.0, 100.0]),
            (25, 3, []), (26, 3, []), CONTROL]
    write_problem(f"{CASES}/tp_vunt_terzaghi", dict(
        title="VUNT: Terzaghi consolidation of a column", root="tpt", ndim=2, options=(1, 0, 0),
        constants=(1.0, 1.0, 0.0, 20.0, 0.0),
        nodes=nodes, node_types=types, node_flux=flux, elements=elements, nhv=21,
        materials={1: vunt + [(6, 1, [0.1, 0.072, 0.3, 0.0, 1.0]),
                              (7, 1, [TV_PERM, TV_PERM, TV_PERM, 0.0, 0.01]),
                              (10, 1, [1000.0, 2700.0, 1e-5, 20.0, 0.0, 0.0, 1e-20]),
                              (15, 1, [1002.6, 1e-20])]},
        mech_types=[x_roller, base, load], flux_types=[drained],
        tolerances=[[1e-13, 0.0, 1e-10, 1.0], [1e-10, 0.0, 1e-12, 10.0]],
        initial=[[0.0, 0.0, 0.0]] * len(nodes), stresses=[[-TV_S0, -TV_S0, -TV_S0, 0.0, 0.0, 0.0]] * nrows,
        porosity=0.3, time_cards=cards))


if __name__ == "__main__":
    oedometer()
    wetting_collapse()
    vunt_terzaghi()
    print("wetting collapse: p0* = %.6f MPa" % lc_p0_star(WET_P, WET_S))
    print("vunt terzaghi: Eoed = %.6f MPa, cv = %.6e m2/s, tc = H^2/cv = %.6f s" % vunt_constants())
