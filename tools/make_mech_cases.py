#!/usr/bin/env python3
"""Writes the inputs of the mechanical validation cases (tests/cases/porvane/<name>/) and of
examples/consolidation.  Run from the repository root: python3 tools/make_mech_cases.py"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mech_case import penalty_type, write_problem  # noqa: E402

CASES = "tests/cases/porvane"
E, NU = 100.0, 0.3
ELASTIC = (1, 1, [E, 0.0, NU])


def with_reactions(folder, problem):
    """The problem in folder, and the same problem in folder/reactions with the GiD results
    (iwrres 5) and the reaction tables after every step (iwrreact 2): the results listing
    that the case's check reads is not written when the reaction tables are."""
    write_problem(folder, problem)
    os.makedirs(f"{folder}/reactions", exist_ok=True)
    conv = list(problem.get("convergence", (0, 1, 20, 0, 100, 0)))
    conv[3] = 5
    write_problem(f"{folder}/reactions", dict(problem, convergence=tuple(conv),
                                              boundary_tables="0 2"))


def column_2d(nrows, height, width=1.0):
    """A column of quadrilaterals one element wide, nodes numbered row by row from the base."""
    nodes, elements = [], []
    for j in range(nrows + 1):
        for i in range(2):
            nodes.append((i * width, height * j / nrows))
    for j in range(nrows):
        a = 2 * j + 1
        elements.append((2, [a, a + 1, a + 3, a + 2]))
    return nodes, elements


def oedometer():
    nodes, elements = column_2d(5, 5.0)
    x_roller = penalty_type(2, [0, 0], [[1, 0], [0, 0]])
    base = penalty_type(2, [0, 0], [[1, 0], [0, 1]])
    load = penalty_type(2, [0, 0], [[0, 0], [0, 0]], gamma=0.0, force=[0.0, -0.5])
    types = []
    for k in range(len(nodes)):
        if k < 2:
            types.append([2, 0, 0])
        elif k >= len(nodes) - 2:
            types.append([1, 3, 0])
        else:
            types.append([1, 0, 0])
    with_reactions(f"{CASES}/oedometer_elastic", dict(
        title="Oedometer: elastic column under a top load", root="oed", ndim=2,
        nodes=nodes, node_types=types, elements=elements,
        materials={1: [ELASTIC]}, mech_types=[x_roller, base, load],
        tolerances=[[1e-12, 0.0, 1e-9, 1.0]], histories=([1, 2], [-2]),
        time_cards=[[0.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0, 1, 1.0]]))


# Terzaghi consolidation: saturated column H = 1 m, 20 quadrilaterals, drained top, load of
# 1 MPa on the top applied in a first short step.  Water: compressibility 4.5e-4 /MPa of the
# density law, viscosity of the default law at 20 C; constant permeability.
TZ_H, TZ_PERM, TZ_POR, TZ_LOAD = 1.0, 1e-14, 0.3, 1.0
TZ_TV = [0.05, 0.1, 0.2, 0.5, 1.0]


def terzaghi_constants():
    mu = 2.1e-12 * math.exp(1808.5 / 293.15)
    eoed = E * (1 - NU) / ((1 + NU) * (1 - 2 * NU))
    mv, storage = 1.0 / eoed, TZ_POR * 4.5e-4
    cv = TZ_PERM / mu / (mv + storage)
    return cv, TZ_H * TZ_H / cv


def terzaghi(folder, root, title):
    nodes, elements = column_2d(20, TZ_H, width=0.1)
    x_roller = penalty_type(2, [0, 0], [[1, 0], [0, 0]])
    base = penalty_type(2, [0, 0], [[1, 0], [0, 1]])
    load = penalty_type(2, [0, 0], [[0, 0], [0, 0]], gamma=0.0, force=[0.0, -TZ_LOAD * 0.05])
    types = [[2, 0, 0] if k < 2 else [1, 3, 0] if k >= len(nodes) - 2 else [1, 0, 0]
             for k in range(len(nodes))]
    drained = [0.0] * 40
    drained[9], drained[10], drained[19] = 0.1, 1e6, 1
    flux = [[1, 0, 0] if k >= len(nodes) - 2 else [0, 0, 0] for k in range(len(nodes))]
    _, tc = terzaghi_constants()
    t0 = 1e-4 * tc
    cards = [[0.0, t0, 0.0, t0, t0, 1.0, 0.0, 100000, 1.0]]
    prev = t0
    for tv in TZ_TV:
        t = tv * tc
        dt = (t - prev) / 40
        cards.append([prev, dt, prev, dt, t, 1.0, 0.0, 100000, 1.0])
        prev = t
    write_problem(folder, dict(
        title=title, root=root, ndim=2, options=(1, 0, 0),
        nodes=nodes, node_types=types, node_flux=flux, elements=elements,
        materials={1: [ELASTIC, (6, 1, [0.1, 0.072, 0.3, 0.0, 1.0]),
                       (7, 1, [TZ_PERM, TZ_PERM, TZ_PERM, 0.0, 0.01])]},
        mech_types=[x_roller, base, load], flux_types=[drained],
        tolerances=[[1e-13, 0.0, 1e-10, 1.0], [1e-10, 0.0, 1e-12, 10.0]],
        initial=[[0.0, 0.0, 0.1]] * len(nodes), porosity=TZ_POR,
        time_cards=cards))


