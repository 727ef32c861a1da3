# Shared by play.sh and test.sh: set up the machine, configure and build one CMake preset.
# Usage (sourced): sd_build PRESET [TARGET]

sd_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# At most 8 parallel jobs: the machines are shared. SD_JOBS=N sets another count (several builds
# at once on one machine, or a small one).
sd_jobs() {
  local n
  if [[ ${SD_JOBS:-} =~ ^[1-9][0-9]*$ ]]; then
    echo "$SD_JOBS"
    return
  fi
  n=$(nproc 2>/dev/null || echo 2)
  ((n > 8)) && n=8
  echo "$n"
}

sd_build() {
  local preset=$1
  local target=(${2:+--target "$2"})
  bash "$sd_root/scripts/install-deps.sh"
  cd "$sd_root"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(sd_jobs)" "${target[@]}"
}

# The browser build (web preset, build/web): set-up, configure and build [TARGET].
sd_web_build() {
  local target=(${1:+--target "$1"})
  bash "$sd_root/scripts/web-setup.sh"
  cd "$sd_root"
  cmake --preset web >/dev/null
  cmake --build --preset web -j "$(sd_jobs)" "${target[@]}"
}
