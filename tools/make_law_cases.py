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
BG_T0, BG_DT, BG_STEPS, BG_INTER = 1e-3, 200.0, 500, 50


def burgers_creep():
    """A cube of 1 m (three hexahedra stacked along z, the fewest that the band solver takes) on
    rollers on x = 0, y = 0, z = 0, a pressure of 2 MPa on z = 1 (0.5 MN on each of its nodes),
    the faces x = 1 and y = 1 free: a uniaxial stress."""
    nlay = 3
    nodes = [(float(x), float(y), k / nlay) for k in range(nlay + 1) for y in (0, 1) for x in (0, 1)]
    elements = [(3, [4 * k + 1, 4 * k + 2, 4 * k + 4, 4 * k + 3, 4 * k + 5, 4 * k + 6, 4 * k + 8, 4 * k + 7])
                for k in range(nlay)]
    mech = []
    for axis in range(3):
        d = [[0.0] * 3 for _ in range(3)]
        d[axis][axis] = 1.0
        mech.append(penalty_type(3, [0, 0, 0], d, gamma=1e12))
    mech.append(penalty_type(3, [0, 0, 0], [[0] * 3] * 3, gamma=0.0, force=[0.0, 0.0, -BG_LOAD / 4]))
    types = []
    for x in nodes:
        t = [axis + 1 for axis in range(3) if x[axis] == 0.0]
        if x[2] == 1.0:
            t.append(4)
        types.append(t + [0] * (3 - len(t)))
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


if __name__ == "__main__":
    burgers_creep()
