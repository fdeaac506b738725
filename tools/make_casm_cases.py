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
from make_tp_cases import WETTING_FLOW_LAWS, wetting_problem  # noqa: E402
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


def sample(title, root, laws, nhv, mech, types, stress, steps, constants=NO_PRESSURE, iaxisym=1):
    """The problem on the sample of sample_row (three quadrilaterals in a row), axisymmetric
    (plane strain with iaxisym 0), displacements only: initial porosity 0.5 (e = 1, the run updates it with the volumetric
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
        title=title, root=root, ndim=2, iaxisym=iaxisym, nhv=nhv, constants=constants,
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


# ---- casm_two_surface_shear: simple shear on the second surface ----------------------------
SHEAR_P = 1.0                                   # isotropic stress, MPa
SHEAR_STRAIN, SHEAR_STEPS = 0.1, ((0.2, 10), (0.4, 10), (0.6, 10), (0.8, 10), (1.0, 10))
# ICL 91 of the two-surface variant: phi2 0 (F2 takes the friction angle 30 degrees of ICL 90
# and its flow has no dilatancy), c0 0.05 MPa, psi 0, k1 factor 50 MPa, exponent 0 (A = 1),
# Jmax divisor 1, reference pressure 0.1 MPa, k2 factor 200 MPa, no growth with x.
TWO_SURFACE = [0.0, 0.05, 0.0, 50.0, 0.0, 1.0, 0.1, 200.0, 0.0, 0.0]


def casm_two_surface_shear(folder=f"{CASES}/casm_two_surface_shear"):
    """Plane-strain simple shear of the row of sample_row: every node follows u_x = gamma y,
    u_y = 0, to gamma = 10 % in 50 steps (a results block every ten), under the isotropic
    stress 1 MPa held by the kinematics; p0 = 5 MPa keeps F1 far away, x starts at 0 on F2."""
    nodes, _ = sample_row()
    base = penalty_type(2, [0, 0], [[1, 0], [0, 1]], gamma=1e15)
    top = penalty_type(2, [SHEAR_STRAIN, 0], [[1, 0], [0, 1]], gamma=1e15)
    types = [[1 if y == 0.0 else 2, 0, 0] for _, y in nodes]
    laws = [(90, 4, CLAY + [5.0]), (91, 1, TWO_SURFACE)]
    write_problem(folder, sample(
        "CASM: simple shear on the second surface", "cts", laws, 30, [base, top], types,
        -SHEAR_P, SHEAR_STEPS, iaxisym=0))


# ---- casm_wetting_collapse: wetting under a constant net stress, liquid pressure solved ----
WET_P, WET_S, WET_STEPS = 0.4, 0.2, 200
# The clay with kappa 0.15: the element matrix takes the elastic stiffness, with which the
# iterations of a plastic isotropic step converge by the factor 1 - kappa/lambda = 1/4.
WET_CLAY = [0.3, 0.15] + CLAY[2:]
# ICL 91 of the unsaturated variant: pc 0.1 MPa, rs 0.8, beta 12.5 /MPa, no elastic suction
# strain (kappa_s 0), no tensile strength (ks = ps0 = 0), net stress, Rowe's flow.
WET_LC = [0.1, 0.8, 12.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0]


def wet_lc_p0_star(p, s):
    """p0* of the loading-collapse curve through the yield stress p at the suction s."""
    lam, kap, pc, rs, beta = WET_CLAY[2], WET_CLAY[1], WET_LC[0], WET_LC[1], WET_LC[2]
    lam_s = lam * ((1.0 - rs) * math.exp(-beta * s) + rs)
    return pc * (p / pc) ** ((lam_s - kap) / (lam - kap))


# The same wetting with the elastic suction stiffness kappa_s = 0.01 (ICL 91 P4): the suction
# swelling comes on top of the collapse (in its folder swelling/, run by the case's check), in
# half the steps (the sanitizer build takes some 15 s per run of 200 steps).
WET_KAPPA_S, SWELLING_STEPS = 0.01, 100


def casm_wetting_collapse(folder=f"{CASES}/casm_wetting_collapse"):
    """Wetting under a constant isotropic net stress of 0.4 MPa from the loading-collapse curve
    at the suction 0.2 MPa, the liquid pressure solved (wetting_problem of the TP cases);
    without (the case folder) and with (swelling/) the elastic suction stiffness."""
    clay = [(90, 2, WET_CLAY + [wet_lc_p0_star(WET_P, WET_S)])]
    wetting_problem(folder, "CASM: wetting collapse under a constant isotropic stress", "cwc",
                    clay + [(91, 1, WET_LC)], 30, WET_P, WET_S, WET_STEPS)
    os.makedirs(f"{folder}/swelling", exist_ok=True)
    swelling = WET_LC[:3] + [WET_KAPPA_S] + WET_LC[4:]
    wetting_problem(f"{folder}/swelling",
                    "CASM: wetting collapse with suction swelling, constant isotropic stress",
                    "cwc", clay + [(91, 1, swelling)], 30, WET_P, WET_S, SWELLING_STEPS)


# ---- casm_retention_factors: the element's retention factors in the Bishop stress ----------
# The wetting of casm_wetting_collapse with the Bishop stress (ICL 91 P6 = 1, the degree of
# saturation weighting the suction) and kappa_s = 0.01, in 20 steps, written twice: the
# retention curve with P1 = 0.2 MPa (the case folder), and with P1 = 0.1 MPa and the element
# data's retention factors (2, 1, 1) (factors/, run by the case's check).  0.1 x 2 is 0.2 to
# the last bit: the two runs are one problem.
FACTOR_STEPS = 20
FACTOR_LC = WET_LC[:3] + [WET_KAPPA_S, 0.0, 1.0] + WET_LC[6:]


def casm_retention_factors(folder=f"{CASES}/casm_retention_factors"):
    """The wetting of casm_wetting_collapse with the Bishop stress, once with the retention
    curve's P1 = 0.2 MPa and once with P1 = 0.1 MPa and the retention factors (2, 1, 1)."""
    (icl6, v6, p6), others = WETTING_FLOW_LAWS[0], WETTING_FLOW_LAWS[1:]
    assert icl6 == 6
    laws = [(90, 2, WET_CLAY + [wet_lc_p0_star(WET_P, WET_S)]), (91, 1, FACTOR_LC)]
    for sub, p1, factors in (("", 0.2, None), ("/factors", 0.1, [2.0, 1.0, 1.0])):
        os.makedirs(folder + sub, exist_ok=True)
        wetting_problem(folder + sub, "CASM: wetting with the Bishop stress, retention factors",
                        "crf", laws, 30, WET_P, WET_S, FACTOR_STEPS,
                        flow_laws=[(6, v6, [p1] + p6[1:])] + others, retention_factors=factors)


if __name__ == "__main__":
    casm_triaxial()
    casm_suction()
    casm_bonded()
    casm_two_surface_shear()
    casm_wetting_collapse()
    casm_retention_factors()
    print("casm wetting collapse: p0* = %.6f MPa" % wet_lc_p0_star(WET_P, WET_S))
