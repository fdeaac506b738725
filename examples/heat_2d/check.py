#!/usr/bin/env python3
"""Compares the last block of plate_out.out with the steady temperature of the plate.

The unit square 0 <= x, y <= 1 has its bottom edge y = 0 at T1 = 100 C and the three other
edges at T0 = 20 C. With constant conductivity the steady temperature is the Fourier series
    T(x, y) = T0 + (T1 - T0) sum_{n odd} 4/(n pi) sin(n pi x) sinh(n pi (1 - y))/sinh(n pi),
and at the centre exactly T0 + (T1 - T0)/4 = 40 C (the mean of the four edge temperatures).
"""
import math

T0, T1 = 20.0, 100.0
H = 0.05                 # node spacing (m): node 21 j + i + 1 is at x = i H, y = j H


def series(x, y, terms=2001):
    total = 0.0
    for n in range(1, terms + 1, 2):
        a = n * math.pi
        # sinh(a (1 - y)) / sinh(a), written without overflow
        ratio = (math.exp(-a * y) - math.exp(-a * (2.0 - y))) / (1.0 - math.exp(-2.0 * a))
        total += 4.0 / a * math.sin(a * x) * ratio
    return T0 + (T1 - T0) * total


def last_block(path):
    nodes, reading, time = {}, False, None
    for line in open(path):
        w = line.split()
        if line.startswith(" RESULTS AT TIME"):
            nodes, reading, time = {}, True, float(w[3])
        elif line.startswith((" Phase flux", " Other elementwise")):
            reading = False
        elif reading and w and w[0].isdigit():
            nodes[int(w[0])] = float(w[1])
    return time, nodes


time, temp = last_block("plate_out.out")
print(f"time {time:g} days")
print(" node     x     y   T computed   T analytic   difference (C)")
for n in (116, 221, 326, 216):
    i, j = (n - 1) % 21, (n - 1) // 21
    exact = series(i * H, j * H)
    print(f"{n:5d} {i * H:5.2f} {j * H:5.2f} {temp[n]:12.6f} {exact:12.6f} {temp[n] - exact:12.2e}")
worst, where = 0.0, None
for n, t in temp.items():
    i, j = (n - 1) % 21, (n - 1) // 21
    if 0 < i < 20 and 0 < j < 20 and j * H >= 0.25:     # away from the hot corners
        d = abs(t - series(i * H, j * H))
        if d > worst:
            worst, where = d, n
print(f"largest difference at the inner nodes with y >= 0.25: {worst:.2e} C (node {where})")
