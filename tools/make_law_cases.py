#!/usr/bin/env python3
"""Writes the inputs of the end-to-end cases of the mechanical laws (creep, elasto-viscoplastic,
viscoplastic mechanisms, state surface, joints) under tests/cases/porvane/<name>/.
Run from the repository root: python3 tools/make_law_cases.py"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mech_case import penalty_type, write_problem  # noqa: E402

CASES = "tests/cases/porvane"


def card(t0, dt, tf, inter=1):
    """A time card of steps dt from t0 to tf (dt is also the largest step), epsilon 1."""
    return [t0, dt, t0, dt, tf, 1.0, 0.0, inter, 1.0]


# The displacements of a step start from those of the step before (iflag4 = 99): the prediction
# from the last step's change would carry the loading step's rate into the creep steps.
NO_PREDICTION = (0, 0, 0, 99, 0)
# Liquid and gas pressure 0 where they are not solved: the laws see the total stress.
NO_PRESSURE = (1.0, 1.0, 0.0, 20.0, 0.0)


# ---- burgers_creep --------------------------------------------------------------------------
BG_LOAD = 2.0          # MPa of compression on the top face
BG_T0, BG_DT, BG_STEPS, BG_INTER = 1e-3, 400.0, 250, 25


def uniaxial_cube(load):
    """A cube of 1 m (three hexahedra stacked along z, the fewest that the band solver takes) on
    rollers on x = 0, y = 0, z = 0, a pressure load (MPa) on z = 1 (a quarter on each of its
    nodes), the faces x = 1 and y = 1 free: a uniaxial stress.  Returns the nodes, elements,
    node types and mechanical types."""
    nlay = 3
    nodes = [(float(x), float(y), k / nlay) for k in range(nlay + 1) for y in (0, 1) for x in (0, 1)]
    elements = [(3, [4 * k + 1, 4 * k + 2, 4 * k + 4, 4 * k + 3, 4 * k + 5, 4 * k + 6, 4 * k + 8, 4 * k + 7])
                for k in range(nlay)]
    mech = []
    for axis in range(3):
        d = [[0.0] * 3 for _ in range(3)]
        d[axis][axis] = 1.0
        mech.append(penalty_type(3, [0, 0, 0], d, gamma=-1e12))
    mech.append(penalty_type(3, [0, 0, 0], [[0] * 3] * 3, gamma=0.0, force=[0.0, 0.0, -load / 4]))
    types = []
    for x in nodes:
        t = [axis + 1 for axis in range(3) if x[axis] == 0.0]
        if x[2] == 1.0:
            t.append(4)
        types.append(t + [0] * (3 - len(t)))
    return nodes, elements, types, mech


def burgers_creep():
    """A cube of 1 m under a pressure of 2 MPa on z = 1 (0.5 MN on each of its nodes): a
    uniaxial stress (uniaxial_cube)."""
    nodes, elements, types, mech = uniaxial_cube(BG_LOAD)
    tf = BG_T0 + BG_STEPS * BG_DT
    write_problem(f"{CASES}/burgers_creep", dict(
        title="Burgers creep of a cube under constant load", root="bgc", ndim=3, nhv=20,
        iflags=NO_PREDICTION, constants=NO_PRESSURE,
        nodes=nodes, node_types=types, elements=elements, mnval=8,
        materials={1: [(1, 1, [1000.0, 0.0, 0.3]),
                       (2, 12, [2e9, 1e9, 500.0, 0.25, 1e7, 4e6])]},
        mech_types=mech, tolerances=[[1e-14, 0.0, 1e-11, 1.0]],
        element_histories=([1], [-8, -10, -21, -22, -23, -24, -25, -26]),
        time_cards=[card(0.0, BG_T0, BG_T0), card(BG_T0, BG_DT, tf, BG_INTER)]))


# ---- creep_cube_table -----------------------------------------------------------------------
CT_LOAD, CT_T0, CT_DT, CT_STEPS, CT_INTER = 2.0, 1e-3, 1000.0, 10, 5
HALF_PI = 1.5707963267948966
# The laws of the table: folder, the law cards beside the elastic one (None: the elastic law
# is the row's), and the orientation (alpha, beta) of the elements.  Kelvin dashpots of the
# cross-anisotropic rows are their springs times the retardation time 1e4 s.
CUBE_TABLE = [
    ("elastic6", [(1, 6, [1000.0, 400.0, 0.25, 0.2, 0.0, 0.0, 0.0, 150.0])], (HALF_PI, HALF_PI)),
    ("creep11", [(2, 11, [500.0, 0.25, 1e7, 4e6])], (0.0, 0.0)),
    ("creep13", [(2, 13, [2e7, 5e6, 0.2, 0.3, 4e6])], (0.0, HALF_PI)),
    ("creep14", [(2, 14, [500.0, 250.0, 0.2, 0.3, 100.0, 5e6, 2.5e6, 1e6])], (0.0, 0.0)),
    ("creep15", [(2, 15, [2e7, 1e7, 5e6, 500.0, 250.0, 100.0, 5e6, 2.5e6, 1e6])], (HALF_PI, HALF_PI)),
    ("creep16", [(2, 16, [2e7, 1e7, 100.0, 50.0, 1e7, 4e6, 0.5, 0.0, 1.0, 0.0])], (0.0, 0.0)),
    ("salt3", [(1, 1, [1000.0, 0.0, 0.3, 0.0, 0.3]), (3, 1, [1e-8, 0.0, 3.0, 0, 0, 0, 0, 0, 1.0, 1.0])], (0.0, 0.0)),
]


def creep_cube_table():
    """The cube of burgers_creep (uniaxial_cube) under 2 MPa, loaded in a first step of 1e-3 s
    and then held for ten steps of 1000 s, once for each law of CUBE_TABLE: the first in the
    case folder, the others in subfolders named after them.  Elasticity E = 1000 MPa, nu = 0.3
    beside each creep law."""
    nodes, elements, types, mech = uniaxial_cube(CT_LOAD)
    tf = CT_T0 + CT_STEPS * CT_DT
    folder = f"{CASES}/creep_cube_table"
    for k, (name, laws, (alpha, beta)) in enumerate(CUBE_TABLE):
        where = folder if k == 0 else f"{folder}/{name}"
        os.makedirs(where, exist_ok=True)
        cards = laws if laws[0][0] == 1 else [(1, 1, [1000.0, 0.0, 0.3])] + laws
        write_problem(where, dict(
            title=f"Creep of a cube under constant load: {name}", root="cct", ndim=3, nhv=20,
            iflags=NO_PREDICTION, constants=NO_PRESSURE,
            nodes=nodes, node_types=types, elements=elements, mnval=8,
            orientation=[[alpha, beta, 0.0]] * len(elements),
            materials={1: cards}, mech_types=mech, tolerances=[[1e-14, 0.0, 1e-11, 1.0]],
            time_cards=[card(0.0, CT_T0, CT_T0), card(CT_T0, CT_DT, tf, CT_INTER)]))


# ---- one homogeneous axisymmetric sample ---------------------------------------------------
def sample_2d(nrows=3):
    """A sample 1 m wide (x, the radius when axisymmetric) and 1 m high as a column of nrows
    quadrilaterals (three, the fewest that the band solver takes), nodes numbered row by row
    from the base: node 2j + 1 on x = 0, node 2j + 2 on x = 1."""
    nodes, elements = [], []
    for j in range(nrows + 1):
        nodes += [(0.0, j / nrows), (1.0, j / nrows)]
    for j in range(nrows):
        a = 2 * j + 1
        elements.append((2, [a, a + 1, a + 3, a + 2]))
    return nodes, elements


def triaxial_types(nodes, top_rate, radial_stress):
    """Mechanical types of a drained triaxial sample: the axis (x = 0) and the base (y = 0) on
    rollers, the top moved along y at top_rate (m/s) or loaded by top_rate MPa when given as
    ("load", value), the outer side (x = 1) under the normal stress radial_stress (tension
    positive; 0: free).  The rollers hold the total displacement (a negative penalty); the
    moving top holds the increment of each step, which its penalty misses by the node's
    reaction over the penalty in every step: 1e15 keeps the top flat within 1e-12 m."""
    x_roller = penalty_type(2, [0, 0], [[1, 0], [0, 0]], gamma=-1e12)
    y_roller = penalty_type(2, [0, 0], [[0, 0], [0, 1]], gamma=-1e12)
    if isinstance(top_rate, tuple):
        top = penalty_type(2, [0, 0], [[0, 0], [0, 0]], gamma=0.0, force=[0.0, top_rate[1]], kind=1)
    else:
        top = penalty_type(2, [0, top_rate], [[0, 0], [0, 1]], gamma=1e15)
    mech = [x_roller, y_roller, top]
    if radial_stress != 0.0:
        mech.append(penalty_type(2, [0, 0], [[0, 0], [0, 0]], gamma=0.0,
                                 force=[radial_stress, 0.0], kind=1))
    ytop = max(y for _, y in nodes)
    types = []
    for x, y in nodes:
        t = []
        if x == 0.0:
            t.append(1)
        if y == 0.0:
            t.append(2)
        if y == ytop:
            t.append(3)
        if x == 1.0 and radial_stress != 0.0:
            t.append(4)
        types.append(t + [0] * (3 - len(t)))
    return mech, types


# ---- evp_drucker_prager_triaxial ------------------------------------------------------------
def evp_drucker_prager_triaxial():
    """Slow drained triaxial compression, ICL 33 variant 13, sigma3 = -0.1 MPa: 400 steps of
    10 s at an axial strain rate of 1e-5 /s; the last ten steps listed one by one."""
    nodes, elements = sample_2d()
    mech, types = triaxial_types(nodes, -1e-5, -0.1)
    write_problem(f"{CASES}/evp_drucker_prager_triaxial", dict(
        title="Drained triaxial, Drucker-Prager viscoplastic", root="dpt", ndim=2, iaxisym=1,
        nhv=20, constants=NO_PRESSURE,
        nodes=nodes, node_types=types, elements=elements,
        materials={1: [(1, 1, [100.0, 0.0, 0.3]),
                       (33, 13, [1.0, 1.0, 0.0, 0.0, 0.1, 30.0])]},
        mech_types=mech, tolerances=[[1e-14, 0.0, 1e-11, 1.0]],
        stresses=[[-0.1, -0.1, -0.1, 0.0, 0.0, 0.0]] * len(elements),
        time_cards=[card(0.0, 10.0, 3900.0, 100), card(3900.0, 10.0, 4000.0, 1)]))


# ---- evp_hoek_brown_uniaxial ----------------------------------------------------------------
def evp_hoek_brown_uniaxial():
    """Uniaxial compression, ICL 33 variant 22 (Hoek-Brown, m = s = 1, sigma_c = 10 MPa, corners
    rounded from 29.9 degrees): 200 steps of 10 s at an axial strain rate of 2e-5 /s; the
    last ten steps listed one by one."""
    nodes, elements = sample_2d()
    mech, types = triaxial_types(nodes, -2e-5, 0.0)
    write_problem(f"{CASES}/evp_hoek_brown_uniaxial", dict(
        title="Uniaxial compression, Hoek-Brown viscoplastic", root="hbu", ndim=2, iaxisym=1,
        nhv=20, constants=NO_PRESSURE,
        nodes=nodes, node_types=types, elements=elements,
        materials={1: [(1, 1, [1000.0, 0.0, 0.25]),
                       (33, 22, [1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 10.0, 29.9])]},
        mech_types=mech, tolerances=[[1e-14, 0.0, 1e-11, 1.0]],
        time_cards=[card(0.0, 10.0, 1900.0, 100), card(1900.0, 10.0, 2000.0, 1)]))


# ---- state_surface_oedometer ----------------------------------------------------------------
SS_PG, SS_PL0 = 0.1, -0.9          # gas pressure (constant) and initial liquid pressure, MPa


def state_surface_oedometer(folder=f"{CASES}/state_surface_oedometer", variant=1, nhv=0):
    """Oedometer of an unsaturated soil with the state surface (ICL 4 variant 1), plane strain:
    the vertical net stress from -0.1 to -0.3 MPa at a suction of 1 MPa (ten steps of 10 s),
    then the suction lowered to 0 at that stress (ten steps).  The liquid pressure is solved
    and held at every node by a flux type of large coefficient; the gas pressure is constant.
    The other variants of the state surface with the same a1, a2, a3 = 0 and G and the rest of
    their column 0 (no delayed suction and no internal water storage in variants 2 and 3, no
    shift, minimum modulus or cross term in variant 5) give the same surface."""
    os.makedirs(folder, exist_ok=True)
    nodes, elements = sample_2d()
    x_roller = penalty_type(2, [0, 0], [[1, 0], [0, 0]], gamma=-1e12)
    y_roller = penalty_type(2, [0, 0], [[0, 0], [0, 1]], gamma=-1e12)

    def top(total, change):
        # the total vertical stress on the top (net stress minus the gas pressure) and its
        # change over the interval, per unit boundary measure
        q = penalty_type(2, [0, 0], [[0, 0], [0, 0]], gamma=0.0, force=[0.0, total], kind=1)
        q[10] = change
        return q

    def liquid(value, change):
        f = [0.0] * 40
        f[9], f[10], f[19], f[29] = value, 1e6, 1, change
        return f

    types = []
    for x, y in nodes:
        t = [1] if x in (0.0, 1.0) else []
        if y == 0.0:
            t.append(2)
        if y == 1.0:
            t.append(3)
        types.append(t + [0] * (3 - len(t)))
    sv0, sv1 = -0.1 - SS_PG, -0.3 - SS_PG
    write_problem(folder, dict(
        title="Oedometer, state-surface elasticity", root="sso", ndim=2, options=(1, 0, 0),
        constants=(1.0, 1.0, SS_PG, 20.0, SS_PG), nhv=nhv,
        nodes=nodes, node_types=types, elements=elements,
        node_flux=[[1, 0, 0]] * len(nodes),
        materials={1: [(1, 7, [0.0]), (4, variant, [-0.01, -0.002, 0.0, 5.0]),
                       (6, 1, [0.1, 0.072, 0.3, 0.0, 1.0]),
                       (7, 1, [1e-14, 1e-14, 1e-14, 0.0, 0.01])]},
        mech_types=[x_roller, y_roller, top(sv0, sv1 - sv0)], flux_types=[liquid(SS_PL0, 0.0)],
        later_bcs={1: ([x_roller, y_roller, top(sv1, 0.0)], [liquid(SS_PL0, SS_PG - SS_PL0)])},
        tolerances=[[1e-14, 0.0, 1e-11, 1.0], [1e-12, 0.0, 1e-10, 1.0]],
        initial=[[0.0, 0.0, SS_PL0]] * len(nodes),
        stresses=[[-0.1 - SS_PG] * 3 + [0.0] * 3] * len(elements),
        time_cards=[card(0.0, 10.0, 100.0), card(100.0, 10.0, 200.0)]))


def state_surface_variants():
    """The oedometer of state_surface_oedometer with variant 2 of the state surface (and its
    internal water storage without leakage), and in v3/ and v5/ with variants 3 and 5.
    Variants 2 and 3 keep the delayed suction and the storage suction in history variables 1
    to 4."""
    folder = f"{CASES}/state_surface_variants"
    state_surface_oedometer(folder, 2, 4)
    state_surface_oedometer(f"{folder}/v3", 3, 4)
    state_surface_oedometer(f"{folder}/v5", 5)


# ---- elastic_trace --------------------------------------------------------------------------
ET_E1, ET_E2, ET_NU, ET_LIMIT = 100.0, 50.0, 0.3, 1e-3   # elasticity variant 22
ET_S1, ET_S2 = 0.2, 0.4                                # the pull on x = 1 after each step, MPa


def elastic_trace():
    """A sample 1 m x 1 m in plane strain (three quadrilaterals) pulled along x: x = 0 and
    y = 0 on rollers, a stress on x = 1 raised to 0.2 MPa in a first step and to 0.4 MPa in a
    second, one step per interval.  Elasticity variant 22: E = P1 = 100 MPa while the strain
    xx of the start of the step is at most P4 = 1e-3, P2 = 50 MPa beyond; it writes a trace
    record at every evaluation of the laws."""
    nodes, elements = sample_2d()
    x_roller = penalty_type(2, [0, 0], [[1, 0], [0, 0]], gamma=-1e12)
    y_roller = penalty_type(2, [0, 0], [[0, 0], [0, 1]], gamma=-1e12)

    def pull(start, end):
        q = penalty_type(2, [0, 0], [[0, 0], [0, 0]], gamma=0.0, force=[start, 0.0], kind=1)
        q[9] = end - start
        return q

    types = []
    for x, y in nodes:
        t = [1] if x == 0.0 else [3]
        if y == 0.0:
            t.append(2)
        types.append(t + [0] * (3 - len(t)))
    os.makedirs(f"{CASES}/elastic_trace", exist_ok=True)
    write_problem(f"{CASES}/elastic_trace", dict(
        title="Elasticity switched by the strain, with its trace", root="etr", ndim=2,
        constants=NO_PRESSURE, nodes=nodes, node_types=types, elements=elements,
        materials={1: [(1, 22, [ET_E1, ET_E2, ET_NU, ET_LIMIT])]},
        mech_types=[x_roller, y_roller, pull(0.0, ET_S1)],
        later_bcs={1: ([x_roller, y_roller, pull(ET_S1, ET_S2)], None)},
        tolerances=[[1e-14, 0.0, 1e-11, 1.0]],
        time_cards=[card(0.0, 1.0, 1.0), card(1.0, 1.0, 2.0)]))


# ---- vp_creep_suction -----------------------------------------------------------------------
VP_LOAD, VP_PG, VP_PL = 2.0, 0.6, 0.1   # axial compression (MPa); gas and liquid pressure


def vp_creep_suction():
    """Creep under a constant axial compression with the viscoplastic mechanisms (ICL 34 to 36),
    axisymmetric: material 1 (form A) in a cylinder of radius 1 m, material 2 (suction form B)
    in a ring from r = 2 to 3 m, both 1 m high (three quadrilaterals each), free on their
    radial faces.  Load in a first step of 1e-6 s, then ten steps of 10 s."""
    nodes, elements = sample_2d()
    ring, ring_elements = sample_2d()
    base = len(nodes)
    nodes += [(x + 2.0, y) for x, y in ring]
    elements += [(lt, [n + base for n in ns]) for lt, ns in ring_elements]
    x_roller = penalty_type(2, [0, 0], [[1, 0], [0, 0]], gamma=-1e12)
    y_roller = penalty_type(2, [0, 0], [[0, 0], [0, 1]], gamma=-1e12)
    top = penalty_type(2, [0, 0], [[0, 0], [0, 0]], gamma=0.0, force=[0.0, -VP_LOAD], kind=1)
    types = []
    for x, y in nodes:
        t = [1] if x == 0.0 else []
        t += [2] if y == 0.0 else [3] if y == 1.0 else []
        types.append(t + [0] * (3 - len(t)))
    elastic = (1, 1, [100.0, 0.0, 0.3])
    write_problem(f"{CASES}/vp_creep_suction", dict(
        title="Viscoplastic creep, with and without suction", root="vpc", ndim=2, iaxisym=1,
        nhv=20, iflags=NO_PREDICTION, constants=(1.0, 1.0, VP_PG, 20.0, VP_PL),
        nodes=nodes, node_types=types, elements=elements,
        element_material=[1] * 3 + [2] * 3,
        materials={1: [elastic, (34, 1, [1e-4, 2.0, 0.5]),
                       (35, 1, [2.0, -0.4, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0]),
                       (36, 1, [0.0, 0.0])],
                   2: [elastic, (34, 1, [1e-4, 2.0, 0.5, 0.3]),
                       (35, 1, [2.0, -0.4, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.1, 1.0]),
                       (36, 1, [0.02, 0.2, 0.0, 0.0, 0.1])]},
        mech_types=[x_roller, y_roller, top], tolerances=[[1e-14, 0.0, 1e-11, 1.0]],
        time_cards=[card(0.0, 1e-6, 1e-6), card(1e-6, 10.0, 100.0 + 1e-6)]))


# ---- joint_shear ----------------------------------------------------------------------------
JS_W = 3e-4                          # thickness of the joint elements (initial aperture), m
JS_SN, JS_TAU, JS_V = -1.0, 0.8, 1e-5  # normal and shear stress (MPa), sliding rate (m/s)


def joint_shear():
    """Two joints 1 m long in plane strain, each two joint elements (type 16) whose lower face
    is held and whose upper face is tied by a stiff elastic block above it: a joint element has
    one point, which leaves the nodes of its upper face free to move against each other, and
    two side by side hold the block against turning.
    Joint A (material 1, x from 0 to 1): a normal stress of -1 MPa and a shear stress of
    0.8 MPa on its upper nodes from t = 0, creep in steps of 4 s to 40 s and of 200 s after.
    Joint B (material 2, x from 2 to 3): the normal stress from t = 0, its upper face held
    along the joint to 40 s, then moved at 1e-5 m/s to 0.2 m in steps of 200 s."""
    nodes, elements, mats = [], [], []
    for x0, mat in ((0.0, 1), (2.0, 2)):
        b = len(nodes)
        for y in (0.0, JS_W, JS_W + 1.0):
            nodes += [(x0, y), (x0 + 0.5, y), (x0 + 1.0, y)]
        for i in (1, 2):
            elements.append((16, [b + i, b + i + 1, b + i + 4, b + i + 3]))
        for i in (1, 2):
            elements.append((2, [b + i + 3, b + i + 4, b + i + 7, b + i + 6]))
        mats += [mat, mat, 3, 3]
    held = penalty_type(2, [0, 0], [[1, 0], [0, 1]], gamma=-1e12)

    def upper(force, rate=None):
        # the nodal forces of a uniform traction (MPa) on the upper face, ends and middle
        out = []
        for share in (0.25, 0.5):
            f = [share * force[0], share * force[1]]
            if rate is None:
                out.append(penalty_type(2, [0, 0], [[0, 0], [0, 0]], gamma=0.0, force=f))
            else:
                out.append(penalty_type(2, [rate, 0], [[1, 0], [0, 0]], gamma=1e15, force=f))
        return out

    def types_of(creep, shear):
        return [[1, 0, 0]] * 3 + [[creep, 0, 0], [creep + 1, 0, 0], [creep, 0, 0]] + [[0, 0, 0]] * 3 + \
               [[1, 0, 0]] * 3 + [[shear, 0, 0], [shear + 1, 0, 0], [shear, 0, 0]] + [[0, 0, 0]] * 3

    def joint(uc, uf):
        return [(1, 16, [2e-3, 500.0, 1000.0, 1e-4, JS_W]),
                (34, 1, [0.1, 30.0, 0.0, 20.0, uc, uf, 0.4, 0.5, 10.0, 2.0]),
                (35, 1, [0.0, 0.0, 1e-3, 1.0])]
    write_problem(f"{CASES}/joint_shear", dict(
        title="Rock joints in shear: creep and slow shearing", root="jsh", ndim=2, nhv=40,
        element_histories=([5], [-4]),
        iflags=NO_PREDICTION, constants=NO_PRESSURE,
        nodes=nodes, node_types=types_of(2, 4), elements=elements, element_material=mats,
        materials={1: [*joint(1e30, 1e30)], 2: [*joint(0.05, 0.08)],
                   3: [(1, 1, [1e6, 0.0, 0.2])]},
        mech_types=[held, *upper([JS_TAU, JS_SN]), *upper([0.0, JS_SN], 0.0)],
        later_bcs={2: ([held, *upper([JS_TAU, JS_SN]), *upper([0.0, JS_SN], JS_V)], None)},
        tolerances=[[1e-11, 1e-10, 1e-11, 1.0]],
        time_cards=[card(0.0, 1e-6, 1e-6), card(1e-6, 4.0, 40.0, 1),
                    card(40.0, 200.0, 20040.0, 5)]))


if __name__ == "__main__":
    burgers_creep()
    creep_cube_table()
    evp_drucker_prager_triaxial()
    evp_hoek_brown_uniaxial()
    state_surface_oedometer()
    state_surface_variants()
    elastic_trace()
    vp_creep_suction()
    joint_shear()
