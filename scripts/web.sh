#!/usr/bin/env bash
# The game in a browser: set-up (scripts/web-setup.sh), the page built with the web preset into
# build/web/page/, and served on 127.0.0.1 with its address printed (Ctrl+C stops it).
#   scripts/web.sh [PORT]      (default 8080; 0 for any free port)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
sd_web_build sd-web-page-files
exec node "$sd_root/scripts/web-serve.mjs" "$sd_root/build/web/page" "${1:-8080}"
