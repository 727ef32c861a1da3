#!/usr/bin/env bash
# Sets everything up (Debian packages, configure, build) and starts the game.
# Every argument is passed on to sword-duel, e.g. scripts/play.sh --headless --seconds 5
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
sd_build release sword-duel
exec "$sd_root/build/release/sword-duel" "$@"
