# The exchange is on (iflag2 = -999); the column must reach the same equilibrium, against the
# same reference and tolerances, as column_unsaturated.
bash "$1/../column_unsaturated/expected/check.sh" "$1"
