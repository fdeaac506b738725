# The grid reader's part of the listing, between the gravity echo and the first time card
# (runs of empty lines squeezed to one, empty lines at the end dropped).
awk '/ GRAVITY/{on=1; next} / TIME INTERVAL FOR B.C./{on=0} on' *_gen.out |
  awk 'NF==0{blank++; next} {if (blank && printed) print ""; blank=0; printed=1; print}' >grid_echo.txt
