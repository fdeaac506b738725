# Reads the last block of the boundary-force table <root>_cont_react.dat (given first) and of
# the nodal reaction table fort.76 (given second), -v NDIM=ndim:
#   BF[n, k]  force component k (1 .. 3) at node n, summed over the node's rows (one row per
#             mechanical boundary-condition type of the node)
#   RN[n, k]  nodal reaction k (1 .. ndf) of node n from the mechanical element terms
#   NROWS     the number of reaction rows (active nodes) of the last block, TR its time
# A block begins with " BOUNDARY FORCES AT TIME:".
/BOUNDARY FORCES AT TIME:/ {
  if (FILENAME == ARGV[1]) { delete BF } else { delete RN; NROWS = 0; TR = $5 + 0 }
  next
}
FILENAME == ARGV[1] && $1 ~ /^[0-9]+$/ && NF == NDIM + 5 {
  for (k = 1; k <= 3; k++) BF[$1 + 0, k] += $(NDIM + 1 + k)
  next
}
FILENAME != ARGV[1] && $1 ~ /^[0-9]+$/ {
  for (k = 2; k <= NF; k++) RN[$1 + 0, k - 1] = $k + 0
  NROWS++
  next
}
function abs(x) { return x < 0 ? -x : x }
