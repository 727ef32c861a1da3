#!/usr/bin/env bash
# Sets everything up (Debian packages, configure, build with warnings as errors) and runs every
# CTest test, ending with CTest's summary. The same code is also built with clang and warnings as
# errors (the clang preset, build/clang: the browser build's compiler sees what g++ does not; the
# benchmarks are built there) and its tests run first, so a fault that only one compiler's build
# shows fails the command too. The browser build (web preset, build/web: npm packages,
# emscripten) is built last; the g++ ctest runs its node and browser tests as its own.
# The exit code is CTest's. Extra arguments go to both ctest runs (e.g. scripts/test.sh -R scenario).
#
# scripts/test.sh --quick: the edit-build-test loop. Only the g++ build (ci preset, build/ci) and
# its native tests, each test executable as one process beside the scenarios, the include check
# and the package test (`ctest -C quick`); no clang or browser build. Extra arguments go to ctest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
if [[ ${1:-} == --quick ]]; then
  shift
  sd_build ci
  exec ctest --preset ci -C quick -LE case -E '^(node|web)\.' -j "$(sd_jobs)" "$@"
fi
sd_build clang
ctest --preset clang -j "$(sd_jobs)" --progress "$@"
sd_build ci
sd_web_build
exec ctest --preset ci -j "$(sd_jobs)" "$@"
