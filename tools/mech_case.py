#!/usr/bin/env python3
"""Writes the input files of a small problem with displacements (free format), for the
mechanical validation cases under tests/cases/porvane/ and the consolidation example.

A problem is described by a dict (see the cases' make.py scripts):
  title, root, ndim, iaxisym, nodes [(x, y[, z])], node_types [[t1, t2, t3]],
  elements [(ltype, [nodes])], mnval, materials {imat: [(icl, variant, [P1..P10])]},
  mech_types [Q(1..npfd)], flux_types [P(1..40)], options (ioptpl, ioptpg, iopttemp),
  chemistry (ioptxws: 4 the chemical-system file, whose nc components take the place of the
  one solute unknown that ndf counts; the initial values then hold the nc chemical unknowns),
  initial [[ndf values] per node], stresses [6 values per element], porosity, orientation
  [[ndim angles (radians)] per element] (the direction angles of the element data),
  retention_factors [[3 values] per element] (the element data's multipliers of P1, P3 and P4
  of the retention curve),
  tolerances [[4 values] per solved field], time cards [[9 values]], gravity [ndim],
  convergence (iowit, inter, itermax, iwrres, itersol, itime), constants (5 values),
  iflags (5 values), nhv (history variables per point), later_bcs {card index: (mech_types
  or None, flux_types or None)} (the boundary conditions a later time card gives anew),
  later_materials {card index: materials} (the materials a later time card reads anew),
  histories ([nodes], [variables]),
  element_histories ([elements], [selectors]).
"""


def num(v):
    if isinstance(v, int):
        return str(v)
    return repr(float(v))


