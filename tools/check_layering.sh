#!/usr/bin/env bash
# Checks that the sources of each library include headers only of itself and of the
# libraries it links (as declared with porvane_library), directly or through them.
#   check_layering.sh <src-dir> "<name>=<dir>:<dep>;<dep>;<name>=<dir>:..."
# A file belongs to the library whose folder is the longest prefix of its path; an included
# "a/b/c.hpp" belongs to the library whose folder is the longest prefix of "a/b".
# Everything after the one grep runs in shell built-ins, so the check takes well under a second.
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
# owner <folder>: sets $found to the library owning the folder below src/ (longest folder
# prefix), or to nothing.  Answers are remembered per folder.
declare -A owner_of
owner() {
  local path=$1 bestlen=0 n d
  if [[ -v owner_of[$path] ]]; then found=${owner_of[$path]}; return; fi
  found=""
  for n in "${!dir_of[@]}"; do
    d=${dir_of[$n]}
    if [[ $path == "$d" || $path == "$d"/* ]] && [ ${#d} -gt $bestlen ]; then
      found=$n; bestlen=${#d}
    fi
  done
  owner_of[$path]=$found
}
fail=0
include_re='^([^:]*):[0-9]+:[[:space:]]*#include[[:space:]]*"([^"]+)"'
while IFS= read -r line; do
  [[ $line =~ $include_re ]] || continue
  file=${BASH_REMATCH[1]} inc=${BASH_REMATCH[2]}
  [[ $inc == */* ]] || continue
  rel=${file#"$src"/}
  owner "${rel%/*}"; lib=$found
  [ -n "$lib" ] || continue
  owner "${inc%/*}"; target=$found
  [ -n "$target" ] || continue
  [[ " ${deps[$lib]} " == *" $target "* ]] && continue
  echo "$rel includes $inc of $target, which $lib does not link"; fail=1
done < <(grep -rn '#include *"[^"]*/' "$src" --include='*.hpp' --include='*.cpp')
[ $fail = 0 ] && echo "layering ok"
exit $fail
