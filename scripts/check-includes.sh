#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Refuses an include that runs from a lower layer to a higher one.
#
# Layers, lowest first: platform, container, store, display, display/widgets,
# app. tools/ sits on the store: it may include platform, container and store.
# A source may include its own layer and those below; nothing includes tools/.
# Prints each offending line and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# The rank of a layer directory, or nothing for one outside the layers.
rank() {
  case "$1" in
    platform/*) echo 0 ;;
    container/*) echo 1 ;;
    store/*) echo 2 ;;
    display/widgets/*) echo 4 ;;
    display/*) echo 3 ;;
    app/*) echo 5 ;;
    tools/*) echo 9 ;;
    *) echo "" ;;
  esac
}

status=0
for dir in platform container store display app tools; do
  while IFS= read -r -d '' file; do
    own=$(rank "$file")
    # tools/ ranks above the store only: display and above are out of its reach.
    limit=$own
    [[ $file == tools/* ]] && limit=2
    while IFS=: read -r line target; do
      [[ $target == tools/* && $file != tools/* ]] && {
        echo "$file:$line: includes \"$target\" from the tool"
        status=1
        continue
      }
      [[ $target == tools/* ]] && continue
      theirs=$(rank "$target")
      [[ -z $theirs ]] && continue
      if ((theirs > limit)); then
        echo "$file:$line: includes \"$target\", a layer above its own"
        status=1
      fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
      sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
  done < <(find "$dir" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
done
exit $status
