#!/usr/bin/env python3
"""Compares the last block of drain_out.out with the hydrostatic state of the column.

At rest the liquid pressure satisfies dPl/dx = -rho(Pl) g 1e-6 (MPa, x up), with the
liquid density of the default law rho = 1002.6 exp(4.5e-4 (Pl - 0.1) - 3.4e-4 T).
With Pl = 0.1 MPa at x = 0 this integrates to
    Pl(x) = 0.1 - ln(1 + beta rho(0.1) g 1e-6 x) / beta.
The degree of saturation follows from the van Genuchten curve of the column,
    Sl = [1 + (s/P0)^(1/(1-lambda))]^(-lambda),  s = 0.1 - Pl,
and the listing's element saturation is the mean of the saturations of its two nodes.
"""
import math

P0, LAM = 0.005, 0.5                     # retention curve: air-entry pressure (MPa), shape
BETA, G = 4.5e-4, 9.81                   # liquid compressibility (1/MPa), gravity (m/s2)
RHO_REF = 1002.6 * math.exp(-3.4e-4 * 20.0)   # liquid density at 0.1 MPa and 20 C (kg/m3)
DX = 0.05                                # node spacing (m); node n is at x = (n - 1) DX


def last_block(path):
    nodes, sat, section, time = {}, {}, None, None
    for line in open(path):
        w = line.split()
        if line.startswith(" RESULTS AT TIME"):
            nodes, sat, section, time = {}, {}, "nodes", float(w[3])
        elif line.startswith(" Phase flux"):
            section = "flux"
        elif line.startswith(" Other elementwise"):
            section = "sat"
        elif w and w[0].isdigit():
            if section == "nodes":
                nodes[int(w[0])] = float(w[1])
            elif section == "sat":
                sat[int(w[0])] = float(w[1])
    return time, nodes, sat


def hydrostatic(x):
    return 0.1 - math.log(1.0 + BETA * RHO_REF * G * 1e-6 * x) / BETA


def van_genuchten(s):
    if s <= 0.0:
        return 1.0
    return (1.0 + (s / P0) ** (1.0 / (1.0 - LAM))) ** (-LAM)


time, pl, sl = last_block("drain_out.out")
print(f"time {time:g} days")
print(" node   x (m)   Pl computed    Pl hydrostatic  difference (MPa)")
worst = 0.0
for n in sorted(pl):
    exact = hydrostatic((n - 1) * DX)
    worst = max(worst, abs(pl[n] - exact))
    print(f"{n:5d} {(n - 1) * DX:7.2f} {pl[n]:14.8f} {exact:14.8f} {pl[n] - exact:12.2e}")
print(f"largest pressure difference: {worst:.2e} MPa")
worst_s = 0.0
for e in sorted(sl):
    exact = 0.5 * (van_genuchten(0.1 - pl[e]) + van_genuchten(0.1 - pl[e + 1]))
    worst_s = max(worst_s, abs(sl[e] - exact))
print(f"largest saturation difference from the retention curve: {worst_s:.2e}")
