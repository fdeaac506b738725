# The message of the element terms ends the listing; no results after the initial ones.
tail -1 bxt_gen.out | cmp -s - <(echo " Element 1, material 1: the BExM tangent is singular") ||
  { echo "listing does not end with the message:"; tail -3 bxt_gen.out; exit 1; }
if grep -q "RESULTS AT TIME: 0.864" bxt_out.out; then echo "a step was completed"; exit 1; fi
