#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer, UndefinedBehaviorSanitizer,
# coverage) in build/fuzz and runs every target for SECONDS (default 20) over its seed corpus,
# ending with CTest's summary; the exit code is CTest's. Inputs that crash land in
# build/fuzz/fuzz/artifacts/TARGET/, new corpus entries in build/fuzz/fuzz/corpus/TARGET/.
# Usage: scripts/fuzz.sh [SECONDS] [more ctest arguments, e.g. -R fuzz.scene]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
seconds=${1:-20}
(($# > 0)) && shift
bash "$sd_root/scripts/install-deps.sh"
build="$sd_root/build/fuzz"
cmake -S "$sd_root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSD_FUZZ=ON -DSD_BUILD_TESTS=OFF -DSD_BUILD_BENCH=OFF -DSD_DESKTOP=OFF -DSD_UNITY_BUILD=OFF \
  -DSD_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$build" -j "$(sd_jobs)"
exec ctest --test-dir "$build" -L fuzz -j "$(sd_jobs)" --output-on-failure "$@"
