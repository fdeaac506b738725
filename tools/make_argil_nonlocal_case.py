#!/usr/bin/env python3
"""Writes the inputs of the softening compression case of the rock model with and without its
non-local averaging (tests/cases/porvane/argil_nonlocal_band/).  Run from the repository root:
python3 tools/make_argil_nonlocal_case.py

A plane-strain column B wide and H high, one element wide (four-point quadrilaterals, type 5),
is shortened at its top (prescribed vertical displacement rate, penalty 1e10) from zero stress;
its base and its top follow the vertical displacements alone, its left side rests on rollers
(a plane of symmetry) and its right side is free.  The rock model uses the bedding shear
criterion with the plastic strain as its unknowns (criterion code 6): friction 30 degrees
throughout, no dilatancy, the cohesion c0 and the tensile value falling together as
exp(-R1 (xi - xi_p)) past the peak, so that the strength falls with the plastic strain.  A
nearly incompressible elasticity keeps the out-of-plane stress near the mean of the in-plane
ones, so that the plastic flow leaves it alone.  The element just above mid-height is weaker
(cohesion times WEAK): the softening starts there.  Two meshes (ROWS rows), each with the
internal length L of the averaging and without it (L = 0).

Layout of the case: the coarse mesh with the averaging in the case folder, the fine one in
fine/, both without it in local/coarse and local/fine."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mech_case import penalty_type, write_problem  # noqa: E402

CASE = "tests/cases/porvane/argil_nonlocal_band"
B, H = 0.05, 1.0           # width and height of the column (m)
ROWS = (10, 20)            # the coarse and the fine mesh
L = 0.15                   # internal length of the averaging (m)
E, NU = 2000.0, 0.45       # elastic law (MPa)
C0, TENSILE = 1.0, 0.5     # cohesion and tensile value (MPa)
PHI = 30.0                 # friction angle (degrees)
R1 = 20.0                  # softening rate of the cohesion and of the tensile value
XI_P = 1e-4                # plastic strain norm at the peak
WEAK = 0.9                 # cohesion factor of the weak element
SHORTENING = 0.008         # top displacement at the end (m), over NSTEPS equal steps
NSTEPS = 40


def rock(cohesion, length):
    return [(71, 1, [E, NU]),
            (73, 6, [PHI, PHI, PHI, cohesion, TENSILE * cohesion]),
            (75, 1, [0.0]),
            (77, 1, [XI_P, 0.0, 0.0, R1, R1, 0.0, 0.0, 0.0, 0.0, length]),
            (79, 1, [1e-10, 50.0, 0.0, -1.0])]


def column(nrows, length):
    nodes = [(i * B, H * j / nrows) for j in range(nrows + 1) for i in range(2)]
    elements = [(5, [2 * j + 1, 2 * j + 2, 2 * j + 4, 2 * j + 3]) for j in range(nrows)]
    side = penalty_type(2, [0, 0], [[1, 0], [0, 0]])
    base = penalty_type(2, [0, 0], [[0, 0], [0, 1]])
    top = penalty_type(2, [0, -SHORTENING], [[0, 0], [0, 1]])
    # The left side on rollers (a plane of symmetry), the right side free.
    types = [[1, 0, 0] if k % 2 == 0 else [0, 0, 0] for k in range(len(nodes))]
    types[0], types[1] = [1, 2, 0], [2, 0, 0]
    types[-2], types[-1] = [1, 3, 0], [3, 0, 0]
    weak = nrows // 2 + 1
    return dict(
        title="Rock model: softening band", root="anl", ndim=2, nodes=nodes,
        node_types=types, elements=elements, mnval=4, nhv=82,
        element_material=[2 if e == weak else 1 for e in range(1, nrows + 1)],
        materials={1: rock(C0, length), 2: rock(WEAK * C0, length)},
        mech_types=[side, base, top], constants=(1.0, 1.0, 0.0, 20.0, 0.0),
        convergence=(0, 2, 60, 0, 100, 0),
        tolerances=[[1e-9, 0.0, 1e-9, 1.0]], porosity=0.1,
        time_cards=[[0.0, 1.0 / NSTEPS, 0.0, 1.0 / NSTEPS, 1.0, 1.0, 0.0, 2, 1.0]])


def main():
    for name, length in (("", L), ("local", 0.0)):
        for nrows, sub in zip(ROWS, ("coarse", "fine")):
            folder = os.path.join(CASE, name, sub) if name else (
                CASE if sub == "coarse" else os.path.join(CASE, sub))
            os.makedirs(folder, exist_ok=True)
            write_problem(folder, column(nrows, length))


if __name__ == "__main__":
    main()
