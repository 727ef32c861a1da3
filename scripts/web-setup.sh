#!/usr/bin/env bash
# Set-up of the browser build: the Debian packages (scripts/install-deps.sh: emscripten, node,
# Chromium), npm where node came without it, and the npm packages pinned by package-lock.json:
# puppeteer-core and pngjs for the browser tests, and better-sqlite3, installed without its build
# scripts only for the SQLite amalgamation its package ships (deps/sqlite3/sqlite3.c), which the
# browser build compiles. Idempotent: does nothing once everything is there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
if ! command -v npm >/dev/null 2>&1; then
  if ((EUID == 0)); then as_root=(); else as_root=(sudo); fi
  echo "web-setup: installing npm"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends npm </dev/null
fi

stamp=node_modules/.sd-package-lock.json
if [[ ! -f "$stamp" ]] || ! cmp -s package-lock.json "$stamp"; then
  echo "web-setup: installing the npm packages of package-lock.json"
  npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
if [[ ! -f node_modules/better-sqlite3/deps/sqlite3/sqlite3.c ]]; then
  echo "web-setup: node_modules/better-sqlite3 has no deps/sqlite3/sqlite3.c" >&2
  exit 1
fi
