# The refusal of the material ends the listing: the parameter, its value, the material and the
# law, then the stop of the materials check.
tail -2 ars_gen.out | cmp -s - <(printf '%s\n' \
  " Material 1, law ICL 79: the number of sub-steps of the error estimate P5 = 1e+08 must lie in -100 to 100" \
  " The mechanical laws of the materials above cannot be used, stop") ||
  { echo "listing does not end with the refusal:"; tail -3 ars_gen.out; exit 1; }
