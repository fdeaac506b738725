#!/usr/bin/env python3
"""Writes the inputs of the end-to-end cases of the rock model ARGILLITE (ICL 70 to 79) under
tests/cases/porvane/<name>/.  Run from the repository root: python3 tools/make_argil_cases.py"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_law_cases import NO_PRESSURE, card, sample_2d, triaxial_types  # noqa: E402
from make_mech_cases import with_reactions  # noqa: E402
from mech_case import penalty_type, write_problem  # noqa: E402

CASES = "tests/cases/porvane"
NHV = 82  # the model's 41 states, a start and an end value each


# ---- argillite_oedometer -------------------------------------------------------------------
OED_ANGLES = (0.0, math.pi / 4, math.pi / 2)  # bedding turned about z (radians)
OED_RATE, OED_DT, OED_STEPS = 1e-4, 1.0, 10   # the top moves down 1 mm in ten steps


def oedometer_squares(rate):
    """Three unit squares in plane strain, apart from one another (no shared node), one for each
    bedding angle: every node held horizontally (a negative penalty holds the total), the base
    held vertically, the top moved down at rate (m/s).  Each square is strained by the vertical
    strain alone.  Returns the nodes, elements, node types and the mechanical types (x held, y
    held, top)."""
    nodes, elements, types = [], [], []
    for k in range(len(OED_ANGLES)):
        x0 = 2.0 * k
        base = len(nodes)
        nodes += [(x0, 0.0), (x0 + 1.0, 0.0), (x0 + 1.0, 1.0), (x0, 1.0)]
        elements.append((2, [base + 1, base + 2, base + 3, base + 4]))
        types += [[1, 2, 0], [1, 2, 0], [1, 3, 0], [1, 3, 0]]
    x_held = penalty_type(2, [0, 0], [[1, 0], [0, 0]], gamma=-1e12)
    y_held = penalty_type(2, [0, 0], [[0, 0], [0, 1]], gamma=-1e12)
    top = penalty_type(2, [0, -rate or 0.0], [[0, 0], [0, 1]], gamma=1e15)
    return nodes, elements, types, [x_held, y_held, top]


def argillite_oedometer():
    """The oedometer squares under the elastic rock."""
    nodes, elements, types, mech = oedometer_squares(OED_RATE)
    # ICL 71 code 1: E 1000 MPa, nu 0.2 in the bedding, n = E/E' 2, nu' 0.25, G' 300 MPa;
    # b = 1 (P2 of ICL 72 and the solid's compressibility 0); no criterion; general scheme.
    rock = [(71, 1, [1000.0, 0.2, 0.0, 0.0, 0.0, 2.0, 0.25, 300.0]),
            (72, 0, []), (73, 0, []), (79, 1, [])]
    with_reactions(f"{CASES}/argillite_oedometer", dict(
        title="ARGILLITE oedometer, bedding 0 45 90", root="aoe",
        ndim=2, nhv=NHV, constants=NO_PRESSURE,
        nodes=nodes, node_types=types, elements=elements, porosity=0.2,
        orientation=[[a, 0.0] for a in OED_ANGLES],
        materials={1: rock}, mech_types=mech,
        tolerances=[[1e-14, 0.0, 1e-11, 1.0]],
        time_cards=[card(0.0, OED_DT, OED_DT * OED_STEPS)]))


# ---- argillite_triaxial --------------------------------------------------------------------
TX_SIGMA3 = 2.0                       # MPa, compression
TX_RATE, TX_DT, TX_STEPS = 5e-4, 1.0, 40  # the top moves down 20 mm in 40 steps


def triaxial_materials(iint, codes, delayed=(0, [])):
    """The rocks of the triaxial pair, integrated by option iint (ICL 79): material m with
    criterion code codes[m - 1], both phi 30 degrees, c 1 MPa, perfectly plastic and
    associated, with the delayed strains (variant, parameters) of ICL 78."""
    # E 1000 MPa, nu 0.25, isotropic (n 1; P9 of ICL 71 = 0: option 2's predictor takes E); b = 1;
    # the tangent carries the plastic correction (P4 of ICL 79 -1), local tolerance 1e-10.
    common = [(71, 1, [1000.0, 0.25, 0.0, 0.0, 0.0, 1.0]), (72, 0, []), (74, 0, []),
              (75, 0, []), (77, 0, []), (78, *delayed), (79, iint, [1e-10, 0.0, 0.0, -1.0])]
    return {1: sorted(common + [(73, codes[0], [30.0, 1.0])]),
            2: sorted(common + [(73, codes[1], [30.0, 1.0])])}


def triaxial_pair(title, root, iint, codes):
    """Drained triaxial compression of two axisymmetric samples (three quadrilaterals each, 1 m
    wide and 1 m high, on the same axis and with no shared node) from the isotropic stress
    TX_SIGMA3, equal to the radial pressure, under axial displacement control: the rocks of
    triaxial_materials(iint, codes)."""
    nodes, elements = sample_2d()
    mech, types = triaxial_types(nodes, -TX_RATE, -TX_SIGMA3)
    n = len(nodes)
    nodes = nodes + nodes
    types = types + types
    elements = elements + [(lt, [k + n for k in en]) for lt, en in elements]
    return dict(
        title=title, root=root, ndim=2,
        iaxisym=1, nhv=NHV, constants=NO_PRESSURE,
        nodes=nodes, node_types=types, elements=elements, porosity=0.2,
        element_material=[1] * 3 + [2] * 3, materials=triaxial_materials(iint, codes),
        mech_types=mech, tolerances=[[1e-14, 0.0, 1e-11, 1.0]],
        stresses=[[-TX_SIGMA3] * 3 + [0.0] * 3] * len(elements),
        time_cards=[card(0.0, TX_DT, TX_DT * TX_STEPS)])


def argillite_triaxial():
    """The triaxial pair by the general scheme: material 1 with criterion code 4
    (Drucker-Prager), material 2 with code 1 (Mohr-Coulomb)."""
    with_reactions(f"{CASES}/argillite_triaxial",
                   triaxial_pair("ARGILLITE triaxial, codes 4 and 1", "atx", 1, (4, 1)))


# ---- argillite_option2 ----------------------------------------------------------------------
def argillite_option2():
    """The triaxial pair integrated by option 2 (ICL 79 variant 2), the return mapping with an
    isotropic elastic predictor: material 1 with criterion code 1 (Mohr-Coulomb), returned to
    its surface; material 2 with code 4 (Drucker-Prager), which has no surface of option 2 and
    so stays elastic beyond its own."""
    os.makedirs(f"{CASES}/argillite_option2", exist_ok=True)
    write_problem(f"{CASES}/argillite_option2",
                  triaxial_pair("ARGILLITE option 2, codes 1 and 4", "ao2", 2, (1, 4)))


# ---- argillite_viscous_hold -----------------------------------------------------------------
VH_ETA = 10.0        # MPa s, viscosity of the overstress law (ICL 78 P2) of the hold, N = 0
VH_HOLD = 2          # steps of 1 s with the top held


def argillite_viscous_hold(folder=f"{CASES}/argillite_viscous_hold", eta=VH_ETA):
    """argillite_triaxial, then a second interval of VH_HOLD steps that holds the top with the
    materials read anew with the overstress law (ICL 78 variant 1 with P2 = eta, no delayed
    strain): every point starts the hold on its surface, within the local tolerance."""
    problem = triaxial_pair("ARGILLITE triaxial, then held with the overstress law", "avh", 1,
                            (4, 1))
    held, _ = triaxial_types(sample_2d()[0], 0.0, -TX_SIGMA3)
    os.makedirs(folder, exist_ok=True)
    write_problem(folder, dict(
        problem, later_materials={1: triaxial_materials(1, (4, 1), (1, [0.0, eta]))},
        later_bcs={1: (held, None)},
        time_cards=problem["time_cards"] +
        [card(TX_DT * TX_STEPS, TX_DT, TX_DT * (TX_STEPS + VH_HOLD))]))


# ---- argillite_damage_hold ------------------------------------------------------------------
DH_KAPPA0 = 1e-3   # MPa, damage threshold at the start (history variable 4 on the stress cards)


def argillite_damage_hold(folder=f"{CASES}/argillite_damage_hold"):
    """argillite_oedometer with the damage-only rock (ICL 70 variant 1, elastic-law code 0), the
    tangent carrying the damage correction (P4 of ICL 79 -1), then a second interval of as many
    steps that holds the displacement."""
    nodes, elements, types, mech = oedometer_squares(OED_RATE)
    held = oedometer_squares(0.0)[3]
    # ICL 70 variant 1: E 4000 MPa, nu 0.2, a_kappa 0.01 MPa, cs 0, b_kappa 0, n = E/E' 2,
    # nu' 0.3, G' 1000 MPa; b = 1; no elastic-law code (damage only).
    rock = [(70, 1, [4000.0, 0.2, 0.01, 0.0, 0.0, 2.0, 0.3, 1000.0]),
            (72, 0, []), (79, 1, [0.0, 0.0, 0.0, -1.0])]
    os.makedirs(folder, exist_ok=True)
    write_problem(folder, dict(
        title="ARGILLITE damage oedometer, then held", root="adh",
        ndim=2, nhv=NHV, constants=NO_PRESSURE,
        nodes=nodes, node_types=types, elements=elements, porosity=0.2,
        orientation=[[a, 0.0] for a in OED_ANGLES],
        materials={1: rock}, mech_types=mech, later_bcs={1: (held, None)},
        tolerances=[[1e-14, 0.0, 1e-11, 1.0]],
        stresses=[[0.0] * 6 + [0.0, DH_KAPPA0]] * len(elements),  # history variables 2 and 4
        time_cards=[card(0.0, OED_DT, OED_DT * OED_STEPS),
                    card(OED_DT * OED_STEPS, OED_DT, 2 * OED_DT * OED_STEPS)]))


# ---- argillite_refused_substeps -------------------------------------------------------------
def argillite_refused_substeps(folder=f"{CASES}/argillite_refused_substeps"):
    """An elastic rock column of three squares (the fewest that the band solver takes) whose
    error estimate asks for 99999999 sub-steps (P5 of ICL 79): refused when the materials are
    read."""
    nodes, elements = sample_2d()
    held = penalty_type(2, [0, 0], [[1, 0], [0, 1]], gamma=-1e12)
    rock = [(71, 1, [1000.0, 0.2]), (72, 0, []), (73, 0, []),
            (79, 1, [0.0, 0.0, 0.0, 0.0, 99999999.0])]
    os.makedirs(folder, exist_ok=True)
    write_problem(folder, dict(
        title="ARGILLITE, 99999999 sub-steps of the error estimate", root="ars",
        ndim=2, nhv=NHV, constants=NO_PRESSURE, nodes=nodes,
        node_types=[[1 if y == 0.0 else 0, 0, 0] for _, y in nodes], elements=elements,
        porosity=0.2, materials={1: rock}, mech_types=[held],
        tolerances=[[1e-14, 0.0, 1e-11, 1.0]], time_cards=[card(0.0, 1.0, 1.0)]))


if __name__ == "__main__":
    argillite_oedometer()
    argillite_triaxial()
    argillite_option2()
    argillite_viscous_hold()
    argillite_damage_hold()
    argillite_refused_substeps()
