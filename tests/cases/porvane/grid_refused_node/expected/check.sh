# The message also ends the listing.
tail -1 refused_gen.out | cmp -s - <(echo "  Node card 9: node number higher than numnp=8, stop") ||
  { echo "listing does not end with the message:"; tail -3 refused_gen.out; exit 1; }
