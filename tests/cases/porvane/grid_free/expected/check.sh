# The grid reader's part of the listing (between the gravity echo and the first time card)
# and the history tables, whose headers carry the date of the run: compared with the date
# masked.
case_dir=$1
status=0
# (runs of empty lines squeezed to one, empty lines at the end dropped)
awk '/ GRAVITY/{on=1; next} / TIME INTERVAL FOR B.C./{on=0} on' *_gen.out |
  awk 'NF==0{blank++; next} {if (blank && printed) print ""; blank=0; printed=1; print}' >grid_echo.txt
for f in "$case_dir"/golden/*; do
  name=$(basename "$f")
  if [ ! -f "$name" ]; then echo "missing output file: $name"; status=1; continue; fi
  if ! sed -E 's/[0-9]{8}  $/@DATE@/' "$name" | cmp -s "$f" -; then
    echo "differs: $name"
    sed -E 's/[0-9]{8}  $/@DATE@/' "$name" | diff "$f" - | head -40
    status=1
  fi
done
exit $status
