# Reads, from the grid file given first (free format, -v NNODE=numnp -v NDIM=ndim), the node
# coordinates X[n, k]; and from the results listing given second, the last results block:
# U[n, k] the k-th value of node n's row (its unknowns in storage order: ux, uy (, uz), then
# Pl ...), S[e, p, k] stress component k (xx, yy, zz, xy, yz, zx) of point p of element e,
# NPT[e] the points of element e, HV[e, p, k] its k-th history variable as listed after the
# stresses, TIME the time of the block, LAST the last node, NEL the last element.  Every block
# of the listing is also kept by its index B (1, 2, ...): UB[B, n, k], SB[B, e, p, k],
# HVB[B, e, p, k], TB[B], NB the number of blocks.
FNR == NR { if (FNR >= 2 && FNR <= NNODE + 1) for (k = 1; k <= NDIM; k++) X[$1, k] = $(k + 1) + 0; next }
/RESULTS AT TIME:/ { sec = "node"; LAST = 0; NEL = 0; TIME = $4 + 0; NB++; TB[NB] = TIME; delete NPT; next }
sec == "node" && $1 == "node" { next }
sec == "node" && $1 ~ /^[0-9]+$/ { for (k = 2; k <= NF; k++) { U[$1, k - 1] = $k + 0; UB[NB, $1, k - 1] = $k + 0 } LAST = $1; next }
/ Stress state/ { sec = "stress"; next }
sec == "stress" && $1 == "element" { next }
sec == "stress" && $1 ~ /^[0-9]+$/ { e = $1 + 0; NPT[e]++; for (k = 1; k <= 6; k++) S[e, NPT[e], k] = SB[NB, e, NPT[e], k] = $(k + 1) + 0; for (k = 8; k <= NF; k++) HV[e, NPT[e], k - 7] = HVB[NB, e, NPT[e], k - 7] = $k + 0; NEL = e; next }
sec == "stress" { sec = "" }
function abs(x) { return x < 0 ? -x : x }
