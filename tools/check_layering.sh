#!/usr/bin/env bash
# Checks that the sources of each library include headers only of itself and of the
# libraries it links (as declared with porvane_library), directly or through them.
#   check_layering.sh <src-dir> "<name>=<dir>:<dep>;<dep>;<name>=<dir>:..."
# A file belongs to the library whose folder is the longest prefix of its path; an included
# "a/b/c.hpp" belongs to the library whose folder is the longest prefix of "a/b".
set -u
src=$1 layers=$2
declare -A deps dir_of
name=""
IFS=';' read -ra items <<<"$layers"
for item in "${items[@]}"; do
  if [[ $item == *=*:* ]]; then
    name=${item%%=*}
    rest=${item#*=}
    dir_of[$name]=${rest%%:*}
    deps[$name]="$name ${rest#*:}"
  else
    deps[$name]+=" $item"
  fi
done
# Links are transitive: a library may use what its dependencies link publicly.
changed=1
while [ $changed = 1 ]; do
  changed=0
  for n in "${!deps[@]}"; do
    for d in ${deps[$n]}; do
      for dd in ${deps[$d]:-}; do
        [[ " ${deps[$n]} " == *" $dd "* ]] || { deps[$n]+=" $dd"; changed=1; }
      done
    done
  done
done
# The library owning a path below src/ (longest folder prefix), or nothing.
owner() {
  local path=$1 best="" bestlen=0 n d
  for n in "${!dir_of[@]}"; do
    d=${dir_of[$n]}
    if [[ $path == "$d" || $path == "$d"/* ]] && [ ${#d} -gt $bestlen ]; then
      best=$n; bestlen=${#d}
    fi
  done
  echo "$best"
}
fail=0
while IFS= read -r line; do
  file=${line%%:*}
  rel=${file#"$src"/}
  lib=$(owner "$(dirname "$rel")")
  [ -n "$lib" ] || continue
  inc=$(sed -E 's/.*#include *"([^"]+)".*/\1/' <<<"$line")
  target=$(owner "$(dirname "$inc")")
  [ -n "$target" ] || continue
  [[ " ${deps[$lib]} " == *" $target "* ]] && continue
  echo "$rel includes $inc of $target, which $lib does not link"; fail=1
done < <(grep -rn '#include *"[^"]*/' "$src" --include='*.hpp' --include='*.cpp' | sed -E 's/^([^:]*):[0-9]+:/\1:/')
[ $fail = 0 ] && echo "layering ok"
exit $fail
