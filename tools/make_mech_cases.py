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
    write_problem(f"{CASES}/oedometer_elastic", dict(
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


if __name__ == "__main__":
    oedometer()
    terzaghi(f"{CASES}/terzaghi_consolidation", "tzg", "Terzaghi consolidation of a column")
    print("terzaghi: cv = %.6e m2/s, tc = H^2/cv = %.6f s" % terzaghi_constants())