# ---- patch tests ---------------------------------------------------------------------------
def wobble(*ijk):
    """A fixed distortion of lattice position ijk (up to about 0.12 in every direction)."""
    h = 0
    for v in ijk:
        h = (h * 31 + v * 17 + 7) % 97
    return [0.12 * math.sin(1.3 * h + 0.7 * k) for k in range(len(ijk))]


class Mesh:
    def __init__(self, ndim):
        self.ndim, self.nodes, self.fixed, self.elements = ndim, [], [], []

    def node(self, x, fixed):
        self.nodes.append(tuple(x))
        self.fixed.append(fixed)
        return len(self.nodes)


def patch_2d_lattice(mesh, x0, ltype):
    """A 2 x 2 patch of distorted cells at x0 (lattice 3 x 3), as quadrilaterals of type ltype,
    or each cell split in two linear (1) or six-node (12) triangles."""
    n = 5 if ltype == 12 else 3
    step = 2 if ltype == 12 else 1
    ids = {}
    corner = {}
    for j in range(3):
        for i in range(3):
            w = wobble(i, j, ltype)
            if 0 < i < 2 and 0 < j < 2:
                w = [0.15, -0.1]
            corner[(i, j)] = (x0 + i + w[0], j + w[1])
    for J in range(n):
        for I in range(n):
            if ltype == 12:
                a = (I // 2, J // 2)
                b = ((I + 1) // 2, (J + 1) // 2)
                x = [(corner[a][k] + corner[b][k]) / 2 for k in range(2)]
            else:
                x = corner[(I, J)]
            ids[(I, J)] = mesh.node(x, I in (0, n - 1) or J in (0, n - 1))
    for j in range(2):
        for i in range(2):
            I, J = i * step, j * step
            a, b, c, d = ids[(I, J)], ids[(I + step, J)], ids[(I + step, J + step)], ids[(I, J + step)]
            if ltype in (2, 5):
                mesh.elements.append((ltype, [a, b, c, d]))
            elif ltype == 1:
                mesh.elements += [(1, [a, b, c]), (1, [a, c, d])]
            else:
                m = lambda di, dj: ids[(I + di, J + dj)]  # noqa: E731
                mesh.elements += [(12, [a, b, c, m(1, 0), m(2, 1), m(1, 1)]),
                                  (12, [a, c, d, m(1, 1), m(1, 2), m(0, 1)])]


def kuhn(v):
    """The six tetrahedra of a cube with corners v[(a, b, c)] (a, b, c in 0, 1)."""
    import itertools
    out = []
    for perm in itertools.permutations(range(3)):
        p = [0, 0, 0]
        path = [tuple(p)]
        for axis in perm:
            p[axis] = 1
            path.append(tuple(p))
        out.append([v[q] for q in path])
    return out


def oriented(mesh, tet):
    """The corners of a tetrahedron ordered so that 1-2-3 turn counter-clockwise seen from 4."""
    x = [mesh.nodes[k - 1] for k in tet]
    d = [[x[i][k] - x[0][k] for k in range(3)] for i in (1, 2, 3)]
    vol = (d[0][1] * d[1][2] - d[0][2] * d[1][1]) * d[2][0] - \
          (d[0][0] * d[1][2] - d[0][2] * d[1][0]) * d[2][1] + \
          (d[0][0] * d[1][1] - d[0][1] * d[1][0]) * d[2][2]
    return tet if vol > 0 else [tet[0], tet[2], tet[1], tet[3]]


def patch_3d_lattice(mesh, x0, ltype):
    """A distorted 3 x 3 x 3 lattice at x0: eight hexahedra (3), 48 tetrahedra (1), or one cube
    of six ten-node tetrahedra (33) whose mid-side nodes are the lattice's odd positions.  The
    hexahedra are parallelepipeds (a sheared and stretched lattice): the volumetric-averaged
    hexahedron takes its volumetric strain at the element centre, which balances a uniform
    stress at an interior node only when the element is a parallelepiped."""
    pos, ids = {}, {}
    for k in range(3):
        for j in range(3):
            for i in range(3):
                w = wobble(i, j, k, ltype)
                if (i, j, k) == (1, 1, 1):
                    w = [0.12, -0.08, 0.06]
                if ltype == 3:
                    w = [0.2 * j + 0.1 * k, 0.1 * i - 0.15 * k, -0.1 * i + 0.05 * j + 0.1 * k]
                pos[(i, j, k)] = [x0 + i + w[0], j + w[1], k + w[2]]
    if ltype == 33:
        for key in list(pos):
            odd = [c % 2 for c in key]
            if any(odd):
                lo = tuple(c - o for c, o in zip(key, odd))
                hi = tuple(c + o for c, o in zip(key, odd))
                pos[key] = [(pos[lo][k] + pos[hi][k]) / 2 for k in range(3)]
    for key in sorted(pos, key=lambda t: (t[2], t[1], t[0])):
        ids[key] = mesh.node(pos[key], any(c in (0, 2) for c in key))
    if ltype == 33:
        v = {(a, b, c): ids[(2 * a, 2 * b, 2 * c)] for a in (0, 1) for b in (0, 1) for c in (0, 1)}
        back = {n: key for key, n in ids.items()}
        for tet in kuhn(v):
            t = oriented(mesh, tet)
            mid = lambda p, q: ids[tuple((a + b) // 2 for a, b in zip(back[p], back[q]))]  # noqa: E731
            mesh.elements.append((33, t + [mid(t[0], t[1]), mid(t[1], t[2]), mid(t[0], t[2]),
                                           mid(t[0], t[3]), mid(t[1], t[3]), mid(t[2], t[3])]))
        return
    for k in range(2):
        for j in range(2):
            for i in range(2):
                v = {(a, b, c): ids[(i + a, j + b, k + c)] for a in (0, 1) for b in (0, 1) for c in (0, 1)}
                if ltype == 3:
                    mesh.elements.append((3, [v[(0, 0, 0)], v[(1, 0, 0)], v[(1, 1, 0)], v[(0, 1, 0)],
                                              v[(0, 0, 1)], v[(1, 0, 1)], v[(1, 1, 1)], v[(0, 1, 1)]]))
                else:
                    mesh.elements += [(1, oriented(mesh, t)) for t in kuhn(v)]


# The linear fields of the patch tests: u = G x (displacement gradient G, by rows).
PATCH_G2 = [[1e-3, 4e-4], [-2e-4, -6e-4]]
PATCH_G3 = [[1e-3, 2e-4, -1e-4], [-3e-4, -6e-4, 3e-4], [3e-4, 5e-4, 4e-4]]
AXI_A, AXI_B = 1e-3, -5e-4


def write_patch(folder, root, title, mesh, field, mnval, iaxisym=0, all_fixed=False):
    types, mech = [], []
    for x, fixed in zip(mesh.nodes, mesh.fixed):
        if fixed or all_fixed:
            u = field(x)
            dirs = [[1.0 if c == k else 0.0 for c in range(mesh.ndim)] for k in range(mesh.ndim)]
            mech.append(penalty_type(mesh.ndim, u, dirs, gamma=1e12))
            types.append([len(mech), 0, 0])
        else:
            types.append([0, 0, 0])
    write_problem(folder, dict(
        title=title, root=root, ndim=mesh.ndim, iaxisym=iaxisym, nodes=mesh.nodes,
        node_types=types, elements=mesh.elements, mnval=mnval,
        materials={1: [ELASTIC]}, mech_types=mech,
        tolerances=[[1e-14, 0.0, 1e-11, 1.0]],
        time_cards=[[0.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0, 1, 1.0]]))


def patches():
    m2 = Mesh(2)
    for k, lt in enumerate((1, 2, 5, 12)):
        patch_2d_lattice(m2, 3.0 * k, lt)
    write_patch(f"{CASES}/patch_mech_2d", "pat", "Patch tests, plane strain, types 1 2 5 12",
                m2, lambda x: [sum(PATCH_G2[r][c] * x[c] for c in range(2)) for r in range(2)], 4)
    m3 = Mesh(3)
    for k, lt in enumerate((1, 3, 33)):
        patch_3d_lattice(m3, 3.0 * k, lt)
    write_patch(f"{CASES}/patch_mech_3d", "pat", "Patch tests, solids, types 1 3 33",
                m3, lambda x: [sum(PATCH_G3[r][c] * x[c] for c in range(3)) for r in range(3)], 8)
    ma = Mesh(2)
    for k, lt in enumerate((1, 2)):
        patch_2d_lattice(ma, 1.0 + 3.0 * k, lt)
    write_patch(f"{CASES}/patch_mech_axisym", "pat", "Axisymmetric patch, types 1 and 2",
                ma, lambda x: [AXI_A * x[0], AXI_B * x[1]], 4, iaxisym=1)


def strip_r(ncols, r0, r1, height):
    """A strip of quadrilaterals along x from r0 to r1, one element high, two nodes a column."""
    nodes, elements = [], []
    for i in range(ncols + 1):
        r = r0 + (r1 - r0) * i / ncols
        nodes += [(r, 0.0), (r, height)]
    for i in range(ncols):
        a = 2 * i + 1
        elements.append((2, [a, a + 2, a + 3, a + 1]))
    return nodes, elements


def lame():
    """Thick cylinder a = 1, b = 2 under an internal pressure of 1 MPa, axisymmetric, plane
    strain (the axial displacement held): 40 quadrilaterals across the wall."""
    nodes, elements = strip_r(40, 1.0, 2.0, 0.05)
    axial = penalty_type(2, [0, 0], [[0, 0], [0, 1]], gamma=1e12)
    pressure = penalty_type(2, [0, 0], [[0, 0], [0, 0]], gamma=0.0, force=[1.0, 0.0], kind=1)
    types = [[1, 2, 0] if k < 2 else [1, 0, 0] for k in range(len(nodes))]
    write_problem(f"{CASES}/lame_cylinder", dict(
        title="Lame thick cylinder, internal pressure", root="lame", ndim=2, iaxisym=1,
        nodes=nodes, node_types=types, elements=elements,
        materials={1: [ELASTIC]}, mech_types=[axial, pressure],
        tolerances=[[1e-14, 0.0, 1e-11, 1.0]],
        time_cards=[[0.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0, 1, 1.0]]))


def self_weight():
    """A column 10 m high under its own weight (ten quadrilaterals, lateral rollers, base held),
    solid density 2000 kg/m3, porosity 0, gravity applied in one step."""
    nodes, elements = column_2d(10, 10.0)
    x_roller = penalty_type(2, [0, 0], [[1, 0], [0, 0]], gamma=1e12)
    base = penalty_type(2, [0, 0], [[1, 0], [0, 1]], gamma=1e12)
    types = [[2, 0, 0] if k < 2 else [1, 0, 0] for k in range(len(nodes))]
    with_reactions(f"{CASES}/column_self_weight", dict(
        title="Column under its own weight", root="sw", ndim=2,
        nodes=nodes, node_types=types, elements=elements, porosity=0.0,
        materials={1: [ELASTIC, (10, 1, [1000.0, 2000.0, 1e-5, 20.0, 0.0, 0.0, 1e-20])]},
        mech_types=[x_roller, base],
        gravity=[0.0, -9.81], tolerances=[[1e-14, 0.0, 1e-11, 1.0]],
        time_cards=[[0.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0, 1, 1.0]]))


def consolidation_example():
    """examples/consolidation: a clay layer 5 m thick under a fill load of 0.1 MPa, drained at
    its top, for a year (results every 30 days)."""
    h, nel = 5.0, 20
    nodes, elements = column_2d(nel, h)
    x_roller = penalty_type(2, [0, 0], [[1, 0], [0, 0]])
    base = penalty_type(2, [0, 0], [[1, 0], [0, 1]])
    load = penalty_type(2, [0, 0], [[0, 0], [0, 0]], gamma=0.0, force=[0.0, -0.05])
    types = [[2, 0, 0] if k < 2 else [1, 3, 0] if k >= len(nodes) - 2 else [1, 0, 0]
             for k in range(len(nodes))]
    drained = [0.0] * 40
    drained[9], drained[10], drained[19] = 0.1, 1e3, 1
    flux = [[1, 0, 0] if k >= len(nodes) - 2 else [0, 0, 0] for k in range(len(nodes))]
    day = 86400.0
    write_problem("examples/consolidation", dict(
        title="Consolidation of a clay layer", root="clay", ndim=2, options=(1, 0, 0),
        nodes=nodes, node_types=types, node_flux=flux, elements=elements,
        materials={1: [(1, 1, [20.0, 0.0, 0.3]), (6, 1, [0.1, 0.072, 0.3, 0.0, 1.0]),
                       (7, 1, [1e-16, 1e-16, 1e-16, 0.0, 0.01])]},
        mech_types=[x_roller, base, load], flux_types=[drained],
        convergence=(1, -30, 20, 0, 100, 0),
        tolerances=[[1e-12, 0.0, 1e-9, 1.0], [1e-9, 0.0, 1e-13, 10.0]],
        initial=[[0.0, 0.0, 0.1]] * len(nodes), porosity=0.4,
        time_cards=[[0.0, 60.0, 0.0, 2 * day, 365 * day, 1.0, 0.0, -30, day]]))


# ---- advanced models: isotropic compression of one hexahedron --------------------------------
# A column of three unit cubes (type 3), whose nodes all follow u = -(eps_v/3) x t (penalty
# 1e10; three elements so that the band of the direct solver fits the unknowns), from an
# isotropic effective stress p_i at t = 0 to a volumetric strain eps_v at t = 1 in 40 steps;
# gas and liquid pressure at their constants 0.1 MPa, initial porosity 0.5 (e = 1; the run
# updates the porosity with the volumetric strain of every step).
ISO_EV, ISO_P = 0.05, 0.1


def isotropic_cube(folder, root, title, laws, nhv):
    nodes = [(float(i), float(j), float(k)) for k in range(4) for j in (0, 1) for i in (0, 1)]
    mech = []
    for x in nodes:
        rate = [-ISO_EV / 3.0 * c for c in x]
        mech.append(penalty_type(3, rate, [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]))
    s0 = -(ISO_P + 0.1)
    p = dict(
        title=title, root=root, ndim=3, nodes=nodes,
        node_types=[[k + 1, 0, 0] for k in range(len(nodes))],
        elements=[(3, [a + 1, a + 2, a + 4, a + 3, a + 5, a + 6, a + 8, a + 7]) for a in (0, 4, 8)],
        mnval=8, materials={1: laws}, mech_types=mech,
        tolerances=[[1e-12, 0.0, 1e-9, 1.0]], stresses=[[s0, s0, s0, 0.0, 0.0, 0.0]] * 3,
        porosity=0.5, time_cards=[[0.0, 0.025, 0.0, 0.025, 1.0, 1.0, 0.0, 1, 1.0]])
    write_problem(folder, p)
    # nhv history variables per point.
    path = f"{folder}/{root}_gen.dat"
    lines = open(path).read().split("\n")
    dims = lines[2].split()
    dims[5] = str(nhv)
    lines[2] = " ".join(dims)
    open(path, "w").write("\n".join(lines))


def advanced_isotropic():
    # BBM: kappa 0.02, Kmin 1e-6, nu 0.3; lambda0 0.2, r 0.75, beta 12.5; pc 0.1, M 1, associated,
    # circular section; tolerances 1e-10, 1e-6, 1e-6, xi 0.5, 20 tries.
    isotropic_cube(f"{CASES}/tp_bbm_isotropic", "tpi", "BBM: isotropic compression on the normal line",
                   [(21, 1, [0.02, 0.0, 1e-6, 0.0, 0.3]), (23, 1, [0.2, 0.75, 12.5]),
                    (24, 1, [0.1, 1.0, 1.0]), (25, 3, []), (26, 3, []),
                    (27, 1, [1e-10, 1e-6, 1e-6, 0.5, 0.0, 0.0, 20.0])], 18)
    # CASM, saturated: nu 0.3, kappa 0.02, lambda 0.2, r 2, n 2, M 1.2, phi 30, e0 1, p0 0.1.
    isotropic_cube(f"{CASES}/casm_isotropic", "csi", "CASM: isotropic compression on the normal line",
                   [(90, 1, [0.3, 0.02, 0.2, 2.0, 2.0, 1.2, 30.0, 1.0, 0.1])], 30)


def calcite_column():
    """A consolidating column with calcite in its water, run whole and in two pieces: four
    quadrilaterals of a saturated column 0.2 m high under a top load (0.2 MPa over the
    first interval, 0.5 MPa over the second), drained at the top, with calcite at equilibrium in
    its water (the chemistry of calcite_front); restart files at the interval ends.  The
    folder split/ holds the general data of the first interval alone."""
    folder = f"{CASES}/restart_mech_chemistry"
    nodes, elements = column_2d(4, 0.2, width=0.1)
    elements = [(5, n) for _, n in elements]  # the quadrilateral the component transport takes
    x_roller = penalty_type(2, [0, 0], [[1, 0], [0, 0]])
    base = penalty_type(2, [0, 0], [[1, 0], [0, 1]])

    def load(mpa):
        return penalty_type(2, [0, 0], [[0, 0], [0, 0]], gamma=0.0, force=[0.0, -mpa * 0.05])
    types = [[2, 0, 0] if k < 2 else [1, 3, 0] if k >= len(nodes) - 2 else [1, 0, 0]
             for k in range(len(nodes))]
    drained = [0.0] * 40
    # The water of the boundary: local chemistry 1 (P7), 1000 kg/m3 (P13).
    drained[6], drained[9], drained[10], drained[12], drained[19] = 1, 0.1, 1e6, 1000.0, 1
    flux = [[1, 0, 0] if k >= len(nodes) - 2 else [0, 0, 0] for k in range(len(nodes))]
    problem = dict(
        title="Consolidating column with calcite", root="cc", ndim=2, options=(1, 0, 0), chemistry=4,
        nodes=nodes, node_types=types, node_flux=flux, elements=elements,
        materials={1: [ELASTIC, (7, 1, [1e-14, 1e-14, 0.0, 0.0, 0.01]),
                       (12, 1, [1e-9, 1e-20, 1.0]), (15, 1, [1000.0, 4.5e-4, 1e-20]),
                       (16, 1, [1e-9])]},
        mech_types=[x_roller, base, load(0.2)], flux_types=[drained],
        later_bcs={1: ([x_roller, base, load(0.5)], [drained])},
        tolerances=[[1e-13, 0.0, 1e-10, 1.0], [1e-10, 0.0, 1e-12, 10.0], [1e-15, 1e-9, 1e-16, 1e6]],
        initial=[[0.0, 0.0, 0.1, 1, 1]] * len(nodes), porosity=0.3,
        convergence=(0, 1, 20, 3, 100, 0, 1),
        histories=([1], [3, 4]), element_histories=([1, 4], [1, 2, -2]),
        time_cards=[[0.0, 0.5, 0.0, 0.5, 5.0, 1.0, 0.0, 1, 1.0],
                    [5.0, 1.0, 5.0, 2.0, 20.0, 1.0, 0.0, 1, 1.0]])
    os.makedirs(f"{folder}/split", exist_ok=True)
    write_problem(folder, problem)
    write_problem(f"{folder}/split", dict(problem, time_cards=problem["time_cards"][:1]))
    os.replace(f"{folder}/split/cc_gen.dat", f"{folder}/split/cc_gen_1.dat")
    for f in ("cc_gri.dat", "root.dat"):
        os.remove(f"{folder}/split/{f}")
    # The chemistry of the calcite cases of make_transport_cases.py, local chemistry 1 the pore
    # water with calcite.
    from make_transport_cases import CALCITE_CHEMSYS, CALCITE_LOCALCHEM, CF_CI, CF_LOGK, CF_MOLVOL
    chemistry = {"cc_ChemSys.xml": CALCITE_CHEMSYS.format(logk=CF_LOGK, molvol=CF_MOLVOL),
                 "cc_LocalChem.xml": CALCITE_LOCALCHEM.format(phi=0.3, volf=0.01, ci=CF_CI)}
    for name, text in chemistry.items():
        with open(f"{folder}/{name}", "w") as f:
            f.write(text)


if __name__ == "__main__":
    consolidation_example()
    patches()
    lame()
    self_weight()
    oedometer()
    terzaghi(f"{CASES}/terzaghi_consolidation", "tzg", "Terzaghi consolidation of a column")
    advanced_isotropic()
    print("terzaghi: cv = %.6e m2/s, tc = H^2/cv = %.6f s" % terzaghi_constants())
    calcite_column()