def write_problem(folder, p):
    ndim = p["ndim"]
    nodes = p["nodes"]
    elements = p["elements"]
    opts = p.get("options", (0, 0, 0))
    chemistry = p.get("chemistry", 0)
    ndf = ndim + sum(1 for o in opts if o) + (1 if chemistry else 0)
    npfd = (2 * ndim + 4) * ndim + 2
    mech_types = p.get("mech_types", [])
    flux_types = p.get("flux_types", [])
    maxdiff = max(max(n) - min(n) for _, n in elements)
    mnval = p.get("mnval", 4)
    lines = [p["title"], "-999",
             f"{len(nodes)} {len(elements)} {ndim} {p.get('iaxisym', 0)} {len(p['materials'])} {p.get('nhv', 0)}",
             f"{maxdiff} {2 * maxdiff + 1} 0 {ndf} {mnval} 3",
             f"{len(mech_types)} {len(flux_types)}",
             "1 " + " ".join(str(o) for o in opts) + f" {chemistry}",
             "0 0 1 1 0 0 0 0",
             " ".join(str(v) for v in p.get("iflags", (0, 0, 0, 0, 0))),
             " ".join(num(v) for v in p.get("constants", (1.0, 1.0, 0.1, 20.0, 0.1))),
             "CONVERGENCE: iowit inter itermax iwrres itersol itime",
             " ".join(str(v) for v in p.get("convergence", (0, 1, 20, 0, 100, 0))) + " 0 0 0"]
    for tol in p["tolerances"]:
        lines.append(" ".join(num(v) for v in tol))
    lines += ["-1", " ".join(num(v) for v in p.get("gravity", [0.0] * ndim))]

    def material_blocks(materials):
        for imat, laws in sorted(materials.items()):
            lines.append(str(imat))
            for icl, variant, par in laws:
                par = list(par) + [0.0] * (10 - len(par))
                lines.append(f"{icl} law{icl} {variant}")
                for k in range(5):
                    lines.append(f"P{k + 1} {num(par[k])} P{k + 6} {num(par[k + 5])}")
            lines.append("-1 /")
        lines.append("-1")

    for it, card in enumerate(p["time_cards"]):
        lines.append(" ".join(num(v) for v in card))
        if it == 0:
            material_blocks(p["materials"])
            for t, q in enumerate(mech_types, start=1):
                q = list(q) + [0.0] * (npfd - len(q))
                lines.append(str(t))
                h = npfd // 2
                for k in range(h):
                    lines.append(f"Q{k + 1} {num(q[k])} Q{k + 1 + h} {num(q[k + h])}")
            lines.append("-1")
            if any(opts):
                for t, f in enumerate(flux_types, start=1):
                    f = list(f) + [0.0] * (40 - len(f))
                    lines.append(str(t))
                    for k in range(20):
                        lines.append(f"P{k + 1} {num(f[k])} I{k + 1} {num(f[k + 20])}")
                lines.append("-1")
        else:
            material_blocks(p.get("later_materials", {}).get(it, {}))
            later_mech, later_flux = p.get("later_bcs", {}).get(it, (None, None))
            for t, q in enumerate(later_mech or [], start=1):
                q = list(q) + [0.0] * (npfd - len(q))
                lines.append(str(t))
                h = npfd // 2
                for k in range(h):
                    lines.append(f"Q{k + 1} {num(q[k])} Q{k + 1 + h} {num(q[k + h])}")
            lines.append("-1")
            if any(opts):
                for t, f in enumerate(later_flux or [], start=1):
                    f = list(f) + [0.0] * (40 - len(f))
                    lines.append(str(t))
                    for k in range(20):
                        lines.append(f"P{k + 1} {num(f[k])} I{k + 1} {num(f[k + 20])}")
                lines.append("-1")
    lines.append("-1 /")
    with open(f"{folder}/{p['root']}_gen.dat", "w") as f:
        f.write("\n".join(lines) + "\n")

    g = ["0 0"]
    types = p.get("node_types", [[0, 0, 0]] * len(nodes))
    flux = p.get("node_flux", [[0, 0, 0]] * len(nodes))
    for i, x in enumerate(nodes, start=1):
        g.append(f"{i} " + " ".join(repr(float(c)) for c in x) + " " +
                 " ".join(str(t) for t in types[i - 1]) + " " + " ".join(str(t) for t in flux[i - 1]))
    width = max(len(n) for _, n in elements)
    for e, (lt, n) in enumerate(elements, start=1):
        g.append(f"{e} {p.get('element_material', [1] * len(elements))[e - 1]} {lt} " +
                 " ".join(str(k) for k in list(n) + [0] * (width - len(n))))
    init = p.get("initial", [[0.0] * ndf] * len(nodes))
    for i, v in enumerate(init, start=1):
        g.append(f"{i} " + " ".join(num(x) for x in v))
    stresses = p.get("stresses", [[0.0] * 6] * len(elements))
    for e, s in enumerate(stresses, start=1):
        g.append(f"{e} " + " ".join(num(x) for x in s) + " 0 /")
    por = p.get("porosity", 0.3)
    angles = p.get("orientation")
    factors = p.get("retention_factors")
    for e in range(1, len(elements) + 1):
        turn = "" if angles is None else " " + " ".join(num(a) for a in angles[e - 1])
        if factors is not None:
            # The direction angles and VOLELM before the three retention factors.
            turn = (turn or " " + " ".join(["0"] * ndim)) + " 0 " + " ".join(num(f) for f in factors[e - 1])
        g.append(f"{e} {num(por)} " + " ".join(["1"] * ndim) + turn + " /")
    hist_nodes, hist_vars = p.get("histories", ([], []))
    card1 = [len(hist_nodes)] + list(hist_vars) + [0] * (10 - len(hist_vars)) + [1]
    hist_elements, elem_vars = p.get("element_histories", ([], []))
    card5 = [len(hist_elements)] + list(elem_vars) + [0] * (10 - len(elem_vars)) + [1]
    g += [" ".join(str(v) for v in card1), " ".join(str(n) for n in hist_nodes), "0 0", p.get("boundary_tables", "0 0"),
          " ".join(str(v) for v in card5) if hist_elements else " ".join(["0"] * 12),
          " ".join(str(n) for n in hist_elements),
          "0 0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0", "36*0", "12*0"]
    with open(f"{folder}/{p['root']}_gri.dat", "w") as f:
        f.write("\n".join(g) + "\n")
    with open(f"{folder}/root.dat", "w") as f:
        f.write(p["root"] + "\n")


def penalty_type(ndim, rates, dirs, gamma=1e10, force=None, kind=0):
    """A mechanical type: prescribed displacement rates along the directions dirs (a list of
    ndim vectors; a zero vector prescribes nothing), penalty gamma, nodal force."""
    npfd = (2 * ndim + 4) * ndim + 2
    q = [0.0] * npfd
    force = force or [0.0] * ndim
    for c in range(ndim):
        q[c] = force[c]
        q[ndim + c] = rates[c]
    for k in range(ndim):
        for c in range(ndim):
            q[2 * ndim + k * ndim + c] = dirs[k][c]
    q[ndim * ndim + 2 * ndim] = gamma
    q[npfd - 1] = kind
    return q
