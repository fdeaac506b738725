#!/usr/bin/env python3
"""Writes the inputs of the whole-program cases of the double-structure model for expansive
clays BExM (tests/cases/porvane/bexm_*).  Run from the repository root:
python3 tools/make_bexm_cases.py"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mech_case import penalty_type, write_problem  # noqa: E402

CASES = "tests/cases/porvane"

# ---- bexm_swelling --------------------------------------------------------------------------
SW_PG = 0.1                 # gas pressure, constant (MPa)
SW_S0 = 100.0               # initial suction (MPa)
SW_SIDE = 0.01              # edge of the cube (m)
SW_DAY = 86400.0
SW_STEPS = 100              # steps of one day
SW_EVERY = 10               # results written every SW_EVERY steps
SW_STRESS = -0.5            # initial total stress, isotropic (MPa, tension positive)
SW_POROSITY = 0.4
SW_P0STAR, SW_NMICRO = 12.0, 0.3   # initial history values 2 (p0*) and 8 (micro porosity)

# ICL 81: kappa, kappa_m, -, -, kappa_s, nu, K_M,min, K_m,min; ICL 82: -, chi_w, f_SD0, f_SD1,
# n_SD, f_SI0, f_SI1, n_SI; ICL 83: M, -, r, beta, pc, k, ps0; ICL 85: alpha; ICL 86 variant
# 0 (the suction of the element); ICL 87: lambda(0), eta; ICL 88: tolerances, -, P4.
SW_LAWS = [(81, 1, [0.005, 0.04, 0.0, 0.0, 0.001, 0.35, 10.0, 10.0]),
           (82, 1, [0.0, 0.0, 0.8, 1.1, 2.0, 0.9, 1.1, 2.0]),
           (83, 1, [1.5, 0.0, 0.9, 0.03, 0.1, 0.1, 0.1]),
           (85, 1, [0.53]),
           (87, 1, [0.08, 0.0]),
           (88, 1, [1e-8, 1e-2, 0.0, 1e-4])]
# Retention and permeability of the liquid: immaterial, every node's liquid pressure is held.
SW_FLOW = [(6, 1, [10.0, 0.0, 0.3, 0.0, 1.0]), (7, 1, [1e-20, 1e-20, 1e-20, 0.0, 0.01]),
           (10, 1, [0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1e-20])]


def confined_wetting(folder, root, title, steps, history):
    """A column of three cubes of 1 cm (hexahedra; the fewest that the band solver takes) whose
    nodes are all held: zero strain.  The liquid pressure of every node follows Pg - s with the
    suction s lowered linearly from 100 MPa to 0 over 100 days (steps of steps days); gas
    pressure constant.  history: the history variables 2, 4, ... of every element (the initial
    history card of nhv = 80)."""
    h = SW_SIDE
    nodes = [(i * h, j * h, k * h) for k in range(4) for j in (0, 1) for i in (0, 1)]
    held = penalty_type(3, [0.0, 0.0, 0.0], [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]],
                        gamma=-1e12)
    pl0 = SW_PG - SW_S0
    liquid = [0.0] * 40
    liquid[9], liquid[10], liquid[19], liquid[29] = pl0, 1e6, 1, SW_S0
    s0 = SW_STRESS
    dt = steps * SW_DAY
    write_problem(f"{CASES}/{folder}", dict(
        title=title, root=root, ndim=3, nhv=80,
        options=(1, 0, 0), constants=(1.0, 1.0, SW_PG, 20.0, SW_PG),
        nodes=nodes, node_types=[[1, 0, 0]] * len(nodes), node_flux=[[1, 0, 0]] * len(nodes),
        elements=[(3, [a + 1, a + 2, a + 4, a + 3, a + 5, a + 6, a + 8, a + 7]) for a in (0, 4, 8)],
        mnval=8, materials={1: SW_LAWS + SW_FLOW}, mech_types=[held], flux_types=[liquid],
        # The step's cap of the liquid pressure correction, 2 MPa, stays clear of the 1 MPa that
        # a day moves the held pressures: at 1 MPa the cut would hang on the last bit of the solve.
        tolerances=[[1e-14, 0.0, 1e-11, 1.0], [1e-12, 0.0, 1e-10, 2.0]],
        initial=[[0.0, 0.0, 0.0, pl0]] * len(nodes),
        stresses=[[s0, s0, s0, 0.0, 0.0, 0.0] + history] * 3,
        porosity=SW_POROSITY,
        time_cards=[[0.0, dt, 0.0, dt, SW_STEPS * SW_DAY, 1.0, 0.0, SW_EVERY, 1.0]]))


def bexm_cases():
    confined_wetting("bexm_swelling", "bxs", "BExM: swelling pressure of a confined bentonite", 1.0,
                     [SW_P0STAR, 0.0, 0.0, SW_NMICRO])
    # The same sample whose initial history says that SD and SI both acted in the last
    # sub-increment (multipliers 1e-3, variables 16 and 18): the tangent of such a state is
    # singular and the run stops at the first assembly of the element terms.
    confined_wetting("bexm_singular_tangent", "bxt", "BExM: a state with a singular tangent",
                     100.0, [SW_P0STAR, 0.0, 0.0, SW_NMICRO, 0.0, 0.0, 0.0, 1e-3, 1e-3])


if __name__ == "__main__":
    bexm_cases()
