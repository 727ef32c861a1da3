#!/bin/sh
# Re-makes every model under assets/models/ from the scripts beside this one, with Debian's Blender
# (apt-get install --no-install-recommends blender python3-numpy). One thread, so that two runs
# write the same bytes. Names (PlayerModel, Enemy1, H0001, ...) re-make only those. --title
# renders the title's backdrop (assets/ui/title_backdrop.png) from the models instead, with Eevee
# on the machine's OpenGL (Mesa's software one will do; it prints EGL errors first).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
assets=$(cd "$here/../../assets" && pwd)
log=$(mktemp)
if [ "${1:-}" = --title ]; then
  shift
  if ! blender -b --factory-startup -t 1 -P "$here/render_title.py" -- "$assets" "$@" >"$log" 2>&1 || grep -q Traceback "$log"; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
  ls -l "$assets/ui/title_backdrop.png"
  exit 0
fi
if ! blender -b --factory-startup -t 1 -P "$here/build_models.py" -- "$assets" "$@" >"$log" 2>&1 || grep -q Traceback "$log"; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
ls -l "$assets/models"
