# The listings carry the date of the run in their banner: compare them with the date masked.
case_dir=$1
status=0
for f in "$case_dir"/golden/*; do
  name=$(basename "$f")
  if [ ! -f "$name" ]; then echo "missing output file: $name"; status=1; continue; fi
  if ! sed -E 's/( DATE:)[0-9]{8}  $/\1@DATE@/' "$name" | cmp -s "$f" -; then
    echo "differs: $name"
    sed -E 's/( DATE:)[0-9]{8}  $/\1@DATE@/' "$name" | diff "$f" - | head -40
    status=1
  fi
done
exit $status
