#!/usr/bin/env bash
# Checks that the sources of each subsystem include headers only of itself and of the
# subsystems it links (as declared with porvane_library).
#   check_layering.sh <src-dir> "<name>:<dep>;<dep>;<name>:..."
set -u
src=$1 layers=$2
declare -A allowed
name=""
IFS=';' read -ra items <<<"$layers"
for item in "${items[@]}"; do
  if [[ $item == *:* ]]; then name=${item%%:*}; allowed[$name]="$name ${item#*:}"
  else allowed[$name]+=" $item"; fi
done
# Dependencies are transitive: a library may use what its dependencies link publicly.
changed=1
while [ $changed = 1 ]; do
  changed=0
  for n in "${!allowed[@]}"; do
    for d in ${allowed[$n]}; do
      for dd in ${allowed[$d]:-}; do
        [[ " ${allowed[$n]} " == *" $dd "* ]] || { allowed[$n]+=" $dd"; changed=1; }
      done
    done
  done
done
fail=0
for n in "${!allowed[@]}"; do
  dir=$src/${n}
  [ -d "$dir" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    inc=$(sed -E 's/.*#include *"([^/"]+)\/.*/\1/' <<<"$line")
    [[ " ${allowed[$n]} " == *" $inc "* ]] && continue
    # A library <dir>_<part> holds part of the headers of directory <dir>.
    [[ " ${allowed[$n]} " == *" ${inc}_"* ]] && continue
    [ -d "$src/$inc" ] || continue
    echo "$file includes $inc, which $n does not link"; fail=1
  done < <(grep -rn '#include *"[^/"]*/' "$dir" --include='*.hpp' --include='*.cpp' | sed -E 's/^([^:]*):[0-9]+:/\1:/')
done
[ $fail = 0 ] && echo "layering ok"
exit $fail
