#!/usr/bin/env python3
"""Writes the inputs of the end-to-end cases of the critical-state model CASM (ICL 90 and 91)
under tests/cases/porvane/<name>/: triaxial compression of a normally consolidated clay,
drained and undrained, isotropic compression at constant suction, undrained shear of a
structured clay.  Run from the repository root: python3 tools/make_casm_cases.py"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_law_cases import card, triaxial_types  # noqa: E402
from mech_case import penalty_type, write_problem  # noqa: E402

CASES = "tests/cases/porvane"

# The clay of every case (ICL 90 P1 to P8): nu 0.3, kappa 0.02, lambda 0.2, r 2, n 2, M 1.2,
# phi 30 degrees, e0 1; P9 the initial preconsolidation pressure (p0*, MPa).
CLAY = [0.3, 0.02, 0.2, 2.0, 2.0, 1.2, 30.0, 1.0]
# Liquid and gas pressure 0 where they are not solved: the model sees the total stress.
NO_PRESSURE = (1.0, 1.0, 0.0, 20.0, 0.0)

# The strain of every run grows linearly with the time from 0 to 1, in the steps of the time
# cards ((t_end, count), ...).  A step holds the hardening modulus of its start, an error of
# the first order in the step that the end states keep too: the steps are as few as the
# reference allows, and smallest where the state changes fastest (the READMEs give the error
# they leave).  The drained run needs an axial strain of 150 % to come within 2e-4 of the
# critical state.
DRAINED_STRAIN, DRAINED_STEPS = 1.5, ((0.2, 150), (1.0, 50))
UNDRAINED_STRAIN, UNDRAINED_STEPS = 0.2, ((0.1, 50), (1.0, 50))
SUCTION_STRAIN, SUCTION_STEPS = 0.1, ((1.0, 200),)
BONDED_STRAIN, BONDED_STEPS = 0.5, ((0.04, 30), (0.2, 30), (1.0, 30))


def undrained_types(nodes, strain):
    """Mechanical types of an isochoric triaxial sample (axisymmetric, x the radius): the base
    on rollers, the top moved along y, and every node moved along x by its radius times half
    the axial strain (the axis held), so that the radial and hoop strains are minus half the
    axial one and the volume is held at every step.  The moving nodes hold the increment of
    each step (penalty 1e15, see triaxial_types)."""
    y_roller = penalty_type(2, [0, 0], [[0, 0], [0, 1]], gamma=-1e12)
    top = penalty_type(2, [0, -strain], [[0, 0], [0, 1]], gamma=1e15)
    mech = [y_roller, top]
    radial = {}
    for x in sorted({x for x, _ in nodes}):
        if x == 0.0:
            mech.append(penalty_type(2, [0, 0], [[1, 0], [0, 0]], gamma=-1e12))
        else:
            mech.append(penalty_type(2, [strain / 2.0 * x, 0], [[1, 0], [0, 0]], gamma=1e15))
        radial[x] = len(mech)
    ytop = max(y for _, y in nodes)
    types = []
    for x, y in nodes:
        t = [radial[x]]
        if y == 0.0:
            t.append(1)
        if y == ytop:
            t.append(2)
        types.append(t + [0] * (3 - len(t)))
    return mech, types


def sample_row():
    """A sample 1 m wide (x, the radius) and 1 m high as a row of three quadrilaterals along x
    (three, the fewest that the band solver takes), nodes numbered from the axis, node 2i + 1
    on the base and 2i + 2 on the top.  Every node lies on the base or on the top, whose
    vertical displacements are prescribed: the axial strain is the same in every element, and
    the free unknowns are radial.  A column of elements over the height would leave the
    axial strain of each element free, and the homogeneous state is then not the only one:
    with its non-associated flow the model's second-order work is negative for nearly axial
    strains of the plastic states (dsigma_a/deps_a = -17 MPa at a fixed radial strain after
    1.5 % of drained axial strain), so the column can part into elements that unload and
    elements that yield."""
    nodes, elements = [], []
    for i in range(4):
        x = 1.0 if i == 3 else i / 3.0
        nodes += [(x, 0.0), (x, 1.0)]
    for i in range(3):
        a = 2 * i + 1
        elements.append((2, [a, a + 2, a + 3, a + 1]))
    return nodes, elements


def sample(title, root, laws, nhv, mech, types, stress, steps, constants=NO_PRESSURE):
    """The problem on the sample of sample_row (three quadrilaterals in a row), axisymmetric,
    displacements only: initial porosity 0.5 (e = 1, the run updates it with the volumetric
    strain), the isotropic initial stress, steps ((t_end, count), ...) from t = 0, a results
    block at the end of every card.  The iterations end on the correction of the
    displacements, 1e-10 m: the model's tangent is its elastic matrix, with which the
    iterations of a plastic step converge linearly, and a point is integrated to the yield
    tolerance 1e-6, which leaves the stresses a little noise; a correction of 1e-14 m is
    never reached (the steps are cut below their floor).  The residual test does not end the
    iterations: the penalties leave the reactions of the moving nodes in the force balance."""
    nodes, elements = sample_row()
    cards, t0 = [], 0.0
    for tf, n in steps:
        cards.append(card(t0, (tf - t0) / n, tf, n))
        t0 = tf
    return dict(
        title=title, root=root, ndim=2, iaxisym=1, nhv=nhv, constants=constants,
        nodes=nodes, node_types=types, elements=elements,
        materials={1: laws}, mech_types=mech, tolerances=[[1e-10, 0.0, 1e-8, 1.0]],
        convergence=(0, steps[0][1], 20, 0, 100, 0),
        stresses=[[stress] * 3 + [0.0] * 3] * len(elements), porosity=0.5,
        time_cards=cards)


# ---- casm_triaxial: drained and undrained, from the normal compression line ----------------
def casm_triaxial(folder=f"{CASES}/casm_triaxial"):
    """Two runs that share the mesh and the material: isotropic stress 1 MPa on the normal
    compression line (p0 = 1 MPa), the top moved down.  Drained (in the case folder), to an
    axial strain of 150 %: the outer face under a constant normal stress of -1 MPa.  Undrained
    (in its folder undrained/, run by the case's check), to 20 %: the volume held."""
    nodes, _ = sample_row()
    laws = [(90, 1, CLAY + [1.0])]
    mech, types = triaxial_types(nodes, -DRAINED_STRAIN, -1.0)
    write_problem(folder, sample("CASM: drained triaxial compression from the normal line",
                                 "ctx", laws, 30, mech, types, -1.0, DRAINED_STEPS))
    os.makedirs(f"{folder}/undrained", exist_ok=True)
    mech, types = undrained_types(nodes, UNDRAINED_STRAIN)
    write_problem(f"{folder}/undrained", sample(
        "CASM: undrained triaxial compression from the normal line", "ctx", laws, 30, mech,
        types, -1.0, UNDRAINED_STEPS))


# ---- casm_suction: isotropic compression at a constant suction of 0.5 MPa ------------------
SUCTION_PG = 0.5            # gas pressure (MPa); the liquid pressure is 0
SUCTION = 0.5


def loading_collapse(p0star, s, pc=0.1, rs=0.75, beta=1.0, kappa=0.02, lam=0.2):
    """The yield stress p0(s) of the loading-collapse curve through pc (ICL 91 P1 to P3)."""
    lam_s = lam * ((1.0 - rs) * math.exp(-beta * s) + rs)
    return pc * (p0star / pc) ** ((lam - kappa) / (lam_s - kappa))


def casm_suction(folder=f"{CASES}/casm_suction"):
    """Every node follows u = -(eps_v/3) x (isotropic strain) to eps_v = 10 %; the gas and
    liquid pressures are the constants 0.5 and 0 MPa.  Initial net stress on the
    loading-collapse curve."""
    nodes, _ = sample_row()
    mech = [penalty_type(2, [-SUCTION_STRAIN / 3.0 * c for c in x], [[1.0, 0.0], [0.0, 1.0]],
                         gamma=1e15) for x in nodes]
    types = [[k + 1, 0, 0] for k in range(len(nodes))]
    laws = [(90, 2, CLAY + [1.0]),
            (91, 1, [0.1, 0.75, 1.0, 0.01, 0.2, 0.0, 0.05, 2.0, 1.0])]
    write_problem(folder, sample(
        "CASM: isotropic compression at constant suction", "csu", laws, 30, mech, types,
        -(loading_collapse(1.0, SUCTION) + SUCTION_PG), SUCTION_STEPS,
        constants=(1.0, 1.0, SUCTION_PG, 20.0, 0.0)))


# ---- casm_bonded: undrained triaxial compression of a structured clay -----------------------
def casm_bonded(folder=f"{CASES}/casm_bonded"):
    """Isotropic stress 3 MPa on the normal compression line of the structured clay
    ((1 + b) p0* with b = 2, p0* = 1 MPa), the volume held, to an axial strain of 50 %.
    nhv 32: the listing shows history values 1 to 16, the last the F1 flag of the step."""
    nodes, _ = sample_row()
    laws = [(90, 3, CLAY + [1.0]), (91, 1, [2.0, 0.0, 1.0, 20.0, 0.1, 0.0, 0.0, 0.0])]
    mech, types = undrained_types(nodes, BONDED_STRAIN)
    write_problem(folder, sample(
        "CASM: undrained triaxial compression of a structured clay", "cbd", laws, 32, mech,
        types, -3.0, BONDED_STEPS))


if __name__ == "__main__":
    casm_triaxial()
    casm_suction()
    casm_bonded()
