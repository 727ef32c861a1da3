#!/usr/bin/env bash
# The game as a Linux desktop gets it: `cmake --install` into a staging folder (desktop entry and
# AppStream metainfo pass their validators, icons and manual page in place), the Debian package
# from CPack, written under the build tree (lintian reports no errors and no missing hardening),
# and an unpacked copy of the package that plays a
# headless battle with no --assets, away from the source tree.
# Usage: check_package.sh BUILD_DIR [COMPILER_ID]
set -euo pipefail
build=$(cd "$1" && pwd)
compiler=${2:-GNU}
work=$(mktemp -d "${TMPDIR:-/tmp}/sd-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

# 1. The installed layout.
stage=$work/stage/usr
cmake --install "$build" --prefix "$stage" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install failed"; }
desktop-file-validate "$stage/share/applications/net.swordduel.SwordDuel.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --strict --no-net "$stage/share/metainfo/net.swordduel.SwordDuel.metainfo.xml" || fail "the metainfo is not valid"
for size in 16 24 32 48 64 128 256 512; do
  icon=$stage/share/icons/hicolor/${size}x${size}/apps/sword-duel.png
  [[ -s $icon ]] || fail "no icon at $icon"
  head -c 24 "$icon" | od -An -tx1 | tr -d ' \n' | grep -q "^89504e47" || fail "$icon is not a PNG"
done
[[ -s $stage/share/man/man6/sword-duel.6.gz ]] || fail "no manual page"
zcat "$stage/share/man/man6/sword-duel.6.gz" | grep -q 'check.-content' || fail "the manual page lacks the options"
[[ -f $stage/games/sword-duel && -d $stage/share/sword-duel/assets/scenes ]] || fail "binary or assets missing"

# 2. The Debian package.
# Run from elsewhere, cpack still writes into the build tree only.
mkdir -p "$work/cwd"
rm -rf "$build/package"
(cd "$work/cwd" && cpack --config "$build/CPackConfig.cmake") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
[[ -z $(ls -A "$work/cwd") ]] || fail "cpack wrote into the folder it was run from: $(ls -A "$work/cwd")"
deb=$(ls "$build"/package/*.deb)
dpkg-deb --field "$deb" Depends | grep -q 'libsdl2' || fail "the package's dependencies were not worked out from the binary: $(dpkg-deb --field "$deb" Depends)"
# -I: some hardening tags (no bindnow, no fortified functions) are only informational.
lintian -I --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian reports errors"; }
grep '^E:' "$work/lintian.log" && fail "lintian reports errors"
missing_hardening=$(grep ' hardening-' "$work/lintian.log" || true)
if [[ $compiler == Clang ]]; then
  # Clang 14 fortifies only the calls whose buffer size it knows when compiling, and this game
  # makes none, so lintian finds no fortified call in a clang build; the flag is there all the
  # same. The package is built with g++ (the plain build, the ci preset), checked in full.
  missing_hardening=$(grep -v 'hardening-no-fortify-functions' <<<"$missing_hardening" || true)
fi
[[ -z $missing_hardening ]] || fail "the binary lacks hardening (bindnow, fortify, PIE, relro or the stack protector): $missing_hardening"
echo "lintian: $(grep -c '^W:' "$work/lintian.log" || true) warnings, no errors, no missing hardening"

# 3. An unpacked copy runs a battle on its own data.
dpkg-deb -x "$deb" "$work/unpacked"
mkdir -p "$work/run"
(cd "$work/run" && env -u SD_ASSETS_DIR -u SD_FONT "$work/unpacked/usr/games/sword-duel" --headless --seconds 5 --scene Match \
  --save "$work/run/save.db") >"$work/run.log" 2>&1 || { cat "$work/run.log"; fail "the unpacked game failed"; }
grep -q "Deley Attack" "$work/run.log" || { cat "$work/run.log"; fail "the unpacked game played no battle"; }
"$work/unpacked/usr/games/sword-duel" --version | grep -q '(revision ' || fail "--version names no revision"
echo "check_package: installed layout, package and unpacked battle all good"
