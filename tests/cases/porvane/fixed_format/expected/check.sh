# The listings carry the date of the run in their banner: compare them with the date masked.
# The echo listing is compared over the golden's length: the input echo and the preparation.
# The records of the time loop that follow are the subject of the run-control cases.
case_dir=$1
status=0
for f in "$case_dir"/golden/*; do
  name=$(basename "$f")
  if [ ! -f "$name" ]; then echo "missing output file: $name"; status=1; continue; fi
  case $name in
    *_gen.out) lines=$(wc -l <"$f"); produced() { head -n "$lines" "$name"; } ;;
    *) produced() { cat "$name"; } ;;
  esac
  if ! produced | sed -E 's/( DATE:)[0-9]{8}  $/\1@DATE@/' | cmp -s "$f" -; then
    echo "differs: $name"
    produced | sed -E 's/( DATE:)[0-9]{8}  $/\1@DATE@/' | diff "$f" - | head -40
    status=1
  fi
done
exit $status
