#!/bin/sh
# Re-makes every model under assets/models/ from the scripts beside this one, with Debian's Blender
# (apt-get install --no-install-recommends blender python3-numpy). One thread, so that two runs
# write the same bytes. Names (PlayerModel, Enemy1, H0001, ...) re-make only those.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
assets=$(cd "$here/../../assets" && pwd)
log=$(mktemp)
if ! blender -b --factory-startup -t 1 -P "$here/build_models.py" -- "$assets" "$@" >"$log" 2>&1 || grep -q Traceback "$log"; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
ls -l "$assets/models"
