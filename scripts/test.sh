#!/usr/bin/env bash
# Sets everything up (Debian packages, configure, build with warnings as errors) and runs every
# CTest test, ending with CTest's summary. The exit code is CTest's. Extra arguments go to ctest
# (e.g. scripts/test.sh -R scenario).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
sd_build ci
exec ctest --preset ci -j "$(sd_jobs)" "$@"
