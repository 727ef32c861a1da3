#!/usr/bin/env bash
# Sets everything up (Debian packages, configure, build) and starts the game.
# Every argument is passed on to sword-duel, e.g. scripts/play.sh --headless --seconds 5
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Without a display a window cannot open: say so and what to do, rather than build and then play
# a silent headless run. Runs that need no window (headless, off-screen screenshots, the content
# check, version and help) and an explicit SDL_VIDEODRIVER go ahead.
needs_window=1
for arg in "$@"; do
  case $arg in
    --headless | --screenshot | --screenshot=* | --check-content | --version | --help | -h) needs_window=0 ;;
  esac
done
if ((needs_window)) && [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${SDL_VIDEODRIVER:-} ]]; then
  cat >&2 <<'TEXT'
scripts/play.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset), so no window can open.
  Start it from a desktop session, or
  under a virtual display (Xvfb, in scripts/debian-packages.txt): xvfb-run -a scripts/play.sh
  or watch the bot play headless in the terminal:                 scripts/play.sh --headless --autoplay
TEXT
  exit 1
fi

sd_build release sword-duel
exec "$sd_root/build/release/sword-duel" "$@"
